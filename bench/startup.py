#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the window program against its floor, a bare Qt Quick window with one text, and where
the program's start-up time goes.

bench/startup.py [BUILD_DIR] [RUNS]

Three contenders, RUNS times each, taking turns at going first: the program on a fresh profile, to its
signed-out notice; the program on a signed-in profile, to its window with the sidebar and then to the
first picture of the live stream (no ad, the picture drawn without sound); and the floor, a bare
Qt Quick window drawn the way the program draws on this machine (the same choice of scene graph:
software where there is no graphics device). Every line the programs log carries the monotonic
clock's time (QT_MESSAGE_PATTERN's %{time boot}), so each moment is timed from the spawn without the
delay of reading the pipe: main() (the first frame's line says how long after main() it came),
the scene graph chosen (the application object made), the first `me.php` answered, the first frame
drawn, the live stream asked for, its first picture. Also the peak resident memory (VmHWM) at the
first frame, and how many web engine processes exist then (there must be none: the web engine
starts with the first web sheet). Runs under xvfb-run when there is no display.
"""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

from benchlib import descendants, ensure_display, peak_mb, sign_in, start_service, steer

# The moments timed, in the order they come: (name, the pattern of the log line).
MOMENTS = [("scene graph chosen", r"drawing windows (in software|with OpenGL)"),
           ("me.php answered", r'"/api/v1/me\.php" 200'),
           ("first frame", r"drawn after (\d+) ms"),
           ("live asked", r"play asked"),
           ("live picture", r"first picture of the item")]
LINE = re.compile(r"^\s*(\d+)\.(\d{3}) (.*)$")  # %{time boot}: seconds of the monotonic clock
TIMEOUT = 30  # seconds for one start


def web_processes(pid):
    count = 0
    for kid in descendants(pid):
        try:
            with open(f"/proc/{kid}/comm") as f:
                count += "QtWebEngine" in f.read()
        except OSError:
            pass
    return count


def once(command, env, last):
    """Starts COMMAND and reads its log up to the moment LAST: {moment: ms from the spawn}, with
    "main" and, at the first frame, "peak MB" and "web processes"."""
    start = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    got = {}
    try:
        for line in p.stdout:
            m = LINE.match(line)
            if time.monotonic() - start > TIMEOUT:
                break
            if not m:
                continue
            at = (int(m.group(1)) + int(m.group(2)) / 1000 - start) * 1000
            for name, pattern in MOMENTS:
                found = re.search(pattern, m.group(3))
                if found and name not in got:
                    got[name] = at
                    if name == "first frame":
                        got["main"] = at - int(found.group(1))
                        got["peak MB"], got["web processes"] = peak_mb(p.pid), web_processes(p.pid)
            if last in got:
                return got
        raise SystemExit(f"{command[0]} did not reach {last!r} in {TIMEOUT} s (it reached {sorted(got)})")
    finally:
        p.kill()
        p.wait()


def report(samples):
    """The medians of each contender's moments, from the spawn and from the moment before."""
    columns = ["main"] + [name for name, _ in MOMENTS]
    print("| start-up (ms from the spawn; in brackets, since the moment before) | "
          + " | ".join(columns) + " | peak memory | web engine processes |")
    print("|---" * (len(columns) + 3) + "|")
    medians = {}
    for label, runs in samples.items():
        med = {c: statistics.median(r[c] for r in runs) for c in columns + ["peak MB"] if c in runs[0]}
        medians[label] = med
        cells, before = [], 0.0
        for c in columns:
            if c in med:
                cells.append(f"{med[c]:.0f} ({med[c] - before:+.0f})")
                before = med[c]
            else:
                cells.append("")
        print(f"| {label} | " + " | ".join(cells) + f" | {med['peak MB']:.0f} MB | "
              f"{max(r['web processes'] for r in runs)} |")
    return medians


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    ensure_display()

    service, origin = start_service(build)
    env = dict(os.environ, QT_LOGGING_RULES="velmora.*.debug=true", QT_MESSAGE_PATTERN="%{time boot} %{message}",
               VELMORA_VIDEO="quiet")
    signed = tempfile.mkdtemp()
    try:
        sign_in(build, origin, signed)
        steer(origin, "/_dev/live", {"reset": True, "ads": None, "free_seconds": 3600})
        program = f"{build}/src/app/velmora"

        def signed_out():
            profile = tempfile.mkdtemp()
            try:
                return once([program, "--origin", origin, "--profile", profile], env, "first frame")
            finally:
                shutil.rmtree(profile)

        def signed_in():
            # A window size remembered by the run before would change what is drawn.
            if os.path.exists(f"{signed}/window.ini"):
                os.remove(f"{signed}/window.ini")
            return once([program, "--origin", origin, "--profile", signed], env, "live picture")

        contenders = {"velmora, signed-out notice": signed_out,
                      "velmora, signed-in window, then the live picture": signed_in,
                      "bare Qt Quick window (floor)": lambda: once([f"{build}/bench/velmora-bench-bare-window"], env,
                                                                   "first frame")}
        for run in contenders.values():
            run()  # the page cache and the service warmed
        samples = {label: [] for label in contenders}
        names = list(contenders)
        for i in range(runs):
            for label in names[i % len(names):] + names[:i % len(names)]:
                samples[label].append(contenders[label]())
    finally:
        service.kill()
        shutil.rmtree(signed)

    print(f"{runs} runs each, taking turns at going first, medians; load average {os.getloadavg()[0]:.1f}\n")
    med = report(samples)
    floor = med["bare Qt Quick window (floor)"]
    for label in names[:2]:
        print(f"\n{label}: first frame {med[label]['first frame'] / floor['first frame']:.2f}× the floor's, "
              f"+{med[label]['peak MB'] - floor['peak MB']:.0f} MB of peak memory")


if __name__ == "__main__":
    main()
