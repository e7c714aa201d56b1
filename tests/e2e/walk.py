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
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from desktop import Desktop, Fault, without_count
import pyatspi  # noqa: E402  (the bus is the desktop's)

BIN, SERVICE = sys.argv[1], sys.argv[2]
PHOTO = "ecran-fige.png"


def write_png(path, width=64, height=48):
    """A small real image for the file chooser (a flat orange picture)."""
    rows = b"".join(b"\x00" + bytes([230, 120, 40]) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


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


def in_page(w, name, role):
    """A control of the sheet's page, as the screen reader finds it in the page's own tree."""
    def probe():
        sheet = w.shown("Connexion", "dialog")
        return sheet and next((n for n in w.nodes(sheet) if n.getRoleName() == role and n.name == name), None)
    return w.until(probe, f"{name!r} ({role}) in the page")


def sign_in_by_screen_reader(w):
    """The sheet is named after its title; its page's fields and button are read and used through the
    page's own accessibility tree."""
    w.press("Se connecter")
    w.control("Connexion", "dialog")
    for name, role in (("Pseudo", "text"), ("Mot de passe", "password text")):
        field = in_page(w, name, role)
        field.queryComponent().grabFocus()
        w.until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), f"the keyboard in {name!r}")
        w.keys("ctrl+a", "BackSpace")
        w.type("demo")
    w.until(lambda: in_page(w, "Pseudo", "text").queryText().getText(0, -1) == "demo", "'demo' in 'Pseudo'")
    # Qt 6.4 gives the page's controls no Press action, only SetFocus: the screen reader moves to
    # the button and the member presses it.
    send = in_page(w, "Se connecter", "push button")
    send.queryComponent().grabFocus()
    w.until(lambda: send.getState().contains(pyatspi.STATE_FOCUSED), "the keyboard on 'Se connecter'")
    w.keys("Return")
    w.control("Mon compte")
    w.gone("Connexion")


def ticket_photo(w):
    """A ticket's photo opens inside the window, named, and Escape closes it."""
    w.press("Photo 1")
    w.control("Photo 1", "dialog")
    w.keys("Escape")
    w.until(lambda: not w.shown("Photo 1", "dialog"), "the photo closed")
    w.control("Photo 1", "push button")


def pages_by_ctrl_digits(w):
    for digit, mark in PAGES:
        w.keys("ctrl+" + digit)
        w.control(mark)
        w.all_named()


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
    w.click("Le problème en une phrase", "text")
    w.type("Photo floue")
    # Qt's own chooser on a desktop without one; closed without a choice, the form stays.
    w.press("📷 Ajouter des photos")
    w.control("Ajouter des photos")
    w.keys("Escape")
    w.gone("Ajouter des photos")
    w.value("Le problème en une phrase", "Photo floue")
    # A real image chosen in it goes with the ticket, and the sent ticket shows it.
    w.press("📷 Ajouter des photos")
    w.click(PHOTO)
    # Qt's own chooser reads French.
    w.press("Ouvrir")
    w.gone("Ajouter des photos")
    w.control(PHOTO)
    w.value("Le problème en une phrase", "Photo floue")
    w.click("Ton message", "text")
    w.type("Le direct reste fige depuis ce matin.")
    w.press("Envoyer au support")
    title = w.containing("Photo floue", "label")
    sent = w.containing(" : Le direct reste fige depuis ce matin.", "list item")
    if not sent.name.startswith("👤 Toi · "):
        raise Fault(f"the ticket's message reads {sent.name!r}")
    w.control("Photo 1")
    w.gone("Envoyer au support")
    if not re.match(r"#\d+ ", title.name):
        raise Fault(f"the sent ticket is titled {title.name!r}")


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
    # The volume by the screen reader's steps.
    volume = w.control("Volume", "slider")
    loud = volume.queryValue().currentValue
    w.act(volume, "Decrease")
    w.until(lambda: volume.queryValue().currentValue == loud - 10, "the volume 10 lower by its Decrease")
    w.act(volume, "Increase")
    w.until(lambda: volume.queryValue().currentValue == loud, "the volume back by its Increase")
    w.press("Plein écran")
    w.control("Quitter le plein écran")
    w.keys("Escape")
    w.control("Plein écran")
    # Picture in picture: a small window of its own, and back into the page.
    w.press("Incrustation")
    w.control("Revenir")
    w.press("Revenir")
    w.gone("Revenir")
    box = w.window_box()
    w.inside("Incrustation", box)
    w.inside("Pause", box)


