#!/usr/bin/env python3
"""A StatusNotifierWatcher of the test's own on a private session bus, with a host that says it
is there (or, with --no-host, none). Every item that registers is written to the log file as one
JSON line: {"item": <the path or name it gave>, "sender": <its connection>}.

    tray_watcher.py LOG [--no-host]
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.kde.StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    def __init__(self, bus, log, host):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.log = log
        self.host = host
        self.items = []

    @dbus.service.method(NAME, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, item, sender=None):
        self.items.append(f"{sender}{item}" if item.startswith("/") else item)
        with open(self.log, "a") as f:
            f.write(json.dumps({"item": item, "sender": sender}) + "\n")
        self.StatusNotifierItemRegistered(self.items[-1])

    @dbus.service.method(NAME, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
                "ProtocolVersion": dbus.Int32(0)}


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = sys.argv[1]
    watcher = Watcher(bus, log, host="--no-host" not in sys.argv)
    name = dbus.service.BusName(NAME, bus)
    with open(log, "a") as f:
        f.write(json.dumps({"ready": True}) + "\n")
    GLib.MainLoop().run()
    del watcher, name


if __name__ == "__main__":
    main()
