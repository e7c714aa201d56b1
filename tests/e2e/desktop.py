# SPDX-License-Identifier: GPL-3.0-or-later
"""The real window on a desktop of its own, looked at and driven from outside.

Importing this module puts the calling script on a private session bus (it starts again under
dbus-run-session) with a runtime folder of its own, where the accessibility bus is started on
demand. Desktop then starts the development service, a virtual display (Xvfb) with openbox, and the
window with its accessibility bridge on; it finds controls through the accessibility tree (AT-SPI)
and acts through their accessible action, the keyboard and the mouse (xdotool). The whole-window
walk (walk.py) and the soak benchmark (bench/soak.py) share it.
"""
import atexit
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

if "VELMORA_WALK_BUS" not in os.environ:
    # A runtime folder of the run's own (mkdtemp makes it owner-only, as a login makes the real
    # one): the accessibility bus, started from the private session bus, puts its socket there
    # (at-spi/bus, or ~/.cache/at-spi/bus without one), and two runs sharing it took over each
    # other's bus.
    os.environ["XDG_RUNTIME_DIR"] = os.environ["VELMORA_WALK_BUS"] = tempfile.mkdtemp(prefix="velmora-runtime-")
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
# Gone with the run (its buses end with it).
atexit.register(shutil.rmtree, os.environ["VELMORA_WALK_BUS"], True)

import pyatspi  # noqa: E402  (after the bus exists)
from gi.repository import Gio, GLib  # noqa: E402

WAIT = 20.0  # seconds an expected control may take to show

# What the log may say without it being a fault: the program's own categories.
QUIET = re.compile(r"velmora\.\w+: |^\s*$")
# A QML warning, a script error or a crash's trace.
FAULT = re.compile(r"\.qml:\d+|\.js:\d+|TypeError|ReferenceError|Binding loop|QQuickItem::|Segmentation")