def live_delay(w):
    """The live indicator as a screen reader hears it: None at the edge, else the delay in seconds."""
    said = w.control("Retour au direct", "push button").description
    if said == "En direct":
        return None
    m = re.fullmatch(r"−(\d+):(\d\d) derrière le direct", said or "")
    if not m:
        raise Fault(f"the live indicator says {said!r}")
    return int(m.group(1)) * 60 + int(m.group(2))


def live_rewind(w):
    """Over a long window, the live rewound by keys (Left, J) and brought back by End; then by the
    screen reader: the seek bar's value and range read, its Decrease action, "Retour au direct" pressed."""
    def bar():
        """The seek bar's range and value (minimum, value, maximum), once it shows."""
        v = w.shown("Position dans le direct", "slider").queryValue()
        return v.minimumValue, v.currentValue, v.maximumValue

    w.steer("/_dev/live", {"window": 900})
    try:
        w.keys("ctrl+1")
        w.control("Pause")
        w.until(bar, "the live seek bar", 40)
        w.until(lambda: live_delay(w) is None, "'En direct'")
        w.keys("Left")
        back = w.until(lambda: live_delay(w), "the delay after Left")
        w.keys("j")
        w.until(lambda: live_delay(w) > back, "a longer delay after J")
        w.keys("End")
        w.until(lambda: live_delay(w) is None, "'En direct' after End")
        # Back at the edge, the stream starts again: the bar shows once it holds a few segments.
        low, at, high = w.until(bar, "the live seek bar again", 40)
        if not low < at <= high or high - at > 8:
            raise Fault(f"at the edge, the seek bar reads {at:.1f} in {low:.1f}–{high:.1f}")
        w.act(w.shown("Position dans le direct", "slider"), "Decrease")
        w.until(lambda: live_delay(w) >= 8, "the delay after the seek bar's Decrease")
        low, at, high = bar()
        if high - at < 8:
            raise Fault(f"sought back, the seek bar reads {at:.1f} in {low:.1f}–{high:.1f}")
        w.press("Retour au direct")
        w.until(lambda: live_delay(w) is None, "'En direct' after its press")
    finally:
        w.steer("/_dev/live", {"window": 6})


