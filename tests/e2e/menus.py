#!/usr/bin/env python3
"""End-to-end tests of menus: a local page in "main" builds a menu bar, and a real click on an
item and a real key press of its accelerator reach the page as events; a popped-up menu shows
where the page asked; the remote application and the splash are refused every menu and tray
command, and nothing appears. The program is a test build (the menus probe) with a local page
menus-probe.html, a splash that calls every menu and tray command, and a log line on standard
error for every command that runs.

    menus.py CASE --program MENUS_PROBE --out DIR ...
"""

import json
import os
import re
import subprocess
import threading

import harness
import pages
import xdisplay
from harness import MAIN_SIZE, check

BOOT_TIMEOUT_S = 20
MENU_COMMANDS = """new append prepend insert remove remove-at items get popup create-default
set-as-app-menu set-as-window-menu set-as-windows-menu set-as-help-menu text set-text is-enabled
set-enabled set-accelerator is-checked set-checked set-icon""".split()
TRAY_COMMANDS = """new get-by-id remove-by-id set-icon set-menu set-tooltip set-title set-visible
set-temp-dir-path set-icon-as-template set-menu-icon-as-template
set-show-menu-on-left-click""".split()
EVERY_COMMAND = ([f"menu.{c}" for c in MENU_COMMANDS] + [f"tray.{c}" for c in TRAY_COMMANDS] +
                 ["webview.internal-toggle-devtools"])

