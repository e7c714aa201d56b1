# SPDX-License-Identifier: GPL-3.0-or-later
"""The real window on a desktop of its own, looked at and driven from outside.

Importing this module puts the calling script on a private session bus (it starts again under
dbus-run-session), where the accessibility bus is started on demand. Desktop then starts the
development service, a virtual display (Xvfb) with openbox, and the window with its accessibility
bridge on; it finds controls through the accessibility tree (AT-SPI) and acts through their accessible
action, the keyboard and the mouse (xdotool). The whole-window walk (walk.py) and the soak benchmark
(bench/soak.py) share it.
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
    os.environ["VELMORA_WALK_BUS"] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)

import pyatspi  # noqa: E402  (after the bus exists)

WAIT = 20.0  # seconds an expected control may take to show

# What the log may say without it being a fault: the program's own categories.
QUIET = re.compile(r"velmora\.\w+: |^\s*$")
# A QML warning, a script error or a crash's trace.
FAULT = re.compile(r"\.qml:\d+|\.js:\d+|TypeError|ReferenceError|Binding loop|QQuickItem::|Segmentation")

# A sidebar row says how many things are new on its page after its name: "Messages, 2 non lus".
COUNT = re.compile(r", \d+ non lus?$")


def without_count(name):
    return COUNT.sub("", name or "")


def faults(lines):
    """The lines of the window's log that are QML warnings, script errors or a crash."""
    return [line for line in lines if FAULT.search(line) and not QUIET.search(line)]


class Fault(Exception):
    pass


class Desktop:
    """BIN is the window program, SERVICE the development service. ENV is added to the window's
    environment. on_log(lines) sees every new line of the window's log; by default a fault in it
    ends the run (raises Fault)."""

    def __init__(self, bin, service, env=None):
        self.bin, self.service = bin, service
        self.extra_env = env or {}
        self.tmp = tempfile.mkdtemp(prefix="velmora-walk-")
        self.profile = os.path.join(self.tmp, "profile")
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
        self.start_service()
        self.start_display()
        self.open_window()

    def start_service(self):
        slog = open(os.path.join(self.tmp, "service.log"), "w")
        self.spawn([self.service, "--port", "0"], slog)
        self.origin = self.until(lambda: re.search(r"http://\S+", open(slog.name).read()), "service")[0]

    def start_display(self):
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                   subprocess.DEVNULL, pass_fds=(w,))
        os.close(w)
        os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
        self.spawn(["openbox"], subprocess.DEVNULL)
        time.sleep(0.5)

    def open_window(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QTWEBENGINE_DISABLE_SANDBOX="1", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu", **self.extra_env)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.log = open(self.log_path, "a")
        self.velmora = self.spawn([self.bin, "--origin", self.origin, "--profile", self.profile], self.log, env)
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

    def find(self, test):
        """The first shown control that TEST (a function of the node) accepts, in the tree's order."""
        for n in self.nodes():
            try:
                if test(n) and n.getState().contains(pyatspi.STATE_SHOWING) and self.extents(n):
                    return n
            except Exception:
                pass
        return None

    def shown(self, name):
        return self.find(lambda n: without_count(n.name) == name)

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
        if text:
            self.on_log(text.splitlines())

    def on_log(self, lines):
        bad = faults(lines)
        if bad:
            raise Fault("the window logged:\n  " + "\n  ".join(bad[:20]))

    # --- acting ------------------------------------------------------------------------------

    def press(self, name):
        self.press_node(self.control(name))

    def press_node(self, n):
        act = n.queryAction()
        names = [act.getName(i) for i in range(act.nActions)]
        if "Press" not in names:
            raise Fault(f"{n.name!r} has no press action ({names})")
        act.doAction(names.index("Press"))

    def click(self, name):
        self.click_node(self.control(name))

    def click_node(self, n):
        x, y, w, h = self.extents(n)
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
