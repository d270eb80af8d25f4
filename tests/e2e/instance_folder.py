#!/usr/bin/env python3
"""End-to-end tests of one instance without its runtime folder: XDG_RUNTIME_DIR names a folder
that does not exist, or the runtime folder is removed while the first instance runs. Each case
launches twice; the second launch must hand over (exit 0, its link routed by the first) and
exactly one main window must exist.

    instance_folder.py CASE --program PATH --out DIR --remote-app-url URL ... (as main_road.py)"""

import os
import shutil
import subprocess

import harness
import pages
import xdisplay
from harness import MAIN_SIZE, check

IDENTIFIER = "ai.bremholt.desktop"
# Generous: how fast a second launch hands over is the benchmarks' business.
SECOND_LAUNCH_LIMIT_S = 20
CLAIM_LIMIT_S = 10


def folders(world):
    """A runtime and a cache folder for the program inside the test's own runtime folder, whose
    path is short enough for a socket (the artefacts folder is too deep for one) and which the
    harness removes once the program has ended."""
    base = world.dirs["XDG_RUNTIME_DIR"]
    return {"XDG_RUNTIME_DIR": f"{base}/run", "XDG_CACHE_HOME": f"{base}/cache"}


def fallback_socket(env):
    return f"{env['XDG_CACHE_HOME']}/{IDENTIFIER}-instance/{IDENTIFIER}-siw.sock"


def start_first(world, env=None):
    world.serve(pages.routes_for(world.settings.app_host, {"/": pages.index()},
                                 any_path=pages.index()))
    proc, _ = world.launch(tag="first", env=env)
    main, _ = world.wait_for_window(MAIN_SIZE, 60)
    check(main, "the first instance did not reveal main")
    return proc


def second_launch_hands_over(world, first, env=None):
    second, _ = world.launch(["vizuvoziv://chat/7"], tag="second", env=env)
    try:
        status = second.wait(timeout=SECOND_LAUNCH_LIMIT_S)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f"the second launch did not hand over (status {status})")
    # The routed link comes after the hand-off; once it has arrived, any second main window
    # would have had its time to appear.
    routed = world.log.wait_for(lambda r: r.path == "/chat/7", 20)
    check(routed, "the first instance did not route the second launch's link")
    mains = [w for w in world.mapped() if w.size == MAIN_SIZE]
    check(len(mains) == 1, f"{len(mains)} main windows")
    hand_offs = world.log.matching(lambda r: r.path == "/chat/7")
    check(first.poll() is None, "the first instance ended")
    print(f"main windows: {len(mains)}, hand-offs routed: {len(hand_offs)}")


def runtime_folder_missing(world):
    env = folders(world)
    # Under a plain file, so that nothing (the toolkit's settings store makes the runtime
    # folder when it can) makes it during the test.
    blocker = os.path.dirname(env["XDG_RUNTIME_DIR"]) + "/file"
    open(blocker, "w").close()
    env["XDG_RUNTIME_DIR"] = f"{blocker}/run"
    first = start_first(world, env)
    check(os.path.exists(fallback_socket(env)), "the first instance made no claim")
    mode = os.stat(os.path.dirname(fallback_socket(env))).st_mode & 0o777
    check(mode == 0o700, f"the fallback folder has mode {mode:o}")
    second_launch_hands_over(world, first, env)


def runtime_folder_removed(world):
    env = folders(world)
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    first = start_first(world, env)
    check(os.path.exists(f"{env['XDG_RUNTIME_DIR']}/{IDENTIFIER}"), "no claim in the runtime folder")
    shutil.rmtree(env["XDG_RUNTIME_DIR"])
    claimed = xdisplay.wait_for(lambda: os.path.exists(fallback_socket(env)), CLAIM_LIMIT_S,
                                interval=0.1)
    check(claimed[0], "the first instance did not claim the fallback folder")
    second_launch_hands_over(world, first, env)


CASES = {
    "runtime_folder_missing": runtime_folder_missing,
    "runtime_folder_removed": runtime_folder_removed,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
