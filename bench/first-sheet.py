#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How long the first web sheet takes to open, against another build's.

bench/first-sheet.py BUILD_DIR [OTHER_BUILD_DIR] [RUNS]

Runs the window's snapshot tour (--snap) RUNS times (5) for each build, taking turns at going first,
and times, from the moment the tour saved its picture of the signed-out notice, the one of the
sign-in sheet with its page loaded: the sheet opened (the web engine started, and whatever it loads
with it) and the development service's sign-in page shown in it, plus the tour's fixed settling
time before a picture (the same for both builds). Each program is stopped there. Under xvfb-run
when there is no display.
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

from benchlib import ensure_display, start_service

TIMEOUT = 60  # seconds for one tour up to the sheet


def once(build, origin):
    profile = tempfile.mkdtemp()
    env = dict(os.environ, QTWEBENGINE_CHROMIUM_FLAGS=os.environ.get("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"))
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    command = ["stdbuf", "-oL", f"{build}/src/app/velmora", "--origin", origin, "--profile", profile,
               "--snap", f"{profile}/pictures"]
    p = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    start, deadline = None, time.monotonic() + TIMEOUT
    try:
        for line in p.stdout:
            if line.startswith("snap: saved") and line.rstrip().endswith("/signed-out.png"):
                start = time.monotonic()
            elif line.startswith("snap: saved") and line.rstrip().endswith("/login-sheet.png") and start:
                return (time.monotonic() - start) * 1000
            if time.monotonic() > deadline:
                break
        raise SystemExit(f"{build}: the tour never showed the sign-in sheet")
    finally:
        p.kill()
        p.wait()
        shutil.rmtree(profile)


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:3]]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    ensure_display()
    service, origin = start_service(builds[0])
    try:
        for b in builds:
            once(b, origin)  # the page cache and the service warmed
        samples = {b: [] for b in builds}
        for i in range(runs):
            for b in builds[i % len(builds):] + builds[:i % len(builds)]:
                samples[b].append(once(b, origin))
    finally:
        service.kill()
    print(f"{runs} runs each, taking turns at going first; load average {os.getloadavg()[0]:.1f}\n")
    print("| build | first sheet shown, ms (median) | min | max |")
    print("|---|---|---|---|")
    for b, s in samples.items():
        print(f"| `{b}` | {statistics.median(s):.0f} | {min(s):.0f} | {max(s):.0f} |")


if __name__ == "__main__":
    main()
