#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole window through an evening: hours of the live page, the pages, replays, messages, tickets.

bench/soak.py [BUILD_DIR] [MINUTES]

Starts the development service, signs the demo member in, and opens the real window (a virtual display
with openbox, a private session bus, the accessibility bridge on: tests/e2e/desktop.py) on the live
page, playing without ads, with the chat's bot writing 20 messages a second. Then, for MINUTES (default
120), as a member would:
- every 30 s the next page of the sidebar, through all seven and back to the live page;
- a replay opened and watched for a minute, once every 10 minutes;
- a direct message to Max, once every 5 minutes;
- a reply on ticket #1, once every 20 minutes.
A shorter run keeps the same mix: each kind of action as many times as the run has its period (at
least once), spread evenly over the run.

Once a minute it reads the window's process: its memory (PSS, USS, RSS and Anonymous, from
/proc/PID/smaps_rollup), open file descriptors, threads, the CPU time (user + system) of that minute, and the worst lateness of
the GUI thread over the minute (the program's own probe, VELMORA_GUI_LATENESS), with the CPU time the
thread spent during that stall: well under the stall, the thread was waiting for a core. Every QML warning,
script error or crash trace in the window's log is kept. At the end: the table and the verdict against
the aims, counted from minute 10 (from a third of the run in runs under 30 minutes): memory growing
under 10 MB an hour, descriptors and threads flat (the lowest reading of the second
half at most 2 above that of the first), no GUI stall over 250 ms, no QML warning. The table's last
column is the machine's load average at each reading.

The memory is judged at like states only: a minute's reading falls on whatever page is open, with a
video playing or not (about 130 against 65 MB), so each time the member is back on the account page
("Mon compte", no video playing), 10 s after arriving, the script reads the process again. The growth
is the least-squares slope of Anonymous over those readings (the heaps: PSS moves with whatever else
maps the same libraries); the verdict lists the readings it used. The window's log (each line with the seconds
since its start, to lay a stall beside the actions printed) is kept in the temporary folder.

It needs the system's Python (pyatspi is a Debian package): /usr/bin/python3 bench/soak.py build 120.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, Fault, faults, without_count  # noqa: E402  (starts a private bus)
import pyatspi  # noqa: E402

