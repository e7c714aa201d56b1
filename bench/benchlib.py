# SPDX-License-Identifier: GPL-3.0-or-later
"""What the Python benchmarks share: a display, the development service, /proc readings."""
import contextlib, json, os, re, shutil, subprocess, sys, tempfile, urllib.request


def ensure_display():
    """Runs the calling script again under xvfb-run when there is no display."""
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable] + sys.argv)


def start_service(build, media=None):
    """The development service on a free port, serving MEDIA (a folder) when given: (process, origin)."""
    env = dict(os.environ, VELMORA_DEV_MEDIA=media) if media else None
    service = subprocess.Popen([f"{build}/devservice/velmora-devservice", "--port", "0"], env=env,
                               stdout=subprocess.PIPE, text=True)
    return service, re.search(r"http://\S+", service.stdout.readline()).group(0)


@contextlib.contextmanager
def signed_in(build):
    """The development service on a free port and a throwaway profile with the demo member signed in:
    yields (origin, profile, the session's cookie file for mpv); the service stops and the profile
    goes on leaving."""
    service, origin = start_service(build)
    profile = tempfile.mkdtemp()
    try:
        yield origin, profile, sign_in(build, origin, profile)
    finally:
        service.kill()
        shutil.rmtree(profile)


def steer(origin, path, state):
    """Posts STATE as JSON to a control path of the development service; returns its answer."""
    request = urllib.request.Request(origin + path, json.dumps(state).encode(), {"Content-Type": "application/json"})
    return json.load(urllib.request.urlopen(request))


@contextlib.contextmanager
def running_until(command, pattern, env=None):
    """Starts COMMAND (standard error folded into standard output) and reads its output up to the first
    line matching PATTERN; yields (process, match). The process is killed on leaving."""
    p = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        for line in p.stdout:
            m = re.search(pattern, line)
            if m:
                yield p, m
                return
        raise SystemExit(f"{command[0]} ended before printing {pattern!r}")
    finally:
        p.kill()
        p.wait()


def alternate(runs, **contenders):
    """Runs each of the two CONTENDERS (name=function) once to warm the page cache and the service,
    then RUNS times each, taking turns at going first; returns {name: [what each run returned]}."""
    (first, run_first), (second, run_second) = contenders.items()
    run_first(), run_second()
    samples = {first: [], second: []}
    for i in range(runs):
        order = [(first, run_first), (second, run_second)] if i % 2 else [(second, run_second), (first, run_first)]
        for name, run in order:
            samples[name].append(run())
    return samples


def descendants(pid):
    kids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    kids.append(int(entry))
            except OSError:
                pass
    return kids + [g for k in kids for g in descendants(k)]


def peak_mb(pid):
    """The peak resident memory (VmHWM) of the process so far."""
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1)) / 1024


