#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The live page drawing the live stream, against mpv drawing it with --vo=x11 and Chromium with hls.js.

bench/live-play.py [BUILD_DIR] [SECONDS] [ROUNDS]

Two streams, one after the other: the development service's top quality, and a 720p25 2.5 Mbit/s
stream this script makes with ffmpeg, served by a development service of its own (VELMORA_DEV_MEDIA).
For each, ROUNDS (3) rounds, interleaved: the live page drawing the video (its own choice of drawing
path), the live page forced onto libmpv's OpenGL renderer (VELMORA_RENDER=opengl, how it drew before),
`mpv --vo=x11` and Chromium playing the same stream through an hls.js page. Every player shows the
picture at the size the live page does, without sound. Each is timed from its first picture for
SECONDS (60): the CPU time (user + system) of its whole process tree over those seconds, and the peak
of the tree's proportional memory (PSS, sampled twice a second). Chromium (Debian's) and hls.js (npm,
into a throwaway folder) are installed here when missing. Runs under xvfb-run when there is no display.
"""
import http.server, json, os, shutil, statistics, subprocess, sys, tempfile, threading, time, urllib.request

from benchlib import (AGENT, ensure_display, make_720p25, mpv_command, running_until, sign_in, start_service, steer,
                      tree_cpu, tree_pss_mb)

# The live page's picture: the window (Theme.windowWidth × windowHeight) less the sidebar and the chat.
PICTURE = (660, 371)


def setup(folder):
    """Chromium and hls.js: the path of hls.min.js."""
    if not shutil.which("chromium"):
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "chromium"], check=True)
    subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund", "--prefix", folder, "hls.js"],
                   check=True, stdout=subprocess.DEVNULL)
    return f"{folder}/node_modules/hls.js/dist/hls.min.js"


PAGE = """<!doctype html><html><body style="margin:0;background:#000">
<video id="v" muted autoplay style="width:%s;height:%s"></video>
<script src="/hls.min.js"></script><script>
const v = document.getElementById("v"), hls = new Hls();
hls.loadSource(%s); hls.attachMedia(v);
v.addEventListener("playing", () => fetch("/started"), {once: true});
</script></body></html>"""


class Relay(http.server.ThreadingHTTPServer):
    """Chromium's side: the hls.js page and script, and the stream relayed from the service with the
    headers and session cookie the service asks of the program (as mpv sends them)."""

    def __init__(self, origin, stream, hls_js, cookie, size=(f"{PICTURE[0]}px", f"{PICTURE[1]}px")):
        super().__init__(("127.0.0.1", 0), RelayHandler)
        self.origin, self.hls_js, self.cookie = origin, hls_js, cookie
        self.page = (PAGE % (*size, json.dumps(stream.replace(origin, "", 1)))).encode()
        self.started = threading.Event()


class RelayHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        s = self.server
        if self.path == "/started":
            s.started.set()
            return self.answer(b"", "text/plain")
        if self.path == "/page.html":
            return self.answer(s.page, "text/html")
        if self.path == "/hls.min.js":
            return self.answer(open(s.hls_js, "rb").read(), "text/javascript")
        request = urllib.request.Request(s.origin + self.path, headers={
            "Referer": s.origin + "/live.php", "User-Agent": AGENT, "X-VL-App": "mac-1.0.0", "Cookie": s.cookie})
        try:
            with urllib.request.urlopen(request, timeout=10) as r:
                self.answer(r.read(), r.headers.get("Content-Type", "application/octet-stream"))
        except urllib.error.HTTPError as e:
            self.send_error(e.code)

    def answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def play_for(p, seconds):
    """CPU seconds and peak PSS of P's tree over SECONDS from now."""
    cpu, peak = tree_cpu(p.pid), 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        peak = max(peak, tree_pss_mb(p.pid))
        time.sleep(0.5)
    if p.poll() is not None:
        raise SystemExit(f"{p.args[0]} stopped playing")
    return tree_cpu(p.pid) - cpu, peak


def measure_command(command, env, first_picture, seconds):
    with running_until(command, first_picture, env) as (p, _):
        threading.Thread(target=lambda: p.stdout.read(), daemon=True).start()
        return play_for(p, seconds)


