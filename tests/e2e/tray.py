#!/usr/bin/env python3
"""End-to-end tests of the tray on a private session bus (dbus-daemon --session) with a
StatusNotifierWatcher of the test's own (tray_watcher.py): the local page in "main" makes a
tray icon; the test reads its properties and its menu (com.canonical.dbusmenu GetLayout) over
D-Bus, clicks the menu's item over D-Bus and sees the page's event; when the page leaves, the
item leaves the bus. Without a host, making an icon fails plainly and nothing shows.

    tray.py CASE --program MENUS_PROBE --out DIR ...
"""

import json
import os
import re
import subprocess
import time

import harness
import menus
import xdisplay
from harness import MAIN_SIZE, check

DEBIAN_PYTHON = "/usr/bin/python3"  # where python3-dbus and python3-gi live
ITEM_IFACE = "org.kde.StatusNotifierItem"


def start_bus(world, host=True):
    """A private session bus and the watcher on it; returns the bus address."""
    socket = f"{world.dir}/session-bus"
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                            f"--address=unix:path={socket}"], stdout=subprocess.PIPE, text=True,
                           start_new_session=True)
    world.processes.append(bus)
    address = bus.stdout.readline().strip()
    check(address.startswith("unix:"), f"dbus-daemon gave no address: {address!r}")
    log = f"{world.dir}/watcher.log"
    watcher = subprocess.Popen(
        [DEBIAN_PYTHON, os.path.join(os.path.dirname(__file__), "tray_watcher.py"), log] +
        ([] if host else ["--no-host"]), env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address),
        start_new_session=True)
    world.processes.append(watcher)
    ready, _ = xdisplay.wait_for(lambda: os.path.exists(log) and "ready" in open(log).read(), 10)
    check(ready, "the watcher did not start")
    world.bus_address = address
    world.watcher_log = log
    return address


def gdbus(world, *args):
    out = subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True,
                         env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=world.bus_address),
                         timeout=10)
    return out.returncode, out.stdout.strip() + out.stderr.strip()


def registered(world):
    with open(world.watcher_log) as f:
        return [json.loads(line) for line in f if '"item"' in line]


def item_property(world, sender, path, name):
    code, out = gdbus(world, "--dest", sender, "--object-path", path, "--method",
                      "org.freedesktop.DBus.Properties.Get", ITEM_IFACE, name)
    check(code == 0, f"reading {name}: {out}")
    return out


def launch_tray_probe(world):
    menus.open_probe_with(world, "tray", env={"DBUS_SESSION_BUS_ADDRESS": world.bus_address})


def tray_icon_over_dbus(world):
    """The icon registers with the watcher with its title, its PNG icon in its folder and a
    menu whose item a D-Bus click sends to the page; after the page leaves, the item is gone."""
    start_bus(world)
    launch_tray_probe(world)
    found, _ = xdisplay.wait_for(lambda: registered(world), menus.BOOT_TIMEOUT_S)
    check(found, "no tray item registered with the watcher")
    sender, path = found[0]["sender"], found[0]["item"]
    if not path.startswith("/"):
        path = "/StatusNotifierItem"
    check("'Probe'" in item_property(world, sender, path, "Title"), "the title is not Probe")
    icon_name = re.search(r"'([^']*)'", item_property(world, sender, path, "IconName")).group(1)
    folder = re.search(r"'([^']*)'", item_property(world, sender, path, "IconThemePath")).group(1)
    png = os.path.join(folder, icon_name + ".png")
    check(os.path.isfile(png), f"no icon file {png}")
    with open(png, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[16:24] == bytes([0, 0, 0, 2, 0, 0, 0, 2]),
          f"{png} is not a 2 x 2 PNG")
    menu_path = re.search(r"objectpath '([^']*)'", item_property(world, sender, path, "Menu"))
    check(menu_path, "the item names no menu")
    menu_path = menu_path.group(1)
    code, layout = gdbus(world, "--dest", sender, "--object-path", menu_path, "--method",
                         "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]")
    check(code == 0, f"GetLayout: {layout}")
    show = re.search(r"\((\d+), \{[^}]*'label': <'Show'>", layout)
    check(show, f"no item Show in the layout: {layout}")
    code, out = gdbus(world, "--dest", sender, "--object-path", menu_path, "--method",
                      "com.canonical.dbusmenu.Event", show.group(1), "clicked", "<0>", "0")
    check(code == 0, f"the click over D-Bus: {out}")
    seen = menus.wait_report(world, "tray")
    check(json.loads(seen["heard"]) == ["show"], f"the page heard {seen['heard']}")
    gone, _ = xdisplay.wait_for(lambda: gdbus(world, "--dest", sender, "--object-path", path,
                                              "--method", "org.freedesktop.DBus.Properties.Get",
                                              ITEM_IFACE, "Title")[0] != 0, 10)
    check(gone, "the tray item stayed on the bus after its page was replaced")


def no_host_no_icon(world):
    """A bus whose watcher has no host: the page's tray.new fails plainly, nothing registers,
    and no window shows but main."""
    start_bus(world, host=False)
    launch_tray_probe(world)
    seen = menus.wait_report(world, "tray")
    check(seen["made"] == "failed:no StatusNotifier host on the session bus: tray icons cannot "
          "show", f"tray.new: {seen['made']}")
    check(registered(world) == [], f"items registered: {registered(world)}")
    main, _ = world.wait_for_window(MAIN_SIZE, menus.BOOT_TIMEOUT_S)
    shown = menus.shown_windows(world.display)
    check(main and [w[0] for w in shown] == [main.id], f"windows shown: {shown}")


CASES = {
    "tray_icon_over_dbus": tray_icon_over_dbus,
    "no_host_no_icon": no_host_no_icon,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
