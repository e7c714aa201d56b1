#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""From opening a replay to its first picture.

bench/replay-open.py [BUILD_DIR] [RUNS]

`velmora replay` of the development service's 150-second replay, for a VIP member (no countdown, no
ads: the entitlement and open requests, then the media), to its first picture, against the mpv command
opening the same file over the same loopback service with the same settings, headers and cookies (the
floor). Timed from outside (spawn to the line, process start included) and from inside, by each
program's clock: velmora from the start of the viewing (its velmora.replays debug line) to the first
picture, split into the service's round trips (start to the play call) and the media (play to first
picture); mpv from its own start to its first frame (--msg-time). Runs alternate which goes first;
medians of RUNS (default 9).
"""
import json, os, re, statistics, subprocess, sys, time

from benchlib import alternate, mpv_command, running_until, signed_in

VID = "02026120"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9

    with signed_in(build) as (origin, profile, cookies):
        subprocess.run([f"{build}/src/app/velmora", "api", "--origin", origin, "--profile", profile, "/_dev/replays",
                        "--body", json.dumps({"premium": True}), "--type", "application/json"],
                       check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, QT_LOGGING_RULES="velmora.replays.debug=true\nvelmora.video.debug=true",
                   QT_MESSAGE_PATTERN="%{time process} %{message}")
        velmora = [f"{build}/src/app/velmora", "replay", "--origin", origin, "--profile", profile, "--seconds", "3", VID]

        def ours_timed():
            """(outside, inside, round trips, media) in ms."""
            p = subprocess.Popen(velmora, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            start = time.monotonic()
            marks = {}
            try:
                for line in p.stdout:
                    for key, pattern in (("start", "starts"), ("play", "^\\s*[\\d.]+ playing"), ("picture", "first picture")):
                        if key not in marks and re.search(pattern, line):
                            marks[key] = float(line.split()[0]) * 1000
                    if "picture" in marks:
                        outside = (time.monotonic() - start) * 1000
                        break
                else:
                    raise SystemExit("velmora replay ended before its first picture")
            finally:
                p.kill()
                p.wait()
            return outside, marks["picture"] - marks["start"], marks["play"] - marks["start"], marks["picture"] - marks["play"]

        def floor():
            start = time.monotonic()
            with running_until(mpv_command(origin, cookies, f"{origin}/media/vod/replay150.mp4", "--msg-time", "--length=1"),
                               "first video frame after restart shown") as (_, m):
                outside = (time.monotonic() - start) * 1000
                return outside, float(re.search(r"[\d.]+", m.string).group(0)) * 1000

        samples = alternate(runs, velmora=ours_timed, mpv=floor)

    def med(name, column):
        return statistics.median(s[column] for s in samples[name])

    print(f"From outside, spawn to first picture: velmora {med('velmora', 0):.0f} ms, mpv {med('mpv', 0):.0f} ms, "
          f"ratio {med('velmora', 0) / med('mpv', 0):.2f}")
    print(f"From inside: velmora {med('velmora', 1):.0f} ms (round trips {med('velmora', 2):.0f} ms + media "
          f"{med('velmora', 3):.0f} ms), mpv {med('mpv', 1):.0f} ms")
    print(f"  media alone / mpv: {med('velmora', 3) / med('mpv', 1):.2f}; "
          f"(whole - round trips) / mpv: {(med('velmora', 1) - med('velmora', 2)) / med('mpv', 1):.2f}")


if __name__ == "__main__":
    main()
