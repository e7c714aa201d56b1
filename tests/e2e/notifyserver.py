#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop's notification server on the session bus, for the walk: org.freedesktop.Notifications
as a desktop offers it (Notify, CloseNotification, GetCapabilities with "actions",
GetServerInformation), and beside it, for whoever drives the desktop, fr.velmora.Walk.Notifications:
Shown() lists the notifications on screen (id, summary, body, actions), Invoke(id) clicks one, as a
member would, and the server says ActionInvoked "default", then NotificationClosed (dismissed).

notifyserver.py: runs until terminated; prints "ready" once it owns its name.
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
WALK = "fr.velmora.Walk.Notifications"
XML = f"""
<node>
  <interface name="{NAME}">
    <method name="Notify">
      <arg direction="in" type="s" name="app_name"/>
      <arg direction="in" type="u" name="replaces_id"/>
      <arg direction="in" type="s" name="app_icon"/>
      <arg direction="in" type="s" name="summary"/>
      <arg direction="in" type="s" name="body"/>
      <arg direction="in" type="as" name="actions"/>
      <arg direction="in" type="a{{sv}}" name="hints"/>
      <arg direction="in" type="i" name="expire_timeout"/>
      <arg direction="out" type="u" name="id"/>
    </method>
    <method name="CloseNotification">
      <arg direction="in" type="u" name="id"/>
    </method>
    <method name="GetCapabilities">
      <arg direction="out" type="as" name="capabilities"/>
    </method>
    <method name="GetServerInformation">
      <arg direction="out" type="s" name="name"/>
      <arg direction="out" type="s" name="vendor"/>
      <arg direction="out" type="s" name="version"/>
      <arg direction="out" type="s" name="spec_version"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
  <interface name="{WALK}">
    <method name="Shown">
      <arg direction="out" type="a(ussas)" name="notifications"/>
    </method>
    <method name="Invoke">
      <arg direction="in" type="u" name="id"/>
      <arg direction="out" type="b" name="invoked"/>
    </method>
  </interface>
</node>
"""
EXPIRED, DISMISSED, CLOSED = 1, 2, 3
KEPT = 100  # on screen at most, as a desktop keeps a few: the oldest expires


class Server:
    def __init__(self, bus):
        self.bus = bus
        self.shown = {}  # id -> (summary, body, actions), in the order they came
        self.next_id = 1

    def signal(self, name, args):
        self.bus.emit_signal(None, PATH, NAME, name, args)

    def close(self, nid, reason):
        if self.shown.pop(nid, None) is not None:
            self.signal("NotificationClosed", GLib.Variant("(uu)", (nid, reason)))

    def call(self, conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            _app, replaces, _icon, summary, body, actions, _hints, _timeout = args
            nid = replaces if replaces in self.shown else self.next_id
            if nid == self.next_id:
                self.next_id += 1
            self.shown.pop(nid, None)  # a replaced one comes last, as on screen
            self.shown[nid] = (summary, body, actions)
            invocation.return_value(GLib.Variant("(u)", (nid,)))
            if len(self.shown) > KEPT:
                self.close(next(iter(self.shown)), EXPIRED)
        elif method == "CloseNotification":
            self.close(args[0], CLOSED)
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("walk", "Velmora", "1.0", "1.2")))
        elif method == "Shown":
            listed = [(nid, s, b, a) for nid, (s, b, a) in self.shown.items()]
            invocation.return_value(GLib.Variant("(a(ussas))", (listed,)))
        elif method == "Invoke":
            nid = args[0]
            known = nid in self.shown and "default" in self.shown[nid][2][::2]
            if known:
                self.signal("ActionInvoked", GLib.Variant("(us)", (nid, "default")))
                self.close(nid, DISMISSED)
            invocation.return_value(GLib.Variant("(b)", (known,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    server = Server(bus)
    for interface in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
        bus.register_object(PATH, interface, server.call, None, None)
    loop = GLib.MainLoop()
    owner = []

    def owned(*_):
        owner.append(True)
        print("ready", flush=True)

    def lost(*_):
        if not owner:  # not the bus ending with the session
            print(f"cannot own {NAME}", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, owned, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)  # SIGTERM
    loop.run()


if __name__ == "__main__":
    main()