from benchlib import cpu_seconds, memory_mb  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 120
warmup = 10 if minutes >= 30 else max(1, minutes // 3)

CHAT_RATE = 20  # messages a second
PAGE_EVERY = 30  # seconds
LATENESS_PERIOD = 5  # seconds between the program's lateness lines
SIDEBAR = ["Replays", "Enregistrements", "Messages", "Notifications", "Tickets", "Mon compte", "Direct"]
LIKE_STATE = "Mon compte"  # the page the memory is judged on: no video, nothing streaming
SETTLE = 10  # seconds on that page before reading
REPLAY = "Prime du 12/12"  # the 150-second replay
launched = 0.0  # when the window was started, by time.monotonic()
LATE = re.compile(r"GUI thread: worst lateness (-?\d+) ms \(busy (\d+) ms")


def spread(period_minutes):
    """When an action that comes once every PERIOD_MINUTES falls in this run: seconds from the start."""
    count = max(1, round(minutes / period_minutes))
    return [(i + 0.5) * minutes * 60 / count for i in range(count)]


class Soak(Desktop):
    def on_log(self, lines):
        pass  # the sampler reads the log

    def api(self, path, body=None):
        command = [self.bin, "api", "--origin", self.origin, "--profile", self.profile, path]
        if body is not None:
            command += ["--body", json.dumps(body), "--type", "application/json"]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

    def wait_for(self, test, what):
        return self.until(lambda: self.find(test), what)

    def row(self, name):
        """A list's row whose name starts with NAME (a sidebar row, a replay, a conversation, a ticket)."""
        return self.wait_for(lambda n: n.getRoleName() == "list item" and without_count(n.name).startswith(name),
                             f"the row {name!r}")

    def write(self, text, hint):
        """Types TEXT into the text field whose placeholder is HINT; returns the field."""
        field = self.wait_for(lambda n: n.getState().contains(pyatspi.STATE_EDITABLE) and (n.description or "") == hint,
                              f"the text field {hint!r}")
        self.click_node(field)
        self.type(text)
        self.until(lambda: field.queryText().getText(0, -1) == text, f"{text!r} typed")
        return field

    def sent(self, field):
        """The page empties its field once the service has taken what it held."""
        self.until(lambda: field.queryText().getText(0, -1) == "", "the text sent")

    def page(self, name):
        self.press_node(self.row(name))

    def watch_replay(self):
        self.page("Replays")
        self.press_node(self.row(REPLAY))
        self.control("‹ Replays")
        end = time.monotonic() + 60
        while time.monotonic() < end:
            # Watched to its end on an earlier visit: "↺ Revoir" plays it again.
            again = self.shown("↺ Revoir")
            if again is not None:
                self.press_node(again)
            time.sleep(5)
        self.press("‹ Replays")

    def send_message(self, n):
        self.page("Messages")
        self.press_node(self.row("Max"))
        self.control("🚫 Bloquer")
        field = self.write(f"Encore moi, message {n}", "Ton message…")
        self.keys("Return")
        self.sent(field)

    def bring_into_view(self, name):
        """Gives the keyboard to the control NAME, shown or not: a long ticket keeps its answer below
        the fold, and the page scrolls to what takes the focus."""
        def grabbed():
            for node in self.nodes():
                try:
                    if node.name == name:
                        return node.queryComponent().grabFocus()
                except Exception:
                    pass
            return False
        self.until(grabbed, f"{name!r} taking the focus")
        return self.control(name)

    def reply_ticket(self, n):
        self.page("Tickets")
        self.press_node(self.row("#1 "))
        self.bring_into_view("Ta réponse")
        field = self.write(f"Toujours pareil ce soir, relance {n}", "")
        self.press_node(self.bring_into_view("Répondre"))
        self.sent(field)


class Sampler(threading.Thread):
    """Reads the window's process once a minute, and its log."""

    def __init__(self, soak, start):
        super().__init__(daemon=True)
        self.soak, self.start_time = soak, start
        self.rows, self.warnings, self.seen = [], [], 0
        self.pid = soak.velmora.pid

    def read_log(self):
        with open(self.soak.log_path, errors="replace") as f:
            f.seek(self.seen)
            lines = f.read().splitlines()
            self.seen = f.tell()
        self.warnings += [(len(self.rows) + 1, line) for line in faults(lines)]
        # (lateness, the GUI thread's CPU time meanwhile) of the worst stall
        return max(((int(m.group(1)), int(m.group(2))) for m in map(LATE.search, lines) if m), default=None)

    def read(self, minute, cpu_before):
        with open(f"/proc/{self.pid}/status") as f:
            threads = int(re.search(r"Threads:\s+(\d+)", f.read()).group(1))
        fds = len(os.listdir(f"/proc/{self.pid}/fd"))
        cpu = cpu_seconds(self.pid)
        return {"minute": minute, **memory_mb(self.pid), "fds": fds, "threads": threads, "cpu": cpu - cpu_before,
                "late": self.read_log(), "load": os.getloadavg()[0]}, cpu

    def run(self):
        cpu = cpu_seconds(self.pid)
        for minute in range(1, minutes + 1):
            time.sleep(max(0.0, self.start_time + minute * 60 - time.monotonic()))
            if self.soak.velmora.poll() is not None:
                self.rows.append({"minute": minute, "ended": self.soak.velmora.returncode})
                print(f"minute {minute}: the window ended with {self.soak.velmora.returncode}", flush=True)
                return
            row, cpu = self.read(minute, cpu)
            self.rows.append(row)
            print(table_line(row), flush=True)


def table_line(r):
    late = "–" if r["late"] is None else f"{r['late'][0]} ({r['late'][1]})"
    return (f"| {r['minute']} | {r['pss']:.1f} | {r['uss']:.1f} | {r['rss']:.1f} | {r['anon']:.1f} | {r['fds']} | {r['threads']} | {r['cpu']:.1f} | {late} "
            f"| {r['load']:.1f} |")


def log(start, what):
    since = time.monotonic() - launched
    print(f"  {(time.monotonic() - start) / 60:5.1f} min ({since:.0f} s from the window's start): {what}", flush=True)


def schedule(soak, start, like):
    """Runs the member's actions until the end of the run, appending to LIKE the memory read on each
    visit of the account page; returns the actions that failed."""
    actions = sorted([(t, "replay") for t in spread(10)] + [(t, "message") for t in spread(5)]
                     + [(t, "ticket") for t in spread(20)])
    counts = {"replay": 0, "message": 0, "ticket": 0}
    failed = []
    next_page, page = PAGE_EVERY, 0
    read_at = None  # when to read the memory on the account page
    while (now := time.monotonic() - start) < minutes * 60:
        if soak.velmora.poll() is not None:
            break
        try:
            if read_at is not None and now >= read_at:
                read_at = None
                like.append({"minute": now / 60, **memory_mb(soak.velmora.pid)})
                log(start, "on the account page: " + memory_line(like[-1]))
            elif actions and actions[0][0] <= now:
                read_at = None  # the action leaves the account page
                _, kind = actions.pop(0)
                counts[kind] += 1
                log(start, f"{kind} {counts[kind]}")
                {"replay": lambda: soak.watch_replay(), "message": lambda: soak.send_message(counts[kind]),
                 "ticket": lambda: soak.reply_ticket(counts[kind])}[kind]()
            elif now >= next_page:
                soak.page(SIDEBAR[page % len(SIDEBAR)])
                if SIDEBAR[page % len(SIDEBAR)] == LIKE_STATE:
                    read_at = time.monotonic() - start + SETTLE
                page += 1
                next_page = max(next_page + PAGE_EVERY, now + 1)
            else:
                time.sleep(0.5)
        except Fault as fault:
            failed.append((now / 60, str(fault)))
            log(start, f"failed: {fault}")
    return failed


def memory_line(m):
    return f"Anonymous {m['anon']:.1f} MB (PSS {m['pss']:.1f}, USS {m['uss']:.1f}, RSS {m['rss']:.1f})"


def slope_per_hour(points):
    n = len(points)
    if n < 2:
        return 0.0
    mx, my = sum(x for x, _ in points) / n, sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx * 60


def flat(values):
    """No rise of the floor: the counts go up and down with the page shown (a playing video has its
    threads and sockets), but what a page leaves behind raises the lowest reading. Two of slack: thread
    pools start and retire threads of their own accord."""
    half = len(values) // 2
    return half == 0 or min(values[half:]) <= min(values[:half]) + 2


def verdict(rows, like, warnings, failed):
    kept = [r for r in rows if "pss" in r and r["minute"] >= warmup]
    ended = [r for r in rows if "ended" in r]
    lines = []

    def aim(ok, text):
        lines.append(f"- {'✓' if ok else '✗'} {text}")
        return ok

    ok = aim(not ended, f"the window ended at minute {ended[0]['minute']}" if ended else "the window ran to the end")
    used = [m for m in like if m["minute"] >= warmup]
    lines.append(f"- the account page's readings (minute: Anonymous / PSS / USS / RSS MB), from minute {warmup}:")
    lines += [f"    {m['minute']:.1f}: {m['anon']:.1f} / {m['pss']:.1f} / {m['uss']:.1f} / {m['rss']:.1f}"
              + ("" if m in used else " (before the aims count: not used)") for m in like]
    growth = {key: slope_per_hour([(m["minute"], m[key]) for m in used]) for key in ("anon", "pss", "uss", "rss")}
    ok &= aim(len(used) >= 2 and growth["anon"] < 10,
              f"Anonymous growth on the account page: {growth['anon']:+.1f} MB an hour over {len(used)} readings "
              f"(aim < 10; PSS {growth['pss']:+.1f}, USS {growth['uss']:+.1f}, RSS {growth['rss']:+.1f}); "
              f"{used[0]['anon']:.1f} → {used[-1]['anon']:.1f} MB" if len(used) >= 2
              else f"Anonymous growth: {len(used)} reading on the account page, too few for a slope")
    for key, name in (("fds", "descriptors"), ("threads", "threads")):
        values = [r[key] for r in kept]
        ok &= aim(bool(values) and flat(values),
                  f"{name} flat: {min(values, default=0)} to {max(values, default=0)}")
    worst = max((r["late"] for r in kept if r["late"] is not None), default=None)
    ok &= aim(worst is not None and worst[0] <= 250,
              f"worst GUI lateness from minute {warmup}: {worst[0]} ms, the thread busy {worst[1]} ms of it "
              "(aim ≤ 250)" if worst else "no lateness reported")
    ok &= aim(not warnings, f"QML warnings: {len(warnings)}")
    for minute, line in warnings[:20]:
        lines.append(f"    minute {minute}: {line}")
    if failed:
        lines.append(f"- actions that failed: {len(failed)}")
        lines += [f"    {m:.1f} min: {what}" for m, what in failed[:20]]
    lines.append("verdict: " + ("the aims hold" if ok and not failed else "NOT MET"))
    return "\n".join(lines)


def main():
    soak = Soak(f"{build}/src/app/velmora", f"{build}/devservice/velmora-devservice",
                {"VELMORA_VIDEO": "quiet", "VELMORA_GUI_LATENESS": str(LATENESS_PERIOD),
                 # Seconds from the window's start on each line, to lay a stall beside the actions.
                 "QT_MESSAGE_PATTERN": "%{time process} %{if-category}%{category}: %{endif}%{message}"})
    try:
        soak.start_service()
        soak.api("/_dev/signin")
        soak.api("/_dev/live", {"reset": True, "ads": None, "free_seconds": (minutes + 10) * 60})
        soak.api("/_dev/replays", {"premium": True})  # no countdown, no daily quota
        soak.start_display()
        global launched
        launched = time.monotonic()
        soak.open_window()
        soak.control("Pause")  # the live page plays
        soak.api("/_dev/chat", {"rate": CHAT_RATE})
        start = time.monotonic()
        print(f"{minutes} minutes, the aims from minute {warmup}; load average {os.getloadavg()[0]:.1f}\n")
        print("| minute | PSS MB | USS MB | RSS MB | Anonymous MB | fds | threads | CPU s "
              "| worst GUI lateness ms (busy ms) | load |")
        print("|---|---|---|---|---|---|---|---|---|---|", flush=True)
        sampler = Sampler(soak, start)
        sampler.start()
        like = []
        failed = schedule(soak, start, like)
        sampler.join()
        sampler.read_log()
        print()
        print(verdict(sampler.rows, like, sampler.warnings, failed))
    finally:
        kept = os.path.join(tempfile.gettempdir(), f"velmora-soak-{os.getpid()}.log")
        shutil.copy(soak.log_path, kept)
        print(f"the window's log: {kept}")
        soak.stop()


if __name__ == "__main__":
    main()