def full_screen_window():
    """The X window id, _NET_WM_STATE and geometry (x, y, width, height) of the full-screen window."""
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Plein écran$"], capture_output=True,
                         text=True).stdout.split()
    if not wid:
        return None
    state = subprocess.run(["xprop", "-id", wid[0], "_NET_WM_STATE"], capture_output=True, text=True).stdout
    info = subprocess.run(["xwininfo", "-id", wid[0]], capture_output=True, text=True).stdout
    box = tuple(int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    return wid[0], state, box


SCREEN = (0, 0, 1400, 900)


def full_screen_by_window_manager(w):
    """F asks the window manager for full screen; at rest the bar and the pointer go, a move brings them back."""
    w.keys("ctrl+1")
    w.control("Pause")
    w.keys("f")
    w.control("Quitter le plein écran")
    w.until(lambda: (win := full_screen_window()) and "_NET_WM_STATE_FULLSCREEN" in win[1] and win[2] == SCREEN,
            "_NET_WM_STATE_FULLSCREEN over the whole screen")
    w.gone("Quitter le plein écran")
    subprocess.run(["xdotool", "mousemove", "700", "400", "mousemove", "720", "420"], check=True)
    w.control("Quitter le plein écran")
    w.gone("Quitter le plein écran")
    w.keys("m")
    w.control("Quitter le plein écran")
    w.keys("m", "Escape")
    w.control("Plein écran")
    w.until(lambda: full_screen_window() is None, "the full-screen window leaving")


def chat_beside_full_screen_and_theatre(w):
    """In full screen the chat docks at the side: C hides it, and C again brings it back with the
    keyboard in its field, where Return sends. Theatre mode (T) hides the sidebar, T again brings it back."""
    w.keys("ctrl+1")
    w.control("Pause")
    w.keys("f")
    w.until(lambda: (win := full_screen_window()) and "_NET_WM_STATE_FULLSCREEN" in win[1], "full screen")
    w.control("Masquer le chat")
    w.keys("c")
    w.gone("Masquer le chat")
    w.keys("c")
    w.control("Masquer le chat")
    w.until(lambda: (w.focused() or w.app).name == "Écris un message…", "the keyboard in the docked chat's field")
    w.type("Vu du plein écran")
    w.keys("Return")
    w.containing(": Vu du plein écran", "list item")
    w.value("Écris un message…", "", whole=True)
    w.keys("Escape")
    w.control("Plein écran")
    w.until(lambda: full_screen_window() is None, "the full-screen window leaving")
    # Off the message field, where T is a letter.
    w.tab_to("Mode théâtre")
    w.keys("t")
    w.gone("Mon compte")
    if not w.control("Mode théâtre").getState().contains(pyatspi.STATE_CHECKED):
        raise Fault("'Mode théâtre' does not say it is on")
    w.keys("t")
    w.control("Mon compte")


def full_screen_without_window_manager(w):
    """Where no window manager grants full screen, the window takes the screen's area itself."""
    openbox = next(p for p in w.procs if p.args == ["openbox"])
    os.killpg(openbox.pid, signal.SIGTERM)
    openbox.wait(10)
    w.keys("ctrl+1")
    w.press("Plein écran")
    w.until(lambda: (win := full_screen_window()) and win[2] == SCREEN, "the full-screen window over the screen")
    w.press("Quitter le plein écran")
    w.control("Plein écran")


def picture_in_picture_in_a_corner(w):
    """The small window opens in the screen's corner; the stage says where the video went and brings it back."""
    w.keys("ctrl+1")
    w.press("Incrustation")
    w.control("📺 La vidéo est en incrustation, dans le coin de l'écran.")

    def corner():
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Incrustation$"], capture_output=True,
                             text=True).stdout.split()
        if not wid:
            return False
        info = subprocess.run(["xwininfo", "-id", wid[0]], capture_output=True, text=True).stdout
        x, y, width, height = (int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                               for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        return x > SCREEN[2] // 2 and y > SCREEN[3] // 2 and x + width <= SCREEN[2] and y + height <= SCREEN[3]
    w.until(corner, "the picture-in-picture window in the screen's bottom right corner")
    w.press("↩️ Ramener la vidéo ici")
    w.gone("Revenir")
    w.control("Incrustation")


def chat(w):
    w.keys("ctrl+1")
    w.write("Écris un message…", "Bonsoir la Maison")
    mine = w.containing(": Bonsoir la Maison", "list item")
    w.value("Écris un message…", "", whole=True)
    # The quiz takes the answer; the poll shows where the votes stand once the member has voted.
    w.press("B. Léa")
    w.control("Bonne réponse !")
    w.press("Hugo")
    w.containing("✔ Hugo  ", "push button")
    # A row's press opens its menu, as its secondary click does: react, then take it back by its chip.
    w.press_node(mine)
    w.press("😀 Réagir")
    w.press("👍")
    chip = w.control("Réagir 👍 (1)")
    w.click_node(chip)
    w.gone("Réagir 👍 (1)")
    # Answer it: the reply bar names its author, and the answer quotes it.
    w.press_node(w.containing(": Bonsoir la Maison", "list item"))
    w.press("↪ Répondre")
    w.control("↪ Réponse à demo")
    w.write("Écris un message…", "Et bonne nuit")
    answer = w.containing(": Et bonne nuit", "list item")
    if "Bonsoir la Maison" not in (answer.description or ""):
        raise Fault(f"the answer quotes {answer.description!r}")
    w.gone("↪ Réponse à demo")
    # The member never scrolled the messages: they still end with the newest one.
    late = w.shown_where(lambda name: name.startswith("↓ "), "push button")
    if late:
        raise Fault(f"the messages stopped following the newest one: {late.name!r}")


def chat_rows_in_sight(w, chat_list):
    """The names of the chat's rows inside the list's box, top to bottom."""
    lx, ly, lw, lh = w.extents(chat_list)
    rows = []
    for n in w.nodes(chat_list):
        try:
            box = n.getRoleName() == "list item" and w.extents(n)
            if box and ly <= box[1] and box[1] + box[3] <= ly + lh:
                rows.append((box[1], n.name))
        except Exception:
            pass
    return [name for _, name in sorted(rows)]


def chat_read_back(w):
    """At 20 messages a second, six wheel notches up: the rows in sight stay the same rows."""
    w.keys("ctrl+1")
    chat_list = w.control("Messages du chat", "list")
    w.steer("/_dev/chat", {"rate": 20})
    try:
        # A full list first: the cap trims above what is read from then on.
        time.sleep(8)
        x, y, width, height = w.extents(chat_list)
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2)], check=True)
        for _ in range(6):
            subprocess.run(["xdotool", "click", "4"], check=True)
            time.sleep(0.1)
        w.until(lambda: w.shown_where(lambda name: name.startswith("↓ "), "push button"), "the '↓' button")
        before = chat_rows_in_sight(w, chat_list)
        # Five seconds of arrivals, a hundred messages.
        time.sleep(5)
        after = chat_rows_in_sight(w, chat_list)
        if not before or before != after:
            raise Fault(f"the rows read moved: {before[:3]} became {after[:3]}")
        late = w.shown_where(lambda name: name.startswith("↓ "), "push button")
        if int(re.search(r"\d+", late.name).group()) < 100:
            raise Fault(f"five seconds at 20 a second counted as {late.name!r}")
        # The button brings the newest back: the list follows them again.
        w.press_node(late)
        w.until(lambda: not w.shown_where(lambda name: name.startswith("↓ "), "push button"),
                "the newest messages")
    finally:
        w.steer("/_dev/chat", {"rate": 0.5})


