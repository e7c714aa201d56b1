#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The replays page with a catalogue of 5,000 items.

bench/catalogue.py [BUILD_DIR] [RUNS] [ITEMS]

Signs the demo member in, sizes the development service's catalogue to ITEMS (5,000) and runs
velmora-bench-catalogue RUNS times (5): the time from creating the page to the first frame that shows
its rows, the resident memory once loaded, and after scrolling page by page to the end and back.
"""
import json, os, re, statistics, subprocess, sys

from benchlib import ensure_display, signed_in


def main():
    ensure_display()
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    items = int(sys.argv[3]) if len(sys.argv) > 3 else 5000

    rows = []
    with signed_in(build) as (origin, profile, _):
        subprocess.run([f"{build}/src/app/velmora", "api", "--origin", origin, "--profile", profile, "/_dev/replays",
                        "--body", json.dumps({"size": items}), "--type", "application/json"],
                       check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, QT_QUICK_CONTROLS_STYLE="Fusion")
        for _ in range(runs):
            out = subprocess.run([f"{build}/bench/velmora-bench-catalogue", origin, profile], env=env, check=True,
                                 capture_output=True, text=True).stdout
            m = re.search(r"rows (\d+) first-frame-ms (\d+) rss-loaded-mb ([\d.]+) rss-scrolled-mb ([\d.]+)", out)
            rows.append([float(g) for g in m.groups()])

    for r in rows:
        print(f"rows {r[0]:.0f}: first frame {r[1]:.0f} ms, memory loaded {r[2]:.1f} MB, after scrolling {r[3]:.1f} MB "
              f"({r[3] - r[2]:+.1f} MB)")
    print(f"median first frame {statistics.median(r[1] for r in rows):.0f} ms; "
          f"median growth after scrolling {statistics.median(r[3] - r[2] for r in rows):+.1f} MB")


if __name__ == "__main__":
    main()
