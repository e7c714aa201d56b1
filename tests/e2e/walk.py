#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole window walked as a member and a screen reader would, from a table of steps.

walk.py VELMORA DEVSERVICE: starts the development service, a virtual display (Xvfb) with openbox,
and the window on a private session bus with its accessibility bridge on; then finds each control
through the accessibility tree (AT-SPI) and acts through its accessible action, the keyboard and the
mouse (xdotool). It fails on a crash, on any QML warning or TypeError in the window's log, and on a
step whose expected control does not show in time.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

if "VELMORA_WALK_BUS" not in os.environ:
    # A private session bus of its own, where the accessibility bus is started on demand.
    os.environ["VELMORA_WALK_BUS"] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)

import pyatspi  # noqa: E402  (after the bus exists)

BIN, SERVICE = sys.argv[1], sys.argv[2]
WAIT = 20.0  # seconds an expected control may take to show

# What the log may say without failing the walk: the program's own categories.
QUIET = re.compile(r"velmora\.\w+: |^\s*$")
# A QML warning, a script error or a crash's trace.
FAULT = re.compile(r"\.qml:\d+|\.js:\d+|TypeError|ReferenceError|Binding loop|QQuickItem::|Segmentation")


# A sidebar row says how many things are new on its page after its name: "Messages, 2 non lus".
COUNT = re.compile(r", \d+ non lus?$")


def without_count(name):
    return COUNT.sub("", name or "")


class Fault(Exception):
    pass