REMOTE_CALLS = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>{report}
var ipc = window.__CORVEL_IPC__;
var commands = {commands};
Promise.all(commands.map(function (command) {{
  return ipc.invoke(command, {{kind: 'menu', rid: 1, id: 'x', items: []}}).then(
    function () {{ return command + ' ran'; }},
    function (e) {{ return e.kind === 'refused' ? '' : command + ' ' + e.message; }});
}})).then(function (r) {{
  report('remote', {{calls: commands.length, unrefused: r.filter(Boolean).join(',')}});
}});
</script></head><body>remote</body></html>
"""


def x(display, *cmd):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(list(cmd), env=env, capture_output=True, text=True).stdout


def shown_windows(display):
    """Every viewable child of the root window, menus included: (id, x, y, width, height)."""
    found = []
    for line in x(display, "xwininfo", "-root", "-children").splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$",
                     line)
        if not m:
            continue
        info = x(display, "xwininfo", "-id", m.group(1))
        if "IsViewable" in info:
            found.append((int(m.group(1), 16), int(m.group(6)), int(m.group(7)),
                          int(m.group(2)), int(m.group(3))))
    return found


def window_by_id(display, wid):
    return next((w for w in shown_windows(display) if w[0] == wid), None)


def wait_for_menu(world, known, timeout=10):
    """A window that was not there before: a menu GTK has popped up."""
    new, _ = xdisplay.wait_for(
        lambda: [w for w in shown_windows(world.display) if w[0] not in known], timeout)
    check(new, "no menu appeared")
    return new[0]


def wait_report(world, where, timeout=BOOT_TIMEOUT_S):
    seen = world.log.wait_for(lambda r: r.route == "/report" and r.query.get("where") == where,
                              timeout)
    check(seen, f"no report from {where} within {timeout} s")
    return seen.query


def commands_that_ran(world):
    with open(f"{world.dir}/program.stderr") as f:
        return [line.split(" ", 2)[2].strip() for line in f if line.startswith("command ran: ")]


def open_probe_with(world, case, env=None):
    local = world.settings.local_origin
    world.serve(pages.routes_for(world.settings.app_host, {
        "/": pages.index(pages.navigate_script(f"{local}/menus-probe.html?case={case}"))}))
    world.launch(env=env)


def open_probe(world, case):
    open_probe_with(world, case)
    main, _ = world.wait_for_window(MAIN_SIZE, BOOT_TIMEOUT_S)
    check(main, "main was not shown")
    return main


def click_at(display, x_pos, y_pos):
    x(display, "xdotool", "mousemove", "--sync", str(x_pos), str(y_pos), "click", "1")


def menu_bar_click_and_accelerator(world):
    """The bar comes above the web view (the window grows by it, the inner size stays the web
    view's); a click on File > Save and then Ctrl+S each send the page Save's event; when the
    page leaves, the bar goes."""
    open_probe_with(world, "bar")
    # The bar may come before main is revealed: main shows with it, taller by its height.
    main, _ = xdisplay.wait_for(lambda: next(
        (w for w in world.mapped() if w.width == MAIN_SIZE[0] and w.height > MAIN_SIZE[1]),
        None), BOOT_TIMEOUT_S)
    check(main, "main was not shown with a menu bar")
    left, top, width, height = main.x, main.y, main.width, main.height
    bar = height - MAIN_SIZE[1]
    check(width == MAIN_SIZE[0] and 10 < bar < 60, f"main is {width} x {height} with the bar")
    world.screenshot("menu-bar")
    known = {w[0] for w in shown_windows(world.display)}
    click_at(world.display, left + 20, top + bar // 2)
    _, mx, my, mw, mh = wait_for_menu(world, known)
    world.screenshot("file-menu")
    check(mw > 20 and mh > 20, f"the File menu is {mw} x {mh}")
    click_at(world.display, mx + 30, my + 16)
    closed, _ = xdisplay.wait_for(
        lambda: all(w[0] in known for w in shown_windows(world.display)), 10)
    check(closed, "the File menu stayed open after the click")
    x(world.display, "xdotool", "windowfocus", "--sync", str(main.id))
    x(world.display, "xdotool", "key", "--clearmodifiers", "ctrl+s")
    seen = wait_report(world, "bar")
    check(json.loads(seen["heard"]) == ["save", "save"], f"the page heard {seen['heard']}")
    inner = json.loads(seen["inner"][3:])
    css_width, css_height, ratio = json.loads(seen["css"])
    check(inner == {"width": css_width * ratio, "height": css_height * ratio}
          and inner["height"] == MAIN_SIZE[1], f"inner size {seen['inner']}, page {seen['css']}")
    expected = {
        "devtools": "failed:developer tools are off in this build",
        "activity": "not-on-this-platform:command window.activity-name is not supported on this "
                    "platform",
        "help": "not-on-this-platform:command menu.set-as-help-menu is not supported on this "
                "platform",
        "unknown": "bad-arguments:no menu or menu item 999999",
    }
    for key, value in expected.items():
        check(seen[key] == value, f"{key}: {seen[key]!r}, expected {value!r}")
    gone, _ = xdisplay.wait_for(lambda: (w := window_by_id(world.display, main.id)) and
                                w[4] == MAIN_SIZE[1], 10)
    check(gone, "the bar stayed after its page was replaced")


def popup_at_position(world):
    """A menu popped up at (200, 150) of the web view shows there, with its items drawn; a click
    on its first item reaches the page."""
    main = open_probe(world, "popup")
    known = {main.id}
    _, mx, my, mw, mh = wait_for_menu(world, known, BOOT_TIMEOUT_S)
    check(abs(mx - (main.x + 200)) <= 8 and abs(my - (main.y + 150)) <= 8,
          f"the menu is at {mx},{my}; main's page starts at {main.x},{main.y}")
    shot = world.screenshot("popup")
    dark = sum(1 for yy in range(my, my + mh) for xx in range(mx, mx + mw)
               if max(shot.pixel(xx, yy)) < 110)
    check(dark > 30, f"the menu shows no text ({dark} dark pixels)")
    click_at(world.display, mx + 30, my + 16)
    seen = wait_report(world, "popup")
    check(json.loads(seen["heard"]) == ["one"], f"the page heard {seen['heard']}")


def remote_and_splash_refused(world):
    """Every menu and tray command and the developer-tools toggle are refused to the remote
    application in main and to the local splash; none runs, and no menu, bar or icon shows.
    The remote page is held until the splash has reported, so that the boot cannot close the
    splash first."""
    reported = threading.Event()

    def hold(request):
        if request.route == "/report" and request.query.get("where") == "splash":
            reported.set()
        elif request.host == world.settings.app_host and request.path == "/":
            reported.wait(60)

    world.serve(pages.routes_for(world.settings.app_host, {
        "/": REMOTE_CALLS.format(report=pages.REPORT, commands=json.dumps(EVERY_COMMAND))}), hold)
    world.launch()
    remote = wait_report(world, "remote")
    check(remote["calls"] == str(len(EVERY_COMMAND)) and remote.get("unrefused", "") == "",
          f"remote: {remote}")
    splash = wait_report(world, "splash")
    check(splash["calls"] == "34" and splash.get("unrefused", "") == "", f"splash: {splash}")
    # The reveal comes after both pages have called: whatever they could have shown is there.
    main, _ = world.wait_for_window(MAIN_SIZE, BOOT_TIMEOUT_S)
    check(main, "main was not revealed at its own size (did a menu bar come?)")
    xdisplay.wait_for(lambda: len(shown_windows(world.display)) == 1, 10)
    shown = shown_windows(world.display)
    check([w[0] for w in shown] == [main.id], f"windows shown: {shown}")
    check(commands_that_ran(world) == [], f"commands ran: {commands_that_ran(world)}")


CASES = {
    "menu_bar_click_and_accelerator": menu_bar_click_and_accelerator,
    "popup_at_position": popup_at_position,
    "remote_and_splash_refused": remote_and_splash_refused,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
