#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's memory while the live page plays the development service's stream for a long time.

bench/live-memory.py [BUILD_DIR] [MINUTES] [VIDEO]

Starts the program on the live page (no ads, free seconds enough for the run) and reads its
proportional set size (PSS, /proc/PID/smaps_rollup) once a minute from its first picture for MINUTES
(default 30). VIDEO is the program's VELMORA_VIDEO: "quiet" (default) draws the picture without
sound, "null" decodes without drawing. Prints the minute-by-minute figures and the growth after the
first minute. Runs under xvfb-run when there is no display.
"""
import os, sys, threading, time

from benchlib import ensure_display, running_until, signed_in, steer


def pss_mb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    raise SystemExit("no Pss line in smaps_rollup")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    video = sys.argv[3] if len(sys.argv) > 3 else "quiet"
    ensure_display()

    readings = []
    with signed_in(build) as (origin, profile, _):
        # No pre-roll and no mid-roll; free seconds for the whole run and more.
        steer(origin, "/_dev/live", {"reset": True, "ads": None, "free_seconds": (minutes + 5) * 60})
        env = dict(os.environ, VELMORA_VIDEO=video, QT_LOGGING_RULES="velmora.video.debug=true")
        command = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        with running_until(command, "first picture", env) as (p, _):
            threading.Thread(target=lambda: p.stdout.read(), daemon=True).start()
            start = time.monotonic()
            for minute in range(1, minutes + 1):
                time.sleep(max(0.0, start + minute * 60 - time.monotonic()))
                if p.poll() is not None:
                    raise SystemExit("the program stopped")
                readings.append(pss_mb(p.pid))
                print(f"minute {minute}: {readings[-1]:.1f} MB", flush=True)

    print(f"\nVELMORA_VIDEO={video}, {minutes} minutes from the first picture")
    print(f"PSS at 1 minute {readings[0]:.1f} MB, at {minutes} minutes {readings[-1]:.1f} MB, "
          f"peak {max(readings):.1f} MB; growth after the first minute {readings[-1] - readings[0]:+.1f} MB")


if __name__ == "__main__":
    main()