def cpu_seconds(pid):
    """User and system CPU time of the process so far, all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wakeups(pid, tid):
    """How many times a thread has been switched out so far (each is a sleep and a wake-up)."""
    with open(f"/proc/{pid}/task/{tid}/status") as f:
        text = f.read()
    return sum(int(n) for n in re.findall(r"(?:nonvoluntary|voluntary)_ctxt_switches:\s+(\d+)", text))


# The program's user agent (Site::userAgent), which the floor's mpv sends as well.
AGENT = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/18.0 Safari/605.1.15 VelmoraApp/1.0.0")


def sign_in(build, origin, profile):
    """Signs the demo member in into PROFILE; returns a cookie file with the session for mpv."""
    subprocess.run([f"{build}/src/app/velmora", "api", "--origin", origin, "--profile", profile, "/_dev/signin"],
                   check=True, stdout=subprocess.DEVNULL)
    session = re.search(r"^(?:\d+ )?VLSESS=(\w+);", open(f"{profile}/cookies.txt").read(), re.M).group(1)
    path = f"{profile}/mpv-cookies.txt"
    with open(path, "w") as f:
        f.write(f"127.0.0.1:{origin.rsplit(':', 1)[1]}\tFALSE\t/\tFALSE\t0\tVLSESS\t{session}\n")
    return path


def mpv_command(origin, cookies, url, *extra):
    """The mpv command with the program's player settings, headers and cookies, no picture or sound; its
    Referer is the live page's, which the live stream's media demands."""
    return ["mpv", "--no-config", "--msg-level=all=no,cplayer=v", "--vo=null", "--ao=null", "--hwdec=no",
            "--ytdl=no", "--load-scripts=no", "--load-stats-overlay=no", "--load-osd-console=no",
            "--load-auto-profiles=no", "--video-timing-offset=0", f"--referrer={origin}/live.php", f"--user-agent={AGENT}",
            "--http-header-fields=X-VL-App: mac-1.0.0", "--cookies", f"--cookies-file={cookies}", *extra, url]


def make_720p25(build, folder):
    """Fills FOLDER with BUILD's development service media, its live stream replaced by 16 s of 720p25
    at 2.5 Mbit/s (a test pattern under moving noise, so that the encoder has to spend the rate), for
    VELMORA_DEV_MEDIA; returns the stream's rate in Mbit/s."""
    source = f"{build}/devservice/media"
    for entry in os.listdir(source):
        if entry != "live":
            os.symlink(f"{source}/{entry}", f"{folder}/{entry}")
    live = f"{folder}/live"
    os.makedirs(f"{live}/hd")
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                    "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=16",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=16",
                    "-vf", "noise=alls=12:allf=t+u", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                    "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-b:v", "2500k", "-maxrate", "2500k",
                    "-bufsize", "2500k", "-x264-params", "nal-hrd=cbr", "-c:a", "aac", "-b:a", "32k", "-ac", "1",
                    "-f", "hls", "-hls_time", "2", "-hls_list_size", "0", "-hls_playlist_type", "vod",
                    "-hls_segment_filename", f"{live}/hd/s%d.ts", f"{live}/hd/index.m3u8"], check=True)
    variants = ["480", "hd_mid", "hd"]
    for name in variants[:2]:
        os.symlink("hd", f"{live}/{name}")
    with open(f"{live}/master.m3u8", "w") as f:
        f.write("#EXTM3U\n#EXT-X-VERSION:3\n")
        for name in variants:
            f.write(f'#EXT-X-STREAM-INF:BANDWIDTH=2600000,RESOLUTION=1280x720,CODECS="avc1.64001f,mp4a.40.2"\n'
                    f"{name}/index.m3u8\n")
    size = sum(os.path.getsize(f"{live}/hd/{n}") for n in os.listdir(f"{live}/hd") if n.endswith(".ts"))
    return size * 8 / 16 / 1e6


def tree(pid):
    return [pid] + descendants(pid)


def tree_cpu(pid):
    """User and system CPU seconds of the process tree so far, with its children already reaped."""
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += sum(int(x) for x in fields[11:15])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def memory_mb(pid):
    """The process's memory from /proc/PID/smaps_rollup, in MB: PSS (its share of every page), USS (the
    pages it alone maps: Private_Clean + Private_Dirty), RSS, and Anonymous (its heaps and other
    memory backed by no file, which does not move with what other processes map)."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        kb = {m.group(1): int(m.group(2)) for m in re.finditer(r"^(\w+):\s+(\d+) kB", f.read(), re.M)}
    return {"pss": kb["Pss"] / 1024, "uss": (kb["Private_Clean"] + kb["Private_Dirty"]) / 1024,
            "rss": kb["Rss"] / 1024, "anon": kb["Anonymous"] / 1024}


def tree_memory_mb(pid):
    """memory_mb() summed over the process tree: PSS, USS and RSS (which counts a page shared by two
    of the tree's processes twice), and Anonymous."""
    total = {"pss": 0.0, "uss": 0.0, "rss": 0.0, "anon": 0.0}
    for p in tree(pid):
        try:
            for key, mb in memory_mb(p).items():
                total[key] += mb
        except OSError:
            pass
    return total


def tree_pss_mb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total / 1024
