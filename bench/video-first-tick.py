#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""From starting to play the development service's live stream to its first picture.

bench/video-first-tick.py [BUILD_DIR] [RUNS]

`velmora play` of the master playlist (three qualities) to its first tick, against the mpv command
with the same settings, headers and cookies to its first video frame (the floor). Timed twice: from
outside, spawn to the line, so each includes its own process start-up; and from inside, by each
program's own clock: velmora from the `play` call (its velmora.player debug lines), mpv from its
start (--msg-time). Runs alternate which goes first; medians of RUNS (default 15).
"""
import os, re, statistics, sys, time

from benchlib import alternate, mpv_command, running_until, signed_in


def first_line(command, pattern, env=None):
    """(outside, inside) in ms: spawn to the first output line matching PATTERN, and the time that
    line itself gives (its first number, in seconds)."""
    start = time.monotonic()
    with running_until(command, pattern, env) as (_, m):
        outside = (time.monotonic() - start) * 1000
        return outside, float(re.search(r"[\d.]+", m.string).group(0)) * 1000


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15

    with signed_in(build) as (origin, profile, cookies):
        url = f"{origin}/sys/hls_master.php?n=bench"
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", QT_MESSAGE_PATTERN="%{time process} %{message}")

        def ours():
            return first_line([f"{build}/src/app/velmora", "play", "--origin", origin, "--profile", profile,
                               "--seconds", "2", "--referer", f"{origin}/live.php", url], "first picture", env)

        def floor():
            return first_line(mpv_command(origin, cookies, url, "--msg-time", "--length=1"),
                              "first video frame after restart shown")

        samples = alternate(runs, velmora=ours, mpv=floor)

    for column, title in ((0, "From outside, spawn to the line"), (1, "From inside, velmora from play, mpv from its start")):
        o = statistics.median(s[column] for s in samples["velmora"])
        f = statistics.median(s[column] for s in samples["mpv"])
        print(f"{title}:")
        print(f"  velmora first tick:     median {o:.0f} ms  (runs: {' '.join(f'{s[column]:.0f}' for s in samples['velmora'])})")
        print(f"  mpv first video frame:  median {f:.0f} ms  (runs: {' '.join(f'{s[column]:.0f}' for s in samples['mpv'])})")
        print(f"  ratio velmora / mpv (medians): {o / f:.2f}")


if __name__ == "__main__":
    main()