def measure_chromium(relay, profile, seconds):
    relay.started.clear()
    command = ["chromium", "--no-sandbox", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--disable-default-apps", "--password-store=basic",
               "--autoplay-policy=no-user-gesture-required", f"--user-data-dir={profile}",
               f"--window-size={PICTURE[0]},{PICTURE[1]}", f"--app=http://127.0.0.1:{relay.server_port}/page.html"]
    p = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not relay.started.wait(60):
            raise SystemExit("chromium did not start playing")
        return play_for(p, seconds)
    finally:
        os.killpg(p.pid, 9)
        p.wait()


def run_stream(build, media, hls_js, seconds, rounds):
    service, origin = start_service(build, media)
    profile = tempfile.mkdtemp()
    relay = None
    try:
        cookies = sign_in(build, origin, profile)
        session = open(cookies).read().split("\t")[-1].strip()
        # No ads, and free seconds for every round of the live page (the demo member's daily ones
        # would end in the wall before the last round). A VIP, so that the top quality is offered
        # (a free member gets 480p alone) and the live page's "Auto" plays it.
        free = rounds * 2 * (seconds + 120)
        stream = steer(origin, "/_dev/live", {"reset": True, "premium": True, "ads": None,
                                              "free_seconds": free})["stream"]["url"]
        relay = Relay(origin, stream, hls_js, f"VLSESS={session}")
        threading.Thread(target=relay.serve_forever, daemon=True).start()
        velmora = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="quiet")
        mpv = mpv_command(origin, cookies, stream, "--vo=x11", f"--geometry={PICTURE[0]}x{PICTURE[1]}",
                          f"--autofit={PICTURE[0]}x{PICTURE[1]}")
        players = {
            "velmora, live page drawing": lambda: measure_command(velmora, env, "first picture", seconds),
            "velmora, live page, VELMORA_RENDER=opengl": lambda: measure_command(
                velmora, dict(env, VELMORA_RENDER="opengl"), "first picture", seconds),
            "mpv --vo=x11": lambda: measure_command(mpv, None, "first video frame", seconds),
            "Chromium, hls.js page": lambda: measure_chromium(relay, tempfile.mkdtemp(dir=profile), seconds),
        }
        results = {name: [] for name in players}
        for r in range(rounds):
            for name, measure in players.items():
                results[name].append(measure())
                print(f"  round {r + 1}, {name}: {results[name][-1][0]:.2f} s CPU, {results[name][-1][1]:.0f} MB",
                      file=sys.stderr, flush=True)
        return results
    finally:
        if relay:
            relay.shutdown()
        service.kill()
        service.wait()
        shutil.rmtree(profile)


def spread(values, unit):
    return f"{min(values):.{1 if unit == 's' else 0}f} / **{statistics.median(values):.{1 if unit == 's' else 0}f}** / " \
           f"{max(values):.{1 if unit == 's' else 0}f} {unit}"


def report(title, results, seconds):
    print(f"\n### {title}\n")
    print(f"| player | CPU s per {seconds:.0f} s (min / median / max) | peak PSS (min / median / max) |")
    print("|---|---|---|")
    for name, runs in results.items():
        print(f"| {name} | {spread([c for c, _ in runs], 's')} | {spread([m for _, m in runs], 'MB')} |")
    median = {name: (statistics.median(c for c, _ in runs), statistics.median(m for _, m in runs))
              for name, runs in results.items()}
    drawing = median["velmora, live page drawing"]
    print()
    for other in ("Chromium, hls.js page", "mpv --vo=x11", "velmora, live page, VELMORA_RENDER=opengl"):
        print(f"- velmora drawing / {other}: {drawing[0] / median[other][0]:.2f}× the CPU, "
              f"{drawing[1] / median[other][1]:.2f}× the peak PSS")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    ensure_display()

    work = tempfile.mkdtemp()
    try:
        hls_js = setup(f"{work}/npm")
        os.makedirs(f"{work}/media")
        rate = make_720p25(build, f"{work}/media")
        print(f"load average at start: {os.getloadavg()}", file=sys.stderr)
        streams = [("the development service's top quality (1280×720, 10 frames/s)", None),
                   (f"720p25, {rate:.2f} Mbit/s (made by ffmpeg)", f"{work}/media")]
        results = [(title, run_stream(build, media, hls_js, seconds, rounds)) for title, media in streams]
        print(f"{seconds:.0f} s of play from the first picture, {rounds} interleaved rounds, picture shown at "
              f"{PICTURE[0]}×{PICTURE[1]}; load average at the end: {os.getloadavg()}")
        for title, r in results:
            report(title, r, seconds)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
