#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The member space's long lists: a conversation of 5,000 messages and 1,000 tickets.

bench/member.py [BUILD_DIR] [RUNS]

Signs the demo member in and, for the conversation and for the tickets page in turn, fills the
development service's list to its large size and to 50 items, and runs velmora-bench-member RUNS
times (3) for each size, alternating them: the time from creating the screen to the first frame that
shows all its rows, the resident memory then, and how many row delegates a reload that brings
nothing new rebuilds (aim: none).
"""
import os, re, statistics, subprocess, sys

from benchlib import ensure_display, signed_in


def main():
    ensure_display()
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    screens = [("thread", "messages", 5000), ("tickets", "tickets", 1000)]

    results = {}
    with signed_in(build) as (origin, profile, _):
        env = dict(os.environ, QT_QUICK_CONTROLS_STYLE="Fusion")
        for screen, key, large in screens:
            for _ in range(runs):
                for size in (large, 50):
                    subprocess.run([f"{build}/src/app/velmora", "api", "--origin", origin, "--profile", profile,
                                    f"/_dev/member?{key}={size}"], check=True, stdout=subprocess.DEVNULL)
                    out = subprocess.run([f"{build}/bench/velmora-bench-member", origin, profile, screen, str(size)],
                                         env=env, check=True, capture_output=True, text=True).stdout
                    m = re.search(r"rows (\d+) first-frame-ms (\d+) rss-mb ([\d.]+) delegates (\d+) rebuilt (\d+)", out)
                    results.setdefault((screen, size), []).append([float(g) for g in m.groups()])

    print(f"load average {os.getloadavg()[0]:.1f}")
    for (screen, size), rows in results.items():
        med = [statistics.median(r[i] for r in rows) for i in range(5)]
        print(f"{screen} {size} rows: first frame {med[1]:.0f} ms (runs: {', '.join(f'{r[1]:.0f}' for r in rows)}), "
              f"memory {med[2]:.1f} MB, delegates {med[3]:.0f}, rebuilt by a reload {max(r[4] for r in rows):.0f}")


if __name__ == "__main__":
    main()
