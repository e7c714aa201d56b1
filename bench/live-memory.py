#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's memory while the live page plays the development service's stream for a long time.

bench/live-memory.py [BUILD_DIR] [MINUTES] [VIDEO] [BACK_BUFFER_MB] [STREAM]

Starts the program on the live page (no ads, free seconds enough for the run) and reads its memory
(/proc/PID/smaps_rollup: PSS, USS, RSS, Anonymous) once a minute from its first picture for MINUTES
(default 30). VIDEO is the program's VELMORA_VIDEO: "quiet" (default) draws the picture without
sound, "null" decodes without drawing. BACK_BUFFER_MB, when given, is written as the profile's
live/back_buffer_mb in player.ini (the program's own default otherwise). STREAM is "service" (the
development service's own stream, the default) or "720p25" (16 s of 720p25 at 2.5 Mbit/s made by
ffmpeg, looped by the service). Prints the minute-by-minute figures and the growth after the first
minute. Runs under xvfb-run when there is no display.
"""
import contextlib, os, shutil, sys, tempfile, threading, time

from benchlib import ensure_display, make_720p25, memory_mb, running_until, sign_in, start_service, steer


@contextlib.contextmanager
def service_with(build, stream):
    """The development service playing STREAM and a signed-in profile: yields (origin, profile)."""
    media = tempfile.mkdtemp() if stream == "720p25" else None
    profile = tempfile.mkdtemp()
    try:
        if media:
            print(f"720p25 stream at {make_720p25(build, media):.2f} Mbit/s", flush=True)
        service, origin = start_service(build, media)
        try:
            sign_in(build, origin, profile)
            yield origin, profile
        finally:
            service.kill()
            service.wait()
    finally:
        shutil.rmtree(profile)
        if media:
            shutil.rmtree(media)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    video = sys.argv[3] if len(sys.argv) > 3 else "quiet"
    back_mb = int(sys.argv[4]) if len(sys.argv) > 4 else None
    stream = sys.argv[5] if len(sys.argv) > 5 else "service"
    ensure_display()

    readings = []
    with service_with(build, stream) as (origin, profile):
        if back_mb is not None:
            with open(f"{profile}/player.ini", "w") as f:
                f.write(f"[live]\nback_buffer_mb={back_mb}\n")
        # No pre-roll and no mid-roll; free seconds for the whole run and more.
        steer(origin, "/_dev/live", {"reset": True, "ads": None, "free_seconds": (minutes + 5) * 60})
        env = dict(os.environ, VELMORA_VIDEO=video, QT_LOGGING_RULES="velmora.player.debug=true")
        command = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        with running_until(command, "first picture", env) as (p, _):
            threading.Thread(target=lambda: p.stdout.read(), daemon=True).start()
            start = time.monotonic()
            for minute in range(1, minutes + 1):
                time.sleep(max(0.0, start + minute * 60 - time.monotonic()))
                if p.poll() is not None:
                    raise SystemExit("the program stopped")
                readings.append(memory_mb(p.pid))
                load = os.getloadavg()[0]
                print(f"minute {minute}: " + ", ".join(f"{k.upper()} {v:.1f}" for k, v in readings[-1].items())
                      + f" MB (load {load:.1f})", flush=True)

    back = "the program's default" if back_mb is None else f"{back_mb} MB"
    print(f"\nVELMORA_VIDEO={video}, stream {stream}, back buffer {back}, {minutes} minutes from the first picture")
    for key in ("pss", "uss", "rss", "anon"):
        series = [r[key] for r in readings]
        print(f"{key.upper()} at 1 minute {series[0]:.1f} MB, at {minutes} minutes {series[-1]:.1f} MB, "
              f"peak {max(series):.1f} MB; growth after the first minute {series[-1] - series[0]:+.1f} MB")


if __name__ == "__main__":
    main()