def chat_reply_by_keyboard(w):
    """The list by Tab, a row's menu by its key, "↪ Répondre" by Down and Return, then the answer
    typed and sent with Return: the keyboard went to the message field."""
    w.keys("ctrl+1")
    w.tab_to("Messages du chat")
    w.keys("Menu")
    w.control("↪ Répondre", "menu item")
    w.keys("Down", "Return")
    bar = w.containing("↪ Réponse à ", "label").name
    w.until(lambda: (w.focused() or w.app).name == "Écris un message…", "the keyboard in the message field")
    w.type("Par le clavier")
    w.keys("Return")
    answer = w.containing(": Par le clavier", "list item")
    quoted = bar.removeprefix("↪ Réponse à ")
    if not (answer.description or "").startswith("↪ " + quoted + " : "):
        raise Fault(f"the answer to {quoted} quotes {answer.description!r}")
    w.value("Écris un message…", "", whole=True)
    w.gone(bar)


def chat_mention_and_ignore(w):
    """A bot names the member while they work in another window: the row says so, and the desktop
    tells it, whose notification brings the window back. At 20 messages a second, "🙈 Ignorer Tom"
    from one of Tom's rows, and none of his rows comes into sight again; the panel's "Ne plus ignorer" ends it."""
    w.keys("ctrl+1")
    chat_list = w.control("Messages du chat", "list")
    for nid, *_ in w.notifications_call("Shown"):
        w.close_notification(nid)
    other = window_elsewhere(w)
    try:
        w.steer("/_dev/chat", {"say": {"pseudo": "Lou", "message": "@DÉMO tu es là ?"}})
        w.containing("Lou, ", "list item")
        w.containing(": @DÉMO tu es là ?, te mentionne", "list item")
        nid = w.notification("💬 Lou te mentionne")
        body = next(b for i, _s, b, _a in w.notifications_call("Shown") if i == nid)
        if body != "@DÉMO tu es là ?":
            raise Fault(f"the mention's notification reads {body!r}")
        w.click_notification(nid)
        w.until(lambda: w.shown("Velmora", "frame").getState().contains(pyatspi.STATE_ACTIVE),
                "the window active again")
    finally:
        os.killpg(other.pid, signal.SIGTERM)
    w.steer("/_dev/chat", {"rate": 20})
    try:
        tom = w.containing("Tom, ", "list item")
        w.press_node(tom)
        w.press("🙈 Ignorer Tom")
        # Rows taken away wait in the list's pool: what is in sight counts, once the rows in sight
        # have all come after the choice.
        time.sleep(2)
        for _ in range(10):
            shown = [name for name in chat_rows_in_sight(w, chat_list) if name.startswith("Tom, ")]
            if shown:
                raise Fault(f"an ignored pseudo's row in sight: {shown[0]!r}")
            time.sleep(0.5)
    finally:
        w.steer("/_dev/chat", {"rate": 0.5})
    w.press("Réglages du chat")
    w.press("Ne plus ignorer Tom")
    w.gone("Ne plus ignorer Tom")
    w.press("Fermer")
    w.gone("Fermer")


