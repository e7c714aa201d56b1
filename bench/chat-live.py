#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The live page with its chat receiving messages, against the same page with the chat idle.

bench/chat-live.py [--scrolled-up] [BUILD_DIR] [SECONDS] [RATE]

The window plays the development service's stream (decoded without drawing, VELMORA_VIDEO=null, so
that the stream's own cost, the same in both runs, stays out of the way) beside the chat panel. From
the first picture, the service's chat bot writes RATE messages a second (default 50) for SECONDS
(default 60), each pushed through the socket; the idle run has no bot. Records the CPU time of the
process over the run and its resident memory (VmRSS) 10 s in and at the end. Runs under xvfb-run
when there is no display.

With --scrolled-up, the member reads above the newest messages: once the bot has filled the list, the
mouse wheel scrolls the chat up (xdotool), so that arrivals no longer move the list.
"""
import os, re, subprocess, sys, threading, time

from benchlib import cpu_seconds, ensure_display, running_until, signed_in, steer


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)) / 1024


def scroll_chat_up(pid):
    """Turns the mouse wheel up over the middle of the chat column (the window's right 340 px)."""
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                              check=True, capture_output=True, text=True).stdout
    g = dict(line.split("=") for line in geometry.split())
    x, y = int(g["X"]) + int(g["WIDTH"]) - 170, int(g["Y"]) + int(g["HEIGHT"]) // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "10", "--delay", "30", "4"],
                   check=True)


def measure(command, env, origin, bot_rate, seconds, scrolled_up):
    """(CPU seconds over the run, RSS at 10 s, RSS at the end, messages the service sent)."""
    steer(origin, "/_dev/chat", {"reset": True, "rate": 0})
    with running_until(command, "first picture", env) as (p, _):
        threading.Thread(target=lambda: p.stdout.read(), daemon=True).start()
        time.sleep(3)  # the chat's start-up and socket
        start_id = steer(origin, "/_dev/chat", {"rate": bot_rate, "say": {"pseudo": "bench", "message": "go"}})["id"]
        if scrolled_up and bot_rate > 0:
            time.sleep(2)  # rows enough to scroll
            scroll_chat_up(p.pid)
        cpu = cpu_seconds(p.pid)
        time.sleep(10)
        early = rss_mb(p.pid)
        time.sleep(seconds - 10)
        if p.poll() is not None:
            raise SystemExit("velmora stopped")
        used, late = cpu_seconds(p.pid) - cpu, rss_mb(p.pid)
        sent = steer(origin, "/_dev/chat", {"rate": 0, "say": {"pseudo": "bench", "message": "fin"}})["id"] - start_id - 1
        return used, early, late, sent


def main():
    scrolled_up = "--scrolled-up" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--scrolled-up"]
    build = os.path.abspath(args[0] if len(args) > 0 else "build")
    seconds = float(args[1]) if len(args) > 1 else 60
    rate = float(args[2]) if len(args) > 2 else 50
    ensure_display()

    with signed_in(build) as (origin, profile, _):
        velmora = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        steer(origin, "/_dev/live", {"reset": True, "ads": None})
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="null")
        results = {
            "chat idle": measure(velmora, env, origin, 0, seconds, scrolled_up),
            f"chat at {rate:g} messages/s": measure(velmora, env, origin, rate, seconds, scrolled_up),
        }

    print(f"{seconds:.0f} s of the live page from the first picture"
          f"{', the chat scrolled up' if scrolled_up else ''}\n")
    print("| run | CPU time | RSS at 10 s | RSS at the end | growth | messages sent |")
    print("|---|---|---|---|---|---|")
    for name, (cpu, early, late, sent) in results.items():
        print(f"| {name} | {cpu:.2f} s ({cpu / seconds * 100:.1f} % of a core) | {early:.1f} MB | {late:.1f} MB "
              f"| {late - early:+.1f} MB | {sent} |")
    idle, busy = list(results.values())
    print(f"\nextra CPU: {(busy[0] - idle[0]) / seconds * 100:.1f} % of a core")


if __name__ == "__main__":
    main()
