#!/usr/bin/env python3
"""End-to-end tests of window placement: the real program under a real window manager
(openbox) reopens "main" where it was left, and no way of ending the program loses the file.

    placement.py CASE --program PATH --out DIR --remote-app-url URL ...

Most cases run on Xvfb with openbox. Two monitors need Xorg with the dummy video driver,
whose outputs xrandr can add and remove."""

import json
import os
import random
import re
import signal
import subprocess
import time

import harness
import pages
import sandbox
import xdisplay
from harness import MAIN_SIZE, SPLASH_SIZE, check

BOOT_TIMEOUT_S = 25
MIN_SIZE = (1100, 700)
STATE_FILE = "ai.bremholt.desktop/.window-state.json"

XORG_CONF = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 2160
  EndSubSection
EndSection
"""


# ---- the display, the window manager and the program's windows ----

def x(world, *cmd):
    env = dict(os.environ, DISPLAY=world.display)
    return subprocess.run(list(cmd), env=env, capture_output=True, text=True).stdout


def start_openbox(world):
    log = open(f"{world.dir}/openbox.log", "w")
    proc = subprocess.Popen(["openbox", "--sm-disable"], env=dict(world.environment()),
                            stdout=log, stderr=log, start_new_session=True)
    world.processes.append(proc)
    ready, _ = xdisplay.wait_for(
        lambda: "window id" in x(world, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), 10)
    check(ready, "openbox did not start")


def start_xorg_dummy(world):
    """Xorg with the dummy driver: a display whose monitors xrandr can add and remove."""
    conf = f"{world.dir}/xorg.conf"
    with open(conf, "w") as f:
        f.write(XORG_CONF)
    read_end, write_end = os.pipe()
    log = open(f"{world.dir}/xorg.out", "w")
    proc = subprocess.Popen(
        ["Xorg", "-displayfd", str(write_end), "-config", conf, "-logfile",
         f"{world.dir}/xorg.log", "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    world.processes.append(proc)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().decode().strip()
    check(number, "Xorg with the dummy driver did not start")
    world.display = ":" + number


def set_monitors(world, second):
    """DUMMY0 1920x1080 at 0,0; with second, DUMMY1 1280x1024 right of it."""
    x(world, "xrandr", "--addmode", "DUMMY1", "1280x1024")
    cmd = ["xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0"]
    cmd += ["--output", "DUMMY1"] + (["--mode", "1280x1024", "--pos", "1920x0"] if second
                                     else ["--off"])
    x(world, *cmd)
    want = 2 if second else 1
    done, _ = xdisplay.wait_for(
        lambda: f"Monitors: {want}" in x(world, "xrandr", "--listmonitors"), 5)
    check(done, f"xrandr did not give {want} monitors: {x(world, 'xrandr', '--listmonitors')}")


def set_big_monitor(world):
    """One 3840x2160 monitor: room for main at scale 2 (its minimum is 2200x1400 pixels)."""
    x(world, "xrandr", "--newmode", "3840x2160", "712.75", "3840", "4160", "4576", "5312",
      "2160", "2163", "2168", "2237", "-hsync", "+vsync")
    x(world, "xrandr", "--addmode", "DUMMY0", "3840x2160")
    x(world, "xrandr", "--output", "DUMMY0", "--mode", "3840x2160", "--pos", "0x0")
    done, _ = xdisplay.wait_for(
        lambda: "3840/" in x(world, "xrandr", "--listmonitors"), 5)
    check(done, f"no 3840x2160 monitor: {x(world, 'xrandr', '--listmonitors')}")


def frame_extents(world, window):
    text = x(world, "xprop", "-id", str(window.id), "_NET_FRAME_EXTENTS")
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=")[-1])] if "=" in text else []
    return numbers if len(numbers) == 4 else [0, 0, 0, 0]


def outer(world, window):
    """The frame's top-left corner: the client's minus the frame's left and top extents."""
    left, _, top, _ = frame_extents(world, window)
    return (window.x - left, window.y - top)


def maximized(world, window):
    state = x(world, "xprop", "-id", str(window.id), "_NET_WM_STATE")
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def find_main(world):
    """The mapped window that is not the splash (at the scale the program runs with)."""
    scale = getattr(world, "scale", 1)
    splash = (SPLASH_SIZE[0] * scale, SPLASH_SIZE[1] * scale)
    return next((w for w in world.mapped() if w.size != splash), None)