def countdown_seconds(w):
    n = w.shown_where(lambda name: name.startswith("Accès gratuit dans "))
    return int(re.search(r"(\d+) s$", n.name).group(1)) if n else None


def position(w):
    return w.control("Position").queryValue().currentValue


def replay(w):
    # No pre-roll, and a free-access wait long enough to be seen counting down on a slow machine
    # (nine seconds on the walk's tenfold clock).
    w.steer("/_dev/replays", {"reset": True, "ads": None, "wait": 90})
    w.keys("ctrl+2")
    w.press_node(w.containing("Prime du ", "list item"))
    first = w.until(lambda: (left := countdown_seconds(w)) is not None and [left], "the free-access countdown")[0]
    w.until(lambda: (left := countdown_seconds(w)) is not None and left < first, "the countdown going down")
    w.control("Pause")
    # Far into the replay by its seek bar, then back to the list, which offers to resume.
    w.click_node(w.control("Position"), 0.7)
    w.until(lambda: position(w) > 90, "the replay past 1:30")
    # The screen reader's step back on the seek bar moves the picture.
    at = position(w)
    w.act(w.control("Position"), "Decrease")
    w.until(lambda: position(w) < at - 5, "the replay 10 s back by the seek bar's Decrease")
    w.act(w.control("Position"), "Increase")
    w.until(lambda: position(w) > at, "the replay 10 s on by the seek bar's Increase")
    w.press("‹ Replays")
    row = w.containing("Prime du ", "list item")
    w.control("▶ Reprendre")
    w.press_node(row)
    w.control("Pause")
    # The first position the player tells (0 until it has one).
    at = w.until(lambda: position(w), "the replay playing again")
    if at < 90:
        raise Fault(f"the replay began again at {at:.0f} s, not where it was left")
    w.press("‹ Replays")
    w.control("Replays")


def scheduled(w):
    return sum(1 for n in w.nodes() if (n.name or "").startswith("🕒 Programmé · "))


def recordings(w):
    w.keys("ctrl+3")
    places = w.containing("🎟️ Places restantes : ").name
    before = scheduled(w)
    w.press_node(w.containing("Enregistrer Live 24/24 · créneau ", "push button"))
    w.control("Créneau programmé.")
    w.until(lambda: scheduled(w) > before, "the booked slot among the member's recordings")
    w.until(lambda: w.shown_where(lambda name: name.startswith("🎟️ Places restantes : ") and name != places),
            "one place fewer")
    w.press_node(w.containing("▶ Regarder ", "push button"))
    w.control("‹ Enregistrements")
    w.control("Pause")
    w.press("‹ Enregistrements")
    w.control("📼 Enregistrements")


def booked_slot_shows_booked(w):
    """The slot booked a step before is no longer offered: it says it is booked."""
    w.keys("ctrl+3")
    w.containing("🕒 Déjà programmé Live 24/24 · créneau ", "push button")


def withdraw_with_undo(w):
    """"Retirer" offers "Annuler" for a few seconds; undone, the recording stays, else it goes."""
    w.keys("ctrl+3")
    first = w.containing("Retirer ", "push button").name[len("Retirer "):]
    w.press("Retirer " + first)
    w.press("Annuler le retrait de " + first)
    w.control("Retirer " + first)
    w.press("Retirer " + first)
    w.control("Enregistrement retiré.")
    w.gone("Annuler le retrait de " + first)


def messages(w):
    w.keys("ctrl+4")
    w.write("Écrire à un pseudo", "Max")
    w.control("🚫 Bloquer")
    w.write("Ton message…", "On regarde le prime ensemble ?")
    w.containing(" : On regarde le prime ensemble ?", "list item")
    w.value("Ton message…", "", whole=True)
    # Max answers a moment later: the open conversation shows it without leaving the page.
    answer = w.containing(" : Bien reçu : « On regarde le prime ensemble ? »", "list item")
    if not answer.name.startswith("Max, "):
        raise Fault(f"the answer reads {answer.name!r}")
    # Everything is read: the sidebar says so while the page is shown.
    w.until(lambda: w.shown_where(lambda name: name == "Messages", "list item"), "'Messages' without a count")


def friends(w):
    w.keys("ctrl+4")
    w.press("👥 Mes amis")
    w.control("Demandes reçues")
    w.press("Accepter la demande de Lou")
    w.control("Lou fait maintenant partie de tes amis.")
    w.gone("Demandes reçues")
    w.gone("Accepter la demande de Lou")


