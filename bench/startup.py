#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the window program against its floor, a bare Qt Quick window with one text.

bench/startup.py [BUILD_DIR] [RUNS]

For each run: the time from starting the process to the first drawn frame of the signed-out notice
(the program, against the development service) or of the text (the floor), as seen from outside
(spawn to the line on stderr) and from inside (the process's own clock); the peak resident memory
(VmHWM) at that moment; and how many web engine processes exist then (there must be none: the
web engine starts with the first web sheet). Runs under xvfb-run when there is no display.
"""
import os, shutil, statistics, sys, tempfile, time

from benchlib import descendants, ensure_display, peak_mb, running_until, start_service


def web_processes(pid):
    count = 0
    for kid in descendants(pid):
        try:
            with open(f"/proc/{kid}/comm") as f:
                count += "QtWebEngine" in f.read()
        except OSError:
            pass
    return count


def once(command, env):
    start = time.monotonic()
    with running_until(command, r"drawn after (\d+) ms", env) as (p, m):
        outside = (time.monotonic() - start) * 1000
        return outside, int(m.group(1)), peak_mb(p.pid), web_processes(p.pid)


def report(name, samples):
    outside, inside, peak, web = zip(*samples)
    print(f"| {name} | {statistics.median(outside):.0f} ms | {statistics.median(inside):.0f} ms "
          f"| {statistics.median(peak):.0f} MB | {max(web)} |")
    return statistics.median(outside), statistics.median(peak)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    ensure_display()

    service, origin = start_service(build)
    env = dict(os.environ, QT_LOGGING_RULES="velmora.app.debug=true")
    program, floor = [], []
    try:
        for _ in range(runs):
            profile = tempfile.mkdtemp()
            program.append(once([f"{build}/src/app/velmora", "--origin", origin, "--profile", profile], env))
            shutil.rmtree(profile)
            floor.append(once([f"{build}/bench/velmora-bench-bare-window"], env))
    finally:
        service.kill()

    print(f"{runs} runs, medians\n")
    print("| start-up | spawn to first frame | inside the process | peak memory | web engine processes |")
    print("|---|---|---|---|---|")
    p_time, p_mem = report("velmora, signed-out notice", program)
    f_time, f_mem = report("bare Qt Quick window (floor)", floor)
    print(f"\nratio to the floor: {p_time / f_time:.2f}x in time, +{p_mem - f_mem:.0f} MB of peak memory")


if __name__ == "__main__":
    main()
