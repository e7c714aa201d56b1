#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How fast "Retour au direct" brings the live picture back to the edge, and how near the edge.

/usr/bin/python3 bench/live-return.py [BUILD_DIR] [RUNS] [WINDOW]

Starts the development service (no ads, the media playlists listing WINDOW segments: 6, the demo's,
unless given), signs the demo member in, then the window on a virtual display with its accessibility
bridge on, as the walk does (tests/e2e/desktop.py: Xvfb, openbox, a private session bus). RUNS times
(5 unless given): pauses the live page 8 s by its "Pause" button, then presses "Retour au direct" by
its accessible action, and reads
- the time from the press to the new item asked of the player ("play asked") and to its first
  picture, from the window's log, whose every line carries the monotonic clock's time
  (QT_MESSAGE_PATTERN's %{time boot});
- the delay reached: how many segments the first one the player asked after the press is behind the
  newest that the media playlist listed then, from the service's request log and the playlist itself.
Prints each run and the medians. Needs the system's Python, which has pyatspi (python3-pyatspi).
"""
import json, os, re, statistics, subprocess, sys, time, urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from desktop import Desktop, Fault  # noqa: E402

PICTURE = re.compile(r"^\s*(\d+)\.(\d{3}) first picture of the item", re.M)
ASKED = re.compile(r"^\s*(\d+)\.(\d{3}) play asked", re.M)
PLAYLIST, SEGMENT = "/live/480/index.m3u8", "/live/480/seg.ts"


def requests(origin, path):
    with urllib.request.urlopen(f"{origin}/_dev/requests?path={path}", timeout=10) as answer:
        return json.load(answer)


def newest_listed(origin):
    """The newest segment the media playlist lists now, asked as the player last asked it."""
    last = requests(origin, PLAYLIST)[-1]
    headers = last["headers"]
    if isinstance(headers, dict):
        headers = list(headers.items())
    request = urllib.request.Request(f"{origin}{PLAYLIST}?{last['query']}",
                                     headers={k: v for k, v in headers if k.lower() != "host"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return max(int(n) for n in re.findall(r"seg\.ts\?s=(\d+)", answer.read().decode()))


def logged(w, line=PICTURE):
    """The monotonic times of the LINEs (first pictures, unless told) the window logged so far."""
    with open(w.log_path, errors="replace") as f:
        return [int(s) + int(ms) / 1000 for s, ms in line.findall(f.read())]


def one_return(w):
    """Pauses 8 s, presses "Retour au direct": (ms to the new item asked of the player, ms to its first
    picture, segments behind the newest)."""
    w.press("Pause")
    w.control("Lecture")
    time.sleep(8)
    w.until(lambda: (w.control("Retour au direct").description or "").startswith("−"), "the delay shown")
    seen, plays, asked = len(logged(w)), len(logged(w, ASKED)), len(requests(w.origin, SEGMENT))
    newest = newest_listed(w.origin)
    pressed = time.monotonic()
    w.press("Retour au direct")
    shown = w.until(lambda: logged(w)[seen:], "the first picture after the press")[0]
    played = logged(w, ASKED)[plays]
    first = w.until(lambda: requests(w.origin, SEGMENT)[asked:], "a segment asked after the press")[0]
    behind = newest - int(re.search(r"(?:^|&)s=(\d+)", first["query"]).group(1))
    w.control("Pause")
    return (played - pressed) * 1000, (shown - pressed) * 1000, behind


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    window = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    w = Desktop(f"{build}/src/app/velmora", f"{build}/devservice/velmora-devservice",
                {"QT_LOGGING_RULES": "velmora.player.debug=true", "QT_MESSAGE_PATTERN": "%{time boot} %{message}"})
    w.on_log = lambda lines: None  # the measure reads the log itself
    try:
        w.start_service()
        w.steer("/_dev/live", {"ads": None, "free_seconds": 3600, "window": window})
        subprocess.run([f"{build}/src/app/velmora", "api", "--origin", w.origin, "--profile", w.profile,
                        "/_dev/signin"], check=True, stdout=subprocess.DEVNULL)
        w.start_display()
        w.open_window()
        w.control("Pause")
        w.until(lambda: logged(w), "the live picture")
        samples = []
        for run in range(1, runs + 1):
            samples.append(one_return(w))
            played, shown, behind = samples[-1]
            print(f"return {run}: the item asked {played:.0f} ms and its first picture {shown:.0f} ms after the "
                  f"press, {behind} segments behind the newest", flush=True)
    except Fault as fault:
        raise SystemExit(f"the measure failed: {fault}")
    finally:
        w.stop()
    print(f"\nwindow of {window} segments, {runs} returns, load average {os.getloadavg()[0]:.1f}")
    for name, unit, column in (("the item asked after 'Retour au direct'", " ms", 0),
                               ("first picture after 'Retour au direct'", " ms", 1),
                               ("segments behind the newest listed", "", 2)):
        values = [sample[column] for sample in samples]
        print(f"{name}: median {statistics.median(values):.0f}{unit} (min {min(values):.0f}, max {max(values):.0f})")


if __name__ == "__main__":
    main()
