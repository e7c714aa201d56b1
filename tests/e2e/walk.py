#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole window walked as a member and a screen reader would, from a table of steps.

walk.py VELMORA DEVSERVICE: starts the development service, a virtual display (Xvfb) with openbox,
and the window on a private session bus with its accessibility bridge on; then finds each control
through the accessibility tree (AT-SPI) and acts through its accessible action, the keyboard and the
mouse (xdotool). It fails on a crash, on any QML warning or TypeError in the window's log, and on a
step whose expected control does not show in time.
"""
import sys
import time

from desktop import Desktop, Fault, without_count

BIN, SERVICE = sys.argv[1], sys.argv[2]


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
    w = Desktop(BIN, SERVICE, {"VELMORA_TIME_SCALE": "10"})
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
