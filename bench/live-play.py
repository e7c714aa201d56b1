#!/usr/bin/env python3
"""The live page playing the development service's stream, against the mpv command playing it.

bench/live-play.py [BUILD_DIR] [SECONDS]

Both play the same address of the stream with the same decoder and no sound. Each is timed from its
first picture for SECONDS (default 60): the CPU time the process spends then, its peak resident
memory at the end, and how often its main thread wakes up (context switches a second). velmora runs
twice: with its window drawing the video (as a member sees it; under Xvfb the drawing is Mesa's
software renderer), and with VELMORA_VIDEO=null, decoding without drawing, the same work as mpv with
no window. Runs under xvfb-run when there is no display.
"""
import json, os, shutil, sys, tempfile, threading, time, urllib.request

from benchlib import cpu_seconds, ensure_display, mpv_command, peak_mb, running_until, sign_in, start_service, wakeups

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
ensure_display()


def steer(origin, path, state):
    request = urllib.request.Request(origin + path, json.dumps(state).encode(),
                                     {"Content-Type": "application/json"})
    return json.load(urllib.request.urlopen(request))


def measure(command, env, first_picture):
    """Plays for `seconds` from the first picture: (CPU seconds, peak MB, main-thread wake-ups/s)."""
    with running_until(command, first_picture, env) as (p, _):
        threading.Thread(target=lambda: p.stdout.read(), daemon=True).start()
        cpu, woken = cpu_seconds(p.pid), wakeups(p.pid, p.pid)
        time.sleep(seconds)
        if p.poll() is not None:
            raise SystemExit(f"{command[0]} stopped playing")
        return (cpu_seconds(p.pid) - cpu, peak_mb(p.pid), (wakeups(p.pid, p.pid) - woken) / seconds)


service, origin = start_service(build)
profile = tempfile.mkdtemp()
try:
    velmora = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
    cookies = sign_in(build, origin, profile)
    # No pre-roll: the stream at once, the same address for both (the page's default quality).
    stream = steer(origin, "/_dev/live", {"reset": True, "ads": None})["stream"]["url"]

    env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true")
    results = {
        "velmora, live page drawing the video": measure(velmora, dict(env, VELMORA_VIDEO="quiet"), "first picture"),
        "velmora, live page, VELMORA_VIDEO=null": measure(velmora, dict(env, VELMORA_VIDEO="null"), "first picture"),
        "mpv, no window (floor)": measure(mpv_command(origin, cookies, stream), env, "first video frame"),
    }
finally:
    service.kill()
    shutil.rmtree(profile)

print(f"{seconds:.0f} s of play from the first picture\n")
print("| player | CPU time | peak memory | main-thread wake-ups |")
print("|---|---|---|---|")
for name, (cpu, peak, woken) in results.items():
    print(f"| {name} | {cpu:.2f} s ({cpu / seconds * 100:.1f} % of a core) | {peak:.0f} MB | {woken:.0f}/s |")
floor_cpu, floor_peak, _ = results["mpv, no window (floor)"]
for name, (cpu, peak, _) in list(results.items())[:2]:
    print(f"\n{name}: {cpu / floor_cpu:.2f}x the CPU time of mpv, {peak - floor_peak:+.0f} MB of peak memory")
