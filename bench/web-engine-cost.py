#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the web engine costs on the live page, where no web page is open.

bench/web-engine-cost.py [BUILD_DIR] [SECONDS]

Signs the demo member in, starts the window on the live page (no ad, the picture drawn without
sound) and, SECONDS (15) after its first picture, reads /proc/PID/smaps: RSS, PSS and private dirty
memory by mapped file. The web engine's share is Qt WebEngine's own libraries and plugins (every
mapped file with "WebEngine" in its name) and the libraries that only they need: a mapped library
none of whose mapped dependents (by their DT_NEEDED entries) lies outside that set, found by
repeating until nothing changes. Under xvfb-run when there is no display.
"""
import collections, os, re, subprocess, sys, threading, time

from benchlib import ensure_display, memory_mb, running_until, signed_in, steer


def mappings(pid):
    """{path: {"rss", "pss", "dirty"} in kB} over the process's file mappings."""
    per = collections.defaultdict(lambda: collections.Counter())
    path = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
            if head:
                path = head.group(1) if head.group(1).startswith("/") else None
                continue
            field = re.match(r"^(Rss|Pss|Private_Dirty):\s+(\d+) kB", line)
            if field and path:
                per[path][{"Rss": "rss", "Pss": "pss", "Private_Dirty": "dirty"}[field.group(1)]] += int(field.group(2))
    return per


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def web_engine_share(per):
    """The mapped files that are the web engine's, or needed by nothing else mapped."""
    libraries = [p for p in per if ".so" in os.path.basename(p)]
    by_name = {os.path.basename(p): p for p in libraries}
    dependents = collections.defaultdict(set)
    for p in libraries:
        for name in needed(p):
            if name in by_name:
                dependents[by_name[name]].add(p)
    share = {p for p in per if "webengine" in os.path.basename(p).lower()}
    while True:
        more = {p for p in libraries if p not in share and dependents[p] and dependents[p] <= share}
        if not more:
            return share
        share |= more


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15
    ensure_display()
    with signed_in(build) as (origin, profile, _):
        steer(origin, "/_dev/live", {"reset": True, "ads": None, "free_seconds": 3600})
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="quiet")
        command = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        with running_until(command, r"first picture of the item", env) as (p, _):
            # The rest of the log is read and dropped: a full pipe would stop the program.
            threading.Thread(target=lambda: collections.deque(p.stdout, 0), daemon=True).start()
            time.sleep(seconds)
            per, whole = mappings(p.pid), memory_mb(p.pid)
    share = web_engine_share(per)
    rows = sorted(share, key=lambda p: -per[p]["rss"])
    print(f"the live page, {seconds:.0f} s after its first picture; the whole process: RSS {whole['rss']:.1f} MB, "
          f"PSS {whole['pss']:.1f} MB, USS {whole['uss']:.1f} MB, Anonymous {whole['anon']:.1f} MB; "
          f"load average {os.getloadavg()[0]:.1f}\n")
    print("| mapped file | RSS MB | PSS MB | private dirty MB |")
    print("|---|---|---|---|")
    for p in rows:
        print(f"| `{os.path.basename(p)}` | {per[p]['rss'] / 1024:.1f} | {per[p]['pss'] / 1024:.1f} "
              f"| {per[p]['dirty'] / 1024:.1f} |")
    total = {k: sum(per[p][k] for p in share) / 1024 for k in ("rss", "pss", "dirty")}
    print(f"| **the web engine's, {len(share)} files** | **{total['rss']:.1f}** | **{total['pss']:.1f}** "
          f"| **{total['dirty']:.1f}** |")


if __name__ == "__main__":
    main()