class Walk:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-walk-")
        self.procs = []
        self.log_path = os.path.join(self.tmp, "velmora.log")
        self.log_seen = 0
        self.app = None
        self.velmora = None

    # --- the world: service, display, window manager, window ---------------------------------

    def spawn(self, args, log, env=None, pass_fds=()):
        p = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, env=env or os.environ,
                             start_new_session=True, pass_fds=pass_fds)
        self.procs.append(p)
        return p

    def start(self):
        slog = open(os.path.join(self.tmp, "service.log"), "w")
        self.spawn([SERVICE, "--port", "0"], slog)
        self.origin = self.until(lambda: re.search(r"http://\S+", open(slog.name).read()), "service")[0]
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                   subprocess.DEVNULL, pass_fds=(w,))
        os.close(w)
        os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
        self.spawn(["openbox"], subprocess.DEVNULL)
        time.sleep(0.5)
        self.open_window()

    def open_window(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QTWEBENGINE_DISABLE_SANDBOX="1", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
                   VELMORA_TIME_SCALE="10")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.log = open(self.log_path, "a")
        self.velmora = self.spawn([BIN, "--origin", self.origin, "--profile", os.path.join(self.tmp, "profile")],
                                  self.log, env)
        self.app = self.until(self.find_app, "the window on the accessibility bus")

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and "velmora" in (a.name or ""):
                return a
        return None

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- looking -----------------------------------------------------------------------------

    def until(self, probe, what, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            self.check_log()
            try:
                found = probe()
            except Exception:
                found = None
            if found:
                return found
            time.sleep(0.2)
        raise Fault(f"{what}: not shown within {timeout:.0f} s")

    def nodes(self, node=None):
        node = node or self.app
        stack = [node]
        while stack:
            n = stack.pop()
            yield n
            try:
                kids = [n.getChildAtIndex(i) for i in range(n.childCount)]
                stack.extend(c for c in reversed(kids) if c is not None)
            except Exception:
                pass

    @staticmethod
    def extents(n):
        e = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height) if e.width > 0 and e.height > 0 else None

    def shown(self, name):
        for n in self.nodes():
            try:
                if without_count(n.name) == name and n.getState().contains(pyatspi.STATE_SHOWING) and self.extents(n):
                    return n
            except Exception:
                pass
        return None

    def control(self, name):
        return self.until(lambda: self.shown(name), repr(name))

    def focused(self):
        """The innermost control with the keyboard (a sheet and the page in it both say focused)."""
        found = None
        for n in self.nodes():
            try:
                if n.getState().contains(pyatspi.STATE_FOCUSED):
                    found = n
            except Exception:
                pass
        return found

    def check_log(self):
        if self.velmora is None:
            return
        if self.velmora.poll() is not None and self.velmora.returncode != 0:
            raise Fault(f"the window ended with {self.velmora.returncode}")
        with open(self.log_path, errors="replace") as f:
            f.seek(self.log_seen)
            text = f.read()
            self.log_seen = f.tell()
        bad = [line for line in text.splitlines() if FAULT.search(line) and not QUIET.search(line)]
        if bad:
            raise Fault("the window logged:\n  " + "\n  ".join(bad[:20]))

    # --- acting ------------------------------------------------------------------------------

    def press(self, name):
        n = self.control(name)
        act = n.queryAction()
        names = [act.getName(i) for i in range(act.nActions)]
        if "Press" not in names:
            raise Fault(f"{name!r} has no press action ({names})")
        act.doAction(names.index("Press"))

    def click(self, name):
        x, y, w, h = self.extents(self.control(name))
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

    def keys(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def tab_to(self, name, limit=60):
        """Tab until the keyboard is on the control NAME: it must be reachable."""
        target = self.control(name)
        for _ in range(limit):
            if target.getState().contains(pyatspi.STATE_FOCUSED):
                return
            self.keys("Tab")
        raise Fault(f"Tab never reaches {name!r}")

    def gone(self, name):
        self.until(lambda: self.shown(name) is None, f"{name!r} leaving")

    def value(self, name, want):
        def probe():
            n = self.shown(name)
            return n is not None and want in n.queryText().getText(0, -1)
        self.until(probe, f"{name!r} holding {want!r}")

    def window_size(self, w, h):
        wid = subprocess.run(["xdotool", "search", "--name", "^Velmora$"], capture_output=True,
                             text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowsize", "--sync", wid, str(w), str(h)], check=True)
        time.sleep(0.5)
        frame = self.until(lambda: next((n for n in self.nodes() if n.getRoleName() == "frame"
                                         and n.name == "Velmora"), None), "the window")
        return self.extents(frame)

    def inside(self, name, box):
        x, y, w, h = self.extents(self.control(name))
        bx, by, bw, bh = box
        if x < bx or y < by or x + w > bx + bw or y + h > by + bh:
            raise Fault(f"{name!r} at {x},{y} {w}×{h} is cut by the window at {bx},{by} {bw}×{bh}")


# Each page by Ctrl+N, and a control only that page shows.
PAGES = [("1", "➤"), ("2", "Replays"), ("3", "📼 Enregistrements"), ("4", "👥 Mes amis"),
         ("5", "Notifications"), ("6", "＋ Nouveau ticket"), ("7", "🚪 Se déconnecter")]
SIDEBAR = ["Direct", "Replays", "Enregistrements", "Messages", "Notifications", "Tickets", "Mon compte"]


def sign_in_by_keys(w):
    """The signed-out notice has the keyboard at once; the sheet's page takes it to its form."""
    w.control("Se connecter")
    w.until(lambda: (w.focused() or w.app).name == "Se connecter", "the keyboard on 'Se connecter'")
    w.keys("space")
    w.control("Fermer")
    # The page has the keyboard: Tab to its first field, where Enter sends the filled-in form.
    w.until(lambda: (w.focused() or w.app).getRoleName() == "document web", "the keyboard in the page")
    # Until the page has loaded, the keys find no form: Tab goes on to the next field, and Enter
    # sends the form from any of them.
    for _ in range(3):
        w.keys("Tab", "Return")
        try:
            w.until(lambda: w.shown("Mon compte"), "'Mon compte'", 5)
            break
        except Fault:
            pass
    w.control("Mon compte")
    w.until(lambda: without_count((w.focused() or w.app).name) in SIDEBAR, "the keyboard on the shown page's row")


def pages_by_ctrl_digits(w):
    for digit, mark in PAGES:
        w.keys("ctrl+" + digit)
        w.control(mark)


def pages_by_tab_and_enter(w):
    for label, (_, mark) in reversed(list(zip(SIDEBAR, PAGES))):
        w.tab_to(label)
        w.keys("Return")
        w.control(mark)


def pages_by_accessible_press(w):
    for label, (_, mark) in zip(SIDEBAR, PAGES):
        w.press(label)
        w.control(mark)


def sign_out(w):
    w.press("Mon compte")
    w.press("🚪 Se déconnecter")
    w.control("Se connecter")
    w.gone("Mon compte")


def ticket_with_photo(w):
    w.keys("ctrl+6")
    w.press("＋ Nouveau ticket")
    w.control("Envoyer au support")
    w.click("Le problème en une phrase")
    w.type("Photo floue")
    # Qt's own chooser on a desktop without one; closed without a choice, the form stays.
    w.press("📷 Ajouter des photos")
    w.control("Ajouter des photos")
    w.keys("Escape")
    w.gone("Ajouter des photos")
    w.value("Le problème en une phrase", "Photo floue")


def live_at_smallest_size(w):
    w.keys("ctrl+1")
    w.control("➤")
    box = w.window_size(900, 560)
    for name in ("➤", "Plein écran", "Couper le son"):
        w.inside(name, box)


def live_controls(w):
    w.keys("ctrl+1")
    w.press("Pause")
    w.control("Lecture")
    w.press("Lecture")
    w.press("Couper le son")
    w.control("Remettre le son")
    w.press("Remettre le son")
    w.press("Plein écran")
    w.control("Quitter le plein écran")
    w.keys("Escape")
    w.control("Plein écran")


STEPS = [
    ("sign in through the sheet by keyboard only", sign_in_by_keys),
    ("each page by Ctrl+1…7", pages_by_ctrl_digits),
    ("each page by Tab and Enter", pages_by_tab_and_enter),
    ("each page by its accessible action", pages_by_accessible_press),
    ("live: pause, mute, full screen and back", live_controls),
    ("sign out", sign_out),
    ("sign in again", sign_in_by_keys),
    ("a ticket's photo chooser", ticket_with_photo),
    ("the live page at the smallest size", live_at_smallest_size),
]


def main():
    w = Walk()
    started = time.time()
    what = "start the window"
    try:
        w.start()
        for what, step in STEPS:
            t = time.time()
            step(w)
            w.check_log()
            print(f"ok   {what} ({time.time() - t:.1f} s)", flush=True)
    except Fault as fault:
        print(f"FAIL {what}: {fault}", flush=True)
        print("--- the window's log ---\n" + open(w.log_path, errors="replace").read()[-6000:], flush=True)
        return 1
    finally:
        w.stop()
    print(f"the walk took {time.time() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