# What a member acts on: a screen reader must have a name to say for each.
NAMED = {"push button", "text", "list item", "combo box", "check box", "slider", "menu item", "page tab"}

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
    environment, CWD the folder it starts in. on_log(lines) sees every new line of the window's log; by default a fault in it
    ends the run (raises Fault)."""

    def __init__(self, bin, service, env=None, cwd=None):
        self.bin, self.service = bin, service
        self.extra_env = env or {}
        self.cwd = cwd  # where the window starts, and its file chooser opens
        self.tmp = tempfile.mkdtemp(prefix="velmora-walk-")
        self.profile = os.path.join(self.tmp, "profile")
        self.procs = []
        self.log_path = os.path.join(self.tmp, "velmora.log")
        self.log_seen = 0
        self.app = None
        self.velmora = None

    # --- the world: service, display, window manager, window ---------------------------------

    def spawn(self, args, log, env=None, pass_fds=(), cwd=None):
        p = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, env=env or os.environ,
                             start_new_session=True, pass_fds=pass_fds, cwd=cwd)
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
        self.start_notifications()
        time.sleep(0.5)

    def start_notifications(self):
        """The desktop's notification server (notifyserver.py), on the run's session bus."""
        nlog = open(os.path.join(self.tmp, "notifications.log"), "w")
        self.spawn([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "notifyserver.py")],
                   nlog)
        self.until(lambda: "ready" in open(nlog.name).read(), "the notification server")

    def open_window(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QTWEBENGINE_DISABLE_SANDBOX="1", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu", **self.extra_env)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.log = open(self.log_path, "a")
        self.velmora = self.spawn([self.bin, "--origin", self.origin, "--profile", self.profile], self.log, env,
                                  cwd=self.cwd)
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

    def shown_where(self, test, role=None):
        """The first shown node whose name passes TEST (and of ROLE, when given)."""
        return self.find(lambda n: (role is None or n.getRoleName() == role) and test(n.name or ""))

    def shown(self, name, role=None):
        return self.shown_where(lambda shown_name: without_count(shown_name) == name, role)

    def control(self, name, role=None):
        return self.until(lambda: self.shown(name, role), repr(name))

    def containing(self, part, role=None):
        """A shown control whose name holds PART: a row says its author, time and text."""
        return self.until(lambda: self.shown_where(lambda name: part in name, role),
                          f"something saying {part!r}")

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
        self.act(n, "Press")

    def act(self, n, action):
        """Does the accessible action named ACTION of N."""
        act = n.queryAction()
        names = [act.getName(i) for i in range(act.nActions)]
        if action not in names:
            raise Fault(f"{n.name!r} has no {action} action ({names})")
        act.doAction(names.index(action))

    def click(self, name, role=None):
        self.click_node(self.control(name, role))

    def click_node(self, n, across=0.5):
        x, y, w, h = self.extents(n)
        subprocess.run(["xdotool", "mousemove", str(x + int(w * across)), str(y + h // 2), "click", "1"],
                       check=True)

    def keys(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def write(self, field, text):
        """Types TEXT into the field named FIELD and sends it with Return."""
        self.click(field, "text")
        self.type(text)
        self.keys("Return")

    def steer(self, path, changes):
        """Sets the development service's demo data, as its control paths allow."""
        request = urllib.request.Request(self.origin + path, json.dumps(changes).encode(),
                                         {"Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=WAIT).read()

    def notifications_call(self, method, args=None):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        return bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "fr.velmora.Walk.Notifications", method, args, None, Gio.DBusCallFlags.NONE,
                             int(WAIT * 1000), None).unpack()[0]

    def notification(self, summary):
        """The id of the notification on screen whose summary is SUMMARY, once it shows."""
        return self.until(lambda: next((nid for nid, s, _b, _a in self.notifications_call("Shown") if s == summary),
                                       None), f"the notification {summary!r}")

    def close_notification(self, nid):
        Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
            "CloseNotification", GLib.Variant("(u)", (nid,)), None, Gio.DBusCallFlags.NONE, int(WAIT * 1000), None)

    def click_notification(self, nid):
        """Clicks the notification NID on the desktop, as a member would."""
        if not self.notifications_call("Invoke", GLib.Variant("(u)", (nid,))):
            raise Fault(f"the notification {nid} is no longer shown")

    def all_named(self):
        """Every shown control of the main window has a name a screen reader can say."""
        frame = self.until(lambda: self.shown("Velmora", "frame"), "the window")
        found = []
        for n in self.nodes(frame):
            try:
                if (n.getRoleName() in NAMED and not (n.name or "").strip()
                        and n.getState().contains(pyatspi.STATE_SHOWING) and self.extents(n)):
                    found.append(f"{n.getRoleName()} at {self.extents(n)}")
            except Exception:
                pass
        if found:
            raise Fault("controls without a name: " + ", ".join(found))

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

    def value(self, name, want, whole=False):
        """The text field NAME holds WANT (all of it, when WHOLE)."""
        def probe():
            n = self.shown(name, "text")
            text = n.queryText().getText(0, -1) if n else None
            return text is not None and (text == want if whole else want in text)
        self.until(probe, f"{name!r} holding {want!r}")

    def window_box(self):
        frame = self.until(lambda: self.shown("Velmora", "frame"), "the window")
        return self.extents(frame)

    def window_size(self, w, h):
        wid = subprocess.run(["xdotool", "search", "--name", "^Velmora$"], capture_output=True,
                             text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowsize", "--sync", wid, str(w), str(h)], check=True)
        time.sleep(0.5)
        return self.window_box()

    def inside(self, name, box):
        x, y, w, h = self.extents(self.control(name))
        bx, by, bw, bh = box
        if x < bx or y < by or x + w > bx + bw or y + h > by + bh:
            raise Fault(f"{name!r} at {x},{y} {w}×{h} is cut by the window at {bx},{by} {bw}×{bh}")