# Each single-line field with one obvious action: how to reach it, what to type, what Enter brings,
# and whether the field is emptied once its text is sent.
ENTER_FIELDS = [
    ("👥 Mes amis", "Ajouter un ami (pseudo)", "NinaLou", "Demande envoyée à NinaLou.", True),
    (None, "Écrire à un pseudo", "Max", "🚫 Bloquer", False),
]


def enter_in_single_line_fields(w):
    for button, field, text, answer, emptied in ENTER_FIELDS:
        w.keys("ctrl+4")
        if button:
            w.press(button)
        w.write(field, text)
        w.control(answer)
        if emptied:
            w.value(field, "", whole=True)


def unique_button_names(w):
    """On each page, and the friends' panel, no two buttons shown share a name a screen reader says."""
    def check(where):
        names = [n.name for n in w.nodes() if n.getRoleName() == "push button" and n.name
                 and n.getState().contains(pyatspi.STATE_SHOWING) and w.extents(n)]
        twice = sorted({name for name in names if names.count(name) > 1})
        if twice:
            raise Fault(f"{where}: buttons sharing a name: {twice}")
    for digit, mark in PAGES:
        w.keys("ctrl+" + digit)
        w.control(mark)
        check("page " + digit)
    w.keys("ctrl+4")
    w.press("👥 Mes amis")
    w.control("Mes amis")
    check("the friends' panel")


def checked_chips_and_slider_ranges(w):
    """The chosen programme, antenna, room, month say they are chosen; the sliders tell their range."""
    def chosen(where, least):
        checked = [n.name for n in w.nodes() if n.getRoleName() in ("push button", "toggle button", "check box")
                   and n.getState().contains(pyatspi.STATE_SHOWING) and n.getState().contains(pyatspi.STATE_CHECKED)]
        if len(checked) < least:
            raise Fault(f"{where}: checked: {checked}")
    w.keys("ctrl+1")
    w.control("Pause")
    # The programme, the antenna and the chat's room.
    w.until(lambda: chosen("the live page", 3) is None, "the live page's chosen chips")
    volume = w.control("Volume", "slider").queryValue()
    if (volume.minimumValue, volume.maximumValue) != (0, 100):
        raise Fault(f"the volume reads {volume.minimumValue} to {volume.maximumValue}")
    w.keys("ctrl+2")
    w.control("Replays")
    w.until(lambda: chosen("the replays page", 2) is None, "the replays page's chosen chips")


def block_max(w):
    """Blocked, the conversation says so and leads to the member space, where unblocking is done."""
    w.keys("ctrl+4")
    w.write("Écrire à un pseudo", "Max")
    w.press("🚫 Bloquer")
    w.control("Max est bloqué.")
    w.control("🚫 Bloqué")
    w.gone("🚫 Bloquer")
    w.press("👤 Mon espace membre")
    w.press("Fermer")
    w.gone("Fermer")


def notifications(w):
    w.keys("ctrl+5")
    w.control("Notifications")
    w.press("✉️ Max t'a écrit.")
    w.control("👥 Mes amis")
    w.keys("ctrl+5")
    w.press_node(w.containing("Nouveau replay", "list item"))
    w.control("Replays")
    # The support's answer opens its ticket, not the list.
    w.keys("ctrl+5")
    w.press("🎫 Le support a répondu à ton ticket.")
    w.control("#1 📺 Le direct se coupe toutes les 5 minutes", "label")
    w.gone("Choisis un ticket")


def window_elsewhere(w):
    """The member works in another window, which has the keyboard: this one is not the active one."""
    other = w.spawn(["xmessage", "-name", "ailleurs", "-geometry", "+0+0", "Une autre fenêtre"], subprocess.DEVNULL)
    wid = w.until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "ailleurs"],
                                         capture_output=True, text=True).stdout.split(), "another window")[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], check=True)
    return other


