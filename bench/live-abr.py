#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The live stream on a slow line: "Auto" (the master playlist) against the top quality pinned.

bench/live-abr.py [BUILD_DIR] [SECONDS] [CAP_BYTES_PER_SECOND...]

The development service lets CAP bytes a second through each media answer (POST /_dev/media
{"rate": CAP}; default 50000 and 35000, between the 720p variant's 59 kB/s and the lower ones'
39 and 25 kB/s). For each cap, `velmora play` plays the master playlist ("Auto") and then the 720p
playlist alone, each for SECONDS (default 120) from its first picture, with the live page's Referer.
Time stalled is the wall time from the first picture to the end less the media time played meanwhile
(the ticks of `velmora play`): the time the picture stood still waiting for data. Also: the time to
the first picture, and the variants "Auto" switched to (its velmora.player lines).
"""
import os, re, shutil, subprocess, sys, tempfile, time

from benchlib import start_service, steer


def play(build, origin, profile, url, seconds):
    """(seconds to the first picture, seconds stalled per minute, switches) of one play."""
    command = [f"{build}/src/app/velmora", "play", "--origin", origin, "--profile", profile,
               "--referer", f"{origin}/live.php", "--seconds", str(seconds + 600), url]
    env = dict(os.environ, QT_LOGGING_RULES="velmora.player.info=true", QT_MESSAGE_PATTERN="%{message}")
    start = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    first = first_wall = last_media = None
    switches = []
    try:
        for line in p.stdout:
            now = time.monotonic()
            if line.startswith("Auto:"):
                switches.append((round(now - start), re.search(r"(\d+) lines", line).group(1) + "p"))
            m = re.match(r"tick ([\d.]+)", line)
            if m:
                media = float(m.group(1))
                if first is None:
                    first, first_wall = media, now
                last_media = media
                if now - first_wall >= seconds:
                    break
            if line.strip() == "fail":
                raise SystemExit(f"{url}: the play failed")
    finally:
        p.kill()
        p.wait()
    if first is None:
        raise SystemExit(f"{url}: no picture")
    wall = time.monotonic() - first_wall
    stalled = max(0.0, wall - (last_media - first))
    return first_wall - start, stalled / (wall / 60), switches


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120
    caps = [int(c) for c in sys.argv[3:]] or [50_000, 35_000]

    service, origin = start_service(build)
    profile = tempfile.mkdtemp()
    rows = []
    try:
        # The demo member's session in the profile (the media wants it); no cookie file for mpv needed.
        subprocess.run([f"{build}/src/app/velmora", "api", "--origin", origin, "--profile", profile, "/_dev/signin"],
                       check=True, stdout=subprocess.DEVNULL)
        steer(origin, "/_dev/live", {"premium": True})  # a VIP: every quality is the member's
        for cap in caps:
            steer(origin, "/_dev/media", {"rate": cap})
            for name, url in (("Auto", f"{origin}/sys/hls_master.php?n=bench"),
                              ("720p pinned", f"{origin}/live/hd/index.m3u8?n=bench")):
                rows.append((cap, name) + play(build, origin, profile, url, seconds))
    finally:
        service.kill()
        shutil.rmtree(profile)

    print(f"{seconds:.0f} s of play from the first picture each; load average {os.getloadavg()[0]:.2f} at the end\n")
    print("| cap | quality | first picture | stalled per minute | Auto's switches (s from start: variant) |")
    print("|---|---|---|---|---|")
    for cap, name, first, stalled, switches in rows:
        moves = ", ".join(f"{t} s: {v}" for t, v in switches) or "none"
        print(f"| {cap / 1000:.0f} kB/s | {name} | {first:.1f} s | {stalled:.1f} s | {moves if name == 'Auto' else ''} |")


if __name__ == "__main__":
    main()