def wait_for_main(world, timeout=BOOT_TIMEOUT_S):
    main, _ = xdisplay.wait_for(lambda: find_main(world), timeout)
    check(main, f"main was not shown within {timeout} s")
    # The splash closes once main is shown; wait for it, so main is the only window left.
    xdisplay.wait_for(lambda: len(world.mapped()) == 1, 5)
    return main


def settle(world, predicate, timeout=5):
    """Polls the main window until predicate(main) holds; returns main as last seen."""
    seen = []

    def look():
        main = find_main(world)
        seen[:] = [main]
        return main if main and predicate(main) else None

    main, _ = xdisplay.wait_for(look, timeout)
    check(main or seen[0], f"main is gone; windows: {xdisplay.windows(world.display)}")
    return main or seen[0]


def close_main(world, proc, main):
    """The user closes main through the window manager (Alt+F4 sends WM_DELETE_WINDOW).

    On a loaded machine the window manager can miss a key press sent right after the window
    is activated, so the press is repeated while the program is still running."""
    for _ in range(3):
        x(world, "xdotool", "windowactivate", "--sync", str(main.id))
        x(world, "xdotool", "key", "--clearmodifiers", "alt+F4")
        try:
            status = proc.wait(timeout=10)
            break
        except subprocess.TimeoutExpired:
            continue
    else:
        raise harness.Failure("the program did not end after main was closed")
    check(status == 0, f"the program ended with status {status}")