def desktop_notifications_clicked(w):
    """What arrives while the window is elsewhere shows on the desktop; clicking it brings the window
    back with that conversation or that ticket open, and its counts are gone."""
    w.keys("ctrl+7")
    for nid, *_ in w.notifications_call("Shown"):
        w.close_notification(nid)
    other = window_elsewhere(w)
    w.steer("/_dev/arrive?what=message", {})
    w.click_notification(w.notification("Nouveau message de Max"))
    w.containing(" : Tu es là ? Le direct commence, viens voir !", "list item")
    w.until(lambda: w.shown_where(lambda name: name == "Messages", "list item"), "'Messages' without a count")
    w.until(lambda: w.shown("Max") and not w.shown_where(lambda name: name.startswith("Max  (")),
            "Max's conversation without a count")

    w.keys("ctrl+7")
    subprocess.run(["xdotool", "search", "--classname", "ailleurs", "windowactivate", "--sync"], check=True)
    w.steer("/_dev/arrive?what=ticket&id=1&status=answered", {})
    w.click_notification(w.notification("Réponse du support"))
    w.control("#1 📺 Le direct se coupe toutes les 5 minutes", "label")
    w.control("Ta réponse")
    w.gone("Choisis un ticket")
    w.until(lambda: w.shown_where(lambda name: name == "Tickets", "list item"), "'Tickets' without a count")
    os.killpg(other.pid, signal.SIGTERM)


STEPS = [
    ("sign in through the sheet by keyboard only", sign_in_by_keys),
    ("each page by Ctrl+1…7", pages_by_ctrl_digits),
    ("each page by Tab and Enter", pages_by_tab_and_enter),
    ("each page by its accessible action", pages_by_accessible_press),
    ("live: pause, mute, full screen, picture in picture and back", live_controls),
    ("live: rewound by keys and by screen reader, back to the edge", live_rewind),
    ("full screen granted by the window manager, bar and pointer hidden at rest", full_screen_by_window_manager),
    ("the chat beside full screen, theatre mode", chat_beside_full_screen_and_theatre),
    ("picture in picture in a corner, and back from the stage", picture_in_picture_in_a_corner),
    ("chat: send, quiz, poll, react, reply", chat),
    ("chat: read back at 20 messages a second", chat_read_back),
    ("chat: reply by keyboard only", chat_reply_by_keyboard),
    ("chat: a mention shows, an ignored pseudo never again at 20 a second", chat_mention_and_ignore),
    ("a replay: countdown, play, leave, resume", replay),
    ("recordings: book one, watch one", recordings),
    ("recordings: the booked slot shows booked", booked_slot_shows_booked),
    ("recordings: withdrawing one can be undone", withdraw_with_undo),
    ("messages: write to Max, his answer arrives", messages),
    ("names unique among the buttons shown", unique_button_names),
    ("chips say which is chosen, sliders their range", checked_chips_and_slider_ranges),
    ("friends: accept a request", friends),
    ("Enter sends in every single-line field", enter_in_single_line_fields),
    ("notifications lead to their pages", notifications),
    ("desktop notifications clicked: the conversation or the ticket, its counts gone", desktop_notifications_clicked),
    ("blocking Max: the conversation says where to unblock", block_max),
    ("sign out", sign_out),
    ("sign in again, by screen reader", sign_in_by_screen_reader),
    ("a ticket with a photo chosen in the chooser", ticket_with_photo),
    ("the ticket's photo opens in the window, Escape closes it", ticket_photo),
    ("the live page at the smallest size", live_at_smallest_size),
    ("full screen with no window manager", full_screen_without_window_manager),
]


def main():
    # The member's pictures folder holds a photo, where the file chooser opens; the window starts in
    # another folder, as from a menu.
    home = tempfile.mkdtemp(prefix="velmora-home-")
    w = Desktop(BIN, SERVICE, {"VELMORA_TIME_SCALE": "10", "HOME": home})
    w.cwd = w.tmp
    os.makedirs(os.path.join(home, "Pictures"))
    write_png(os.path.join(home, "Pictures", PHOTO))
    started = time.time()
    what = "start the window"
    try:
        w.start_service()
        # The demo's five free minutes of live last half a minute on the walk's tenfold clock.
        w.steer("/_dev/live", {"free_seconds": 3600})
        w.start_display()
        w.open_window()
        for what, step in STEPS:
            t = time.time()
            step(w)
            w.all_named()
            w.check_log()
            print(f"ok   {what} ({time.time() - t:.1f} s)", flush=True)
    except Fault as fault:
        print(f"FAIL {what}: {fault}", flush=True)
        print("--- the window's log ---\n" + open(w.log_path, errors="replace").read()[-6000:], flush=True)
        return 1
    finally:
        w.stop()
        shutil.rmtree(home, ignore_errors=True)
    print(f"the walk took {time.time() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
