#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The live page's picture against a bare player, full screen and in a window, and its smoothness
beside a busy chat.

bench/live-picture.py [--seconds S] [--rounds N] [--chromium] [BUILD_DIR]

One 720p25 2.5 Mbit/s stream (made with ffmpeg, served by the development service), and for each
round, interleaved: the live page full screen (its "F" key; the window manager must say the window is
full screen, _NET_WM_STATE_FULLSCREEN) and at the window's default size, as it runs and as it ran
before X11 windows were made without OpenGL on a machine with no graphics device
(QT_XCB_GL_INTEGRATION=xcb_glx: Mesa's CPU renderer loaded), the live page at its default size with
the chat's bot writing 50 messages a second, `mpv --vo=x11 --fs`, and `mpv --vo=x11` at the live
page's picture size. Each round starts one player further on in that list, so that no player always
follows the same one.
Each is timed from its first picture (and from its full screen) for S seconds (40): the CPU time
(user + system) of its process tree plus the X server's over those seconds, and the peak of the
tree's memory: PSS, USS and RSS, each its own peak, sampled twice a second. Then each way's live page at its default
size with the chat at 50 messages a second: the interval between pictures presented on screen
(the program's own debug lines), p50, p99, max and the gaps over 100 ms. Runs under xvfb-run when there
is no display, with openbox as window manager (which full screen needs). With --chromium, a row of
Chromium (kiosk mode, full screen) playing the stream through bench/live-play.py's hls.js page.
"""
import argparse, importlib.util, os, re, shutil, statistics, subprocess, sys, tempfile, threading, time

from benchlib import (ensure_display, make_720p25, mpv_command, sign_in, start_service, steer, tree_cpu,
                      tree_memory_mb)

parser = argparse.ArgumentParser()
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--seconds", type=float, default=40)
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--chromium", action="store_true", help="a row of Chromium playing through hls.js, full screen")
args = parser.parse_args()
build = os.path.abspath(args.build)
ensure_display()

# The live page's picture at the window's default size: the window less the sidebar and the chat.
PICTURE = (660, 371)
CHAT_RATE = 50
WAYS = {"velmora": {}, "velmora, OpenGL loaded (as before)": {"QT_XCB_GL_INTEGRATION": "xcb_glx"}}


def x_server():
    """The pid of the X server of $DISPLAY (Xvfb here)."""
    display = os.environ["DISPLAY"].split(".")[0]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                command = open(f"/proc/{entry}/cmdline", "rb").read().split(b"\0")
            except OSError:
                continue
            if command and os.path.basename(command[0]).startswith(b"X") and display.encode() in command:
                return int(entry)
    raise SystemExit(f"no X server found for {display}")


class Player:
    """A player started with its output read line by line: waits for a line, keeps the present intervals."""

    def __init__(self, command, env=None):
        self.p = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  start_new_session=True)
        self.lines, self.intervals = [], []
        self.seen = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.p.stdout:
            m = re.search(r"picture presented ([\d.]+) ms", line)
            with self.seen:
                if m:
                    self.intervals.append(float(m.group(1)))
                else:
                    self.lines.append(line)
                self.seen.notify_all()

    def wait_for(self, pattern, timeout=60):
        with self.seen:
            if not self.seen.wait_for(lambda: any(re.search(pattern, l) for l in self.lines) or
                                      self.p.poll() is not None, timeout) or self.p.poll() is not None:
                raise SystemExit(f"{self.p.args[0]} did not print {pattern!r}:\n{''.join(self.lines[-20:])}")

    def stop(self):
        os.killpg(self.p.pid, 9)
        self.p.wait()


def full_screen(pid, press=True):
    """Presses F in the program's window (unless PRESS is false: Chromium's kiosk mode asks for it
    itself), and waits for the window manager to hold one of its windows full screen: a window merely
    as large as the screen may still have its title bar on."""
    windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True, timeout=30).stdout.split()
    if press:
        subprocess.run(["xdotool", "windowactivate", "--sync", windows[0], "key", "f"], check=True, timeout=30)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        for w in subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                capture_output=True, text=True, timeout=10).stdout.split():
            state = subprocess.run(["xprop", "-id", w, "_NET_WM_STATE"], capture_output=True, text=True,
                                   timeout=10).stdout
            if "_NET_WM_STATE_FULLSCREEN" in state:
                return
        time.sleep(0.2)
    raise SystemExit("the window manager did not put the player full screen (no _NET_WM_STATE_FULLSCREEN)")


def measure(player, xserver, seconds):
    """CPU seconds of the player's tree plus the X server's, and the tree's peak PSS, USS and RSS (each
    its own peak), over SECONDS."""
    time.sleep(2)  # past the first pictures' allocations and the window manager's work
    cpu = tree_cpu(player.p.pid) + tree_cpu(xserver)
    peak = {"pss": 0.0, "uss": 0.0, "rss": 0.0}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = tree_memory_mb(player.p.pid)
        peak = {key: max(mb, now[key]) for key, mb in peak.items()}
        time.sleep(0.5)
    if player.p.poll() is not None:
        raise SystemExit(f"{player.p.args[0]} stopped playing")
    return tree_cpu(player.p.pid) + tree_cpu(xserver) - cpu, peak


def velmora(extra, origin, profile, full, xserver, seconds):
    # A window size remembered by an earlier run would change the picture's.
    for name in ("window.ini",):
        if os.path.exists(f"{profile}/{name}"):
            os.remove(f"{profile}/{name}")
    env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="quiet", **extra)
    player = Player([f"{build}/src/app/velmora", "--origin", origin, "--profile", profile], env)
    try:
        player.wait_for("first picture")
        if full:
            full_screen(player.p.pid)
        result = measure(player, xserver, seconds)
        return result, list(player.intervals)
    finally:
        player.stop()


def live_play():
    """bench/live-play.py, for its Chromium and hls.js page."""
    spec = importlib.util.spec_from_file_location("live_play", os.path.join(os.path.dirname(__file__), "live-play.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Chromium:
    """Chromium in kiosk mode (full screen, no browser controls) playing the stream through the hls.js
    page at the screen's size."""

    def __init__(self, relay, profile):
        relay.started.clear()
        self.p = subprocess.Popen(
            ["chromium", "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-default-apps", "--password-store=basic",
             "--autoplay-policy=no-user-gesture-required", f"--user-data-dir={profile}", "--kiosk",
             f"http://127.0.0.1:{relay.server_port}/page.html"] + (["--no-sandbox"] if os.geteuid() == 0 else []),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        if not relay.started.wait(60):
            self.stop()
            raise SystemExit("chromium did not start playing")

    def stop(self):
        os.killpg(self.p.pid, 9)
        self.p.wait()


def chromium(relay, profile, xserver, seconds):
    player = Chromium(relay, tempfile.mkdtemp(dir=profile))
    try:
        full_screen(player.p.pid, press=False)
        return measure(player, xserver, seconds)
    finally:
        player.stop()


def busy_chat(origin, run):
    """RUN with the chat's bot writing CHAT_RATE messages a second."""
    steer(origin, "/_dev/chat", {"rate": CHAT_RATE})
    try:
        return run()
    finally:
        steer(origin, "/_dev/chat", {"rate": 0})


def mpv(command, xserver, seconds):
    player = Player(command)
    try:
        player.wait_for("first video frame")
        return measure(player, xserver, seconds)
    finally:
        player.stop()


def smoothness(intervals):
    ordered = sorted(intervals[5:])  # the first ones follow the start and the chat's first fetch
    if not ordered:
        raise SystemExit("no present intervals logged: is the build's velmora.player debug output on?")
    p99 = ordered[min(len(ordered) - 1, round(0.99 * (len(ordered) - 1)))]
    return statistics.median(ordered), p99, ordered[-1], sum(i > 100 for i in ordered), len(ordered)


def main():
    if not shutil.which("openbox"):
        raise SystemExit("openbox is needed: full screen is the window manager's (apt-get install openbox)")
    work = tempfile.mkdtemp()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    service = None
    try:
        os.makedirs(f"{work}/media")
        rate = make_720p25(build, f"{work}/media")
        service, origin = start_service(build, f"{work}/media")
        profile = f"{work}/profile"
        os.makedirs(profile, mode=0o700)
        cookies = sign_in(build, origin, profile)
        runs = args.rounds * (2 * len(WAYS) + 3) + len(WAYS)
        stream = steer(origin, "/_dev/live", {"reset": True, "premium": True, "ads": None,
                                              "free_seconds": runs * (args.seconds + 60)})["stream"]["url"]
        steer(origin, "/_dev/chat", {"reset": True, "rate": 0})
        xserver = x_server()
        fs = mpv_command(origin, cookies, stream, "--vo=x11", "--fs")
        window = mpv_command(origin, cookies, stream, "--vo=x11", f"--geometry={PICTURE[0]}x{PICTURE[1]}",
                             f"--autofit={PICTURE[0]}x{PICTURE[1]}")
        players = {}
        for way, extra in WAYS.items():
            players[f"{way}, full screen"] = lambda e=extra: velmora(e, origin, profile, True, xserver,
                                                                     args.seconds)[0]
            players[f"{way}, window"] = lambda e=extra: velmora(e, origin, profile, False, xserver, args.seconds)[0]
        players[f"velmora, window, chat at {CHAT_RATE}/s"] = lambda: busy_chat(
            origin, lambda: velmora({}, origin, profile, False, xserver, args.seconds)[0])
        players["mpv --vo=x11 --fs"] = lambda: mpv(fs, xserver, args.seconds)
        if args.chromium:
            play = live_play()
            session = open(cookies).read().split("\t")[-1].strip()
            relay = play.Relay(origin, stream, play.setup(f"{work}/npm"), f"VLSESS={session}", ("100vw", "100vh"))
            threading.Thread(target=relay.serve_forever, daemon=True).start()
            players["Chromium + hls.js, full screen"] = lambda: chromium(relay, profile, xserver, args.seconds)
        players[f"mpv --vo=x11, {PICTURE[0]}×{PICTURE[1]}"] = lambda: mpv(window, xserver, args.seconds)
        results = {name: [] for name in players}
        names = list(players)
        for r in range(args.rounds):
            for name in names[r % len(names):] + names[:r % len(names)]:
                results[name].append(players[name]())
                print(f"  round {r + 1}, {name}: {results[name][-1][0]:.2f} s CPU, {results[name][-1][1]['pss']:.0f} MB"
                      f" PSS, load average {os.getloadavg()[0]:.1f}", file=sys.stderr, flush=True)
        smooth = {way: busy_chat(origin, lambda e=extra: smoothness(
            velmora(e, origin, profile, False, xserver, 60)[1])) for way, extra in WAYS.items()}
        report(rate, results, smooth)
    finally:
        if service:
            service.kill()
            service.wait()
        if wm:
            wm.kill()
            wm.wait()
        shutil.rmtree(work)


def report(rate, results, smooth):
    print(f"720p25 at {rate:.2f} Mbit/s; {args.seconds:.0f} s from the first picture, {args.rounds} interleaved "
          f"rounds, each starting one player further on; CPU of the player's tree plus the X server's; load average at the end: {os.getloadavg()}\n")
    # The least CPU of the rounds is the one least disturbed by the rest of the machine.
    least = {name: min(c for c, _ in runs) for name, runs in results.items()}
    median = {name: (statistics.median(c for c, _ in runs),
                     {key: statistics.median(m[key] for _, m in runs) for key in ("pss", "uss", "rss")})
              for name, runs in results.items()}
    print("| player | CPU least / median | × mpv (least / median) | peak PSS / USS / RSS (medians) | × mpv |")
    print("|---|---|---|---|---|")
    for name, (cpu, mem) in median.items():
        mode = "mpv --vo=x11 --fs" if "full screen" in name or "--fs" in name else \
            f"mpv --vo=x11, {PICTURE[0]}×{PICTURE[1]}"
        floor = median[mode][1]
        print(f"| {name} | {least[name]:.1f} / {cpu:.1f} s | {least[name] / least[mode]:.2f} / "
              f"{cpu / median[mode][0]:.2f} | {mem['pss']:.0f} / {mem['uss']:.0f} / {mem['rss']:.0f} MB | "
              + " / ".join(f"{mem[key] / floor[key]:.2f}" for key in ("pss", "uss", "rss")) + " |")
    chromium = "Chromium + hls.js, full screen"
    if chromium in results:
        print(f"\nvelmora full screen over {chromium}: {least['velmora, full screen'] / least[chromium]:.2f} (least) / "
              f"{median['velmora, full screen'][0] / median[chromium][0]:.2f} (median)")
    print(f"\nPresent intervals at the window's default size, chat at {CHAT_RATE} messages a second, 60 s:\n")
    print("| way | p50 | p99 | max | over 100 ms | pictures |")
    print("|---|---|---|---|---|---|")
    for label, (p50, p99, top, over, n) in smooth.items():
        print(f"| {label} | {p50:.1f} ms | {p99:.1f} ms | {top:.1f} ms | {over} | {n} |")


if __name__ == "__main__":
    main()