def double_click_title(world, main):
    left, _, top, _ = frame_extents(world, main)
    fx, fy = outer(world, main)
    x(world, "xdotool", "mousemove", str(fx + left + main.width // 2), str(fy + top // 2),
      "click", "--repeat", "2", "--delay", "80", "1")


# ---- the program and its file ----

def state_path(world):
    return os.path.join(world.dirs["XDG_CONFIG_HOME"], STATE_FILE)


def read_table(world):
    with open(state_path(world), "rb") as f:
        text = f.read().decode("utf-8")
    return json.loads(text)


def write_file(world, text):
    path = state_path(world)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def record(width, height, x_, y_, prev=(0, 0), is_maximized=False):
    return {"width": width, "height": height, "x": x_, "y": y_, "prev_x": prev[0],
            "prev_y": prev[1], "maximized": is_maximized, "visible": True, "decorated": True,
            "fullscreen": False}


def serve(world):
    world.serve(pages.routes_for(world.settings.app_host, {"/": pages.index("")}))


def run(world, tag, env=None):
    proc, _ = world.launch(tag=tag, env=env)
    return proc


def run_and_move(world, tag, to):
    """Starts the program and moves main, once shown, to the client position `to`."""
    proc = run(world, tag)
    main = wait_for_main(world)
    x(world, "xdotool", "windowmove", str(main.id), str(to[0]), str(to[1]))
    moved = lambda m: abs(m.x - to[0]) < 50 and abs(m.y - to[1]) < 50
    main = settle(world, moved)
    check(moved(main), f"main was not moved to {to}: it is at {main.x},{main.y}")
    return proc, main


def is_centred(main, screen=xdisplay.SCREEN_SIZE):
    return (abs(main.x - (screen[0] - main.width) // 2) <= 2
            and abs(main.y - (screen[1] - main.height) // 2) <= 40)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def check_file_matches(world, main_outer, size, is_maximized=False, tolerance=0):
    """GTK speaks logical pixels: at scale 2 an odd physical position can be off by one."""
    saved = read_table(world)["main"]
    check(near((saved["x"], saved["y"]), main_outer, tolerance),
          f"saved position {saved['x']},{saved['y']}, frame was at {main_outer}")
    check((saved["width"], saved["height"]) == size,
          f"saved size {saved['width']}x{saved['height']}, window was {size}")
    check(saved["maximized"] == is_maximized, f"saved maximized {saved['maximized']}")
    return saved


# ---- the cases ----

def first_run_writes_the_centred_window(world):
    start_openbox(world)
    serve(world)
    proc = run(world, "first")
    main = wait_for_main(world)
    check(main.size == MAIN_SIZE, f"main is {main.size}")
    check(is_centred(main), f"main is not centred: {main.x},{main.y}")
    check(not os.path.exists(state_path(world)), "the file was written before the exit")
    where = outer(world, main)
    close_main(world, proc, main)
    table = read_table(world)
    check(list(table) == ["main"], f"labels in the file: {list(table)}")
    check_file_matches(world, where, MAIN_SIZE)
    with open(state_path(world), "rb") as f:
        check(not f.read().endswith(b"\n"), "the file ends with a line feed")


def reopens_where_it_was_left(world, env=None):
    scale = int((env or {}).get("GDK_SCALE", "1"))
    world.scale = scale
    slack = scale - 1
    size = (1150 * scale, 730 * scale)
    start_openbox(world)
    serve(world)
    proc = run(world, "first", env)
    main = wait_for_main(world)
    x(world, "xdotool", "windowsize", str(main.id), str(size[0]), str(size[1]))
    x(world, "xdotool", "windowmove", str(main.id), str(40 * scale), str(30 * scale))
    main = settle(world, lambda m: m.size == size and m.x < 200 * scale)
    check(main.size == size, f"main was not resized: {main.size}")
    where = outer(world, main)
    close_main(world, proc, main)
    check_file_matches(world, where, size, tolerance=slack)

    proc = run(world, "second", env)
    main = wait_for_main(world)
    main = settle(world, lambda m: near(outer(world, m), where, slack))
    check(main.size == size, f"main reopened at {main.size}, left at {size}")
    check(near(outer(world, main), where, slack),
          f"main reopened at {outer(world, main)}, left at {where}")
    close_main(world, proc, main)
    check_file_matches(world, where, size, tolerance=2 * slack)


def reopens_where_it_was_left_at_scale_2(world):
    # Physical pixels: what scale 2 saves, scale 1 shows at the same place and size.
    set_big_monitor(world)
    reopens_where_it_was_left(world, env={"GDK_SCALE": "2"})
    saved = read_table(world)["main"]
    world.scale = 1
    proc = run(world, "third", {"GDK_SCALE": "1"})
    main = wait_for_main(world)
    main = settle(world, lambda m: outer(world, m) == (saved["x"], saved["y"]))
    check(main.size == (saved["width"], saved["height"]),
          f"at scale 1 main is {main.size}, saved at scale 2 as {saved['width']}x{saved['height']}")
    check(outer(world, main) == (saved["x"], saved["y"]),
          f"at scale 1 main is at {outer(world, main)}, saved at {saved['x']},{saved['y']}")
    close_main(world, proc, main)


def maximized_comes_back_maximized(world):
    start_openbox(world)
    serve(world)
    proc, main = run_and_move(world, "first", (200, 150))
    normal = outer(world, main)
    double_click_title(world, main)
    main = settle(world, lambda m: maximized(world, m))
    check(maximized(world, main), "main was not maximized by a double click on its title")
    close_main(world, proc, main)
    saved = read_table(world)["main"]
    check(saved["maximized"], f"saved: {saved}")
    check((saved["prev_x"], saved["prev_y"]) == normal,
          f"saved previous position {saved['prev_x']},{saved['prev_y']}, normal was {normal}")

    proc = run(world, "second")
    main = wait_for_main(world)
    main = settle(world, lambda m: maximized(world, m))
    check(maximized(world, main), "main did not come back maximized")
    double_click_title(world, main)
    main = settle(world, lambda m: not maximized(world, m) and outer(world, m) == normal)
    check(not maximized(world, main), "main stayed maximized")
    check(outer(world, main) == normal, f"unmaximized at {outer(world, main)}, normal was {normal}")
    check(main.size == MAIN_SIZE, f"unmaximized at {main.size}")
    close_main(world, proc, main)


def a_rectangle_on_no_monitor_leaves_main_centred(world):
    start_openbox(world)
    set_monitors(world, second=True)
    serve(world)
    proc = run(world, "first")
    main = wait_for_main(world)
    size = (1200, 760)
    x(world, "xdotool", "windowsize", str(main.id), str(size[0]), str(size[1]))
    x(world, "xdotool", "windowmove", str(main.id), "2100", "100")
    main = settle(world, lambda m: m.x >= 2100 and m.size == size)
    check(main.x >= 1920, f"main did not move to the second monitor: {main.x},{main.y}")
    where = outer(world, main)
    close_main(world, proc, main)
    check_file_matches(world, where, size)

    set_monitors(world, second=False)
    proc = run(world, "second")
    main = wait_for_main(world)
    check(main.size == size, f"main reopened at {main.size}, saved {size}")
    check(is_centred(main, (1920, 1080)), f"main is not centred: {main.x},{main.y}")
    close_main(world, proc, main)


def a_damaged_file_gives_the_default_placement(world):
    start_openbox(world)
    serve(world)
    damaged = json.dumps({"main": record(1150, 730, 40, 30)}, indent=2) + "\nx"
    write_file(world, damaged)
    proc = run(world, "first")
    main = wait_for_main(world)
    check(main.size == MAIN_SIZE and is_centred(main), f"main at {main}")
    with open(state_path(world)) as f:
        check(f.read() == damaged, "the damaged file was changed before the exit")
    where = outer(world, main)
    close_main(world, proc, main)
    check_file_matches(world, where, MAIN_SIZE)


def sizes_the_window_system_cannot_take(world):
    start_openbox(world)
    serve(world)
    for tag, width, height in (("huge", 4294967295, 4294967295), ("tiny", 10, 10)):
        write_file(world, json.dumps({"main": record(width, height, 100, 80)}))
        proc = run(world, tag)
        main = wait_for_main(world)
        check(proc.poll() is None, f"the program ended with a {width}x{height} record")
        check(main.width >= MIN_SIZE[0] and main.height >= MIN_SIZE[1],
              f"main is {main.size}, below its minimum size")
        check(main.width <= 32767 and main.height <= 32767, f"main is {main.size}")
        close_main(world, proc, main)
        saved = read_table(world)["main"]
        check(saved["width"] <= 32767, f"saved {saved}")


def sigterm_writes_and_kill_keeps(world):
    start_openbox(world)
    serve(world)
    proc, main = run_and_move(world, "term", (70, 60))
    where = outer(world, main)
    os.kill(proc.pid, signal.SIGTERM)
    status = proc.wait(timeout=15)
    check(status == 0, f"SIGTERM ended the program with status {status}")
    check_file_matches(world, where, MAIN_SIZE)
    with open(state_path(world), "rb") as f:
        after_term = f.read()

    proc, _ = run_and_move(world, "kill", (300, 200))
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    with open(state_path(world), "rb") as f:
        check(f.read() == after_term, "kill -9 changed the file")


def hangup_and_interrupt_end_in_order(world):
    """A desktop session ends a program with SIGHUP or SIGINT as well: each is an orderly exit
    that writes the record of main as it is, hidden behind the splash: its own size."""
    for sig in (signal.SIGHUP, signal.SIGINT):
        if os.path.exists(state_path(world)):
            os.remove(state_path(world))
        proc = run(world, sig.name)
        # The splash is shown from inside the event loop, after the handlers were installed.
        splash, _ = world.wait_for_window(SPLASH_SIZE, BOOT_TIMEOUT_S)
        check(splash, "the splash was not shown")
        os.kill(proc.pid, sig)
        status = proc.wait(timeout=15)
        check(status == 0, f"{sig.name} ended the program with status {status}")
        check(os.path.exists(state_path(world)), f"{sig.name}: no file written")
        table = read_table(world)
        check(list(table) == ["main"], f"{sig.name}: labels in the file: {list(table)}")
        saved = table["main"]
        check((saved["width"], saved["height"]) == MAIN_SIZE and not saved["maximized"],
              f"{sig.name}: saved {saved}, not main as it was built")


def temp_files(folder):
    return {n for n in os.listdir(folder) if n != ".window-state.json"}


def terminate_after_splash(world, tag, delay=0.0):
    """Starts the program and, once its splash is up, asks it to end (SIGTERM): it writes."""
    proc = run(world, tag)
    # The splash is shown from inside the event loop, after the handlers were installed.
    splash, _ = world.wait_for_window(SPLASH_SIZE, BOOT_TIMEOUT_S)
    check(splash, f"{tag}: the splash was not shown")
    time.sleep(delay)
    os.kill(proc.pid, signal.SIGTERM)
    return proc


def kill_in_write(proc, folder, known, tag):
    started, _ = xdisplay.wait_for(lambda: temp_files(folder) - known, 15, interval=0.001)
    check(started, f"{tag}: SIGTERM did not start a write")
    kill_group(proc)


def check_whole(world, records, tag):
    try:
        now = read_table(world)
    except ValueError as error:
        raise harness.Failure(f"{tag}: the file does not parse: {error}")
    check(len(now) >= records, f"{tag}: {len(now)} records left of {records}")


def kills_during_writes_never_damage_the_file(world):
    """Kills land while the file is written: every other run is killed the moment the new
    file appears beside the old one, the others at a random time after SIGTERM. A kill that
    landed in a write leaves its new file behind (the killed program cannot remove it), which
    is how the test counts them; the placement file must parse, whole, after every kill. The
    next write that completes removes what the killed ones left: after a last kill in a write,
    a clean exit leaves the placement file alone in its folder."""
    # About 6 MB: each write takes long enough for a kill to land in its middle.
    table = {f"window-{i:05d}": record(i, i, -i, i, (i, -i)) for i in range(40000)}
    write_file(world, json.dumps(table))
    rng = random.Random(int(os.environ.get("PLACEMENT_SEED", "8")))
    folder = os.path.dirname(state_path(world))
    left_by_kills, landed = set(), []
    for attempt in range(12):
        tag = f"run {attempt}"
        proc = terminate_after_splash(world, f"run-{attempt}", rng.uniform(0.0, 1.0))
        if attempt % 2 == 0:
            kill_in_write(proc, folder, left_by_kills, tag)
        else:
            time.sleep(rng.uniform(0.0, 0.08))
            harness.stop_process_group(proc) if rng.random() < 0.3 else kill_group(proc)
        new = temp_files(folder) - left_by_kills
        if new:
            landed.append(attempt)
            left_by_kills |= new
        check_whole(world, len(table), tag)
    targeted = [a for a in range(12) if a % 2 == 0]
    check(set(targeted) <= set(landed),
          f"kills aimed at a write landed after it in runs {sorted(set(targeted) - set(landed))}")
    print(f"kills that landed during a write: {len(landed)} of 12 (runs {landed})")
    leftovers = temp_files(folder) - left_by_kills
    check(not leftovers, f"files left beside the placement file by runs that ended: {leftovers}")

    before = temp_files(folder)
    kill_in_write(terminate_after_splash(world, "last-kill"), folder, before, "last kill")
    stranded = temp_files(folder)
    check(stranded - before, "the last kill in a write left no new file behind")
    proc = terminate_after_splash(world, "clean")
    status = proc.wait(timeout=60)
    check(status == 0, f"the clean run ended with status {status}")
    check_whole(world, len(table), "clean run")
    check(not temp_files(folder),
          f"files left beside the placement file after a clean run: {temp_files(folder)} "
          f"(the killed runs left {stranded})")


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class XorgWorld(harness.World):
    """A world on Xorg with the dummy driver instead of Xvfb."""

    def __enter__(self):
        self.display = "none yet"  # keeps World from starting Xvfb
        super().__enter__()
        start_xorg_dummy(self)
        return self


CASES = {
    "placement_first_run": first_run_writes_the_centred_window,
    "placement_reopens": reopens_where_it_was_left,
    "placement_reopens_scale_2": reopens_where_it_was_left_at_scale_2,
    "placement_maximized": maximized_comes_back_maximized,
    "placement_monitor_removed": a_rectangle_on_no_monitor_leaves_main_centred,
    "placement_damaged_file": a_damaged_file_gives_the_default_placement,
    "placement_impossible_sizes": sizes_the_window_system_cannot_take,
    "placement_sigterm_and_kill": sigterm_writes_and_kill_keeps,
    "placement_hangup_and_interrupt": hangup_and_interrupt_end_in_order,
    "placement_kills_during_writes": kills_during_writes_never_damage_the_file,
}
ON_XORG = {"placement_monitor_removed", "placement_reopens_scale_2"}


def main():
    sandbox.enter_namespaces()
    settings, rest = harness.settings_from_command_line()
    name = rest[0] if rest else ""
    if name not in CASES:
        raise SystemExit(f"unknown case {name!r}; cases: {', '.join(CASES)}")
    world_type = XorgWorld if name in ON_XORG else harness.World
    with world_type(settings, name) as world:
        try:
            CASES[name](world)
        except harness.Failure as failure:
            print(f"FAILED {name}: {failure}\nartefacts: {world.dir}")
            raise SystemExit(1)
    print(f"passed {name}")


if __name__ == "__main__":
    main()
