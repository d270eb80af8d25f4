#!/usr/bin/env python3
"""Shows the whole boot of the desktop shell without the internet: a demo remote application
on https://app.corvel.test/, served from this machine with a throwaway CA, in private mount and
network namespaces (nothing on the machine changes), and the program built for that address.

    demo.py --program PATH [--offline]

On a desktop (DISPLAY set) the windows appear there; close the main window or press Ctrl-C to
end. Without a display it runs on Xvfb and saves screenshots of the splash and the main window.
--offline starts the server only after 20 s: the offline page appears, counts down and goes
back to the application."""

import argparse
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import harness  # noqa: E402
import remote_app  # noqa: E402
import sandbox  # noqa: E402

APP_URL = "https://app.corvel.test/"
SECOND = (b"<!DOCTYPE html><meta charset=utf-8><title>second</title>"
          b"<body style='font:20px Georgia,serif;background:#FAFAF7;padding:72px'>"
          b"<p>A second page of the application. <a href='/'>Back</a></p>")


def say(text):
    print(f"demo: {text}", flush=True)


def routes(request):
    if request.host != "app.corvel.test":
        return None
    if request.route == "/":
        with open(os.path.join(HERE, "index.html"), "rb") as f:
            return remote_app.Response(f.read())
    return remote_app.Response(SECOND) if request.route == "/second" else None


def show_request(request):
    say(f"server: GET https://{request.host}{request.path}")


def relay_browser(world, stop):
    seen = 0
    while not stop.is_set():
        opened = world.opened_in_browser()
        for url in opened[seen:]:
            say(f"the program asked your browser to open {url} (the demo's stand-in only prints)")
        seen = len(opened)
        time.sleep(0.3)


def keep_x_access(env):
    # The program gets a private home; the desktop's X cookie must stay reachable.
    home = os.environ.get("HOME", "")
    if "XAUTHORITY" not in env and os.path.exists(f"{home}/.Xauthority"):
        env["XAUTHORITY"] = f"{home}/.Xauthority"


def run_headless(world, stages):
    for label, at in stages:
        time.sleep(max(0.0, at - (time.monotonic() - world.started)))
        path = f"{world.dir}/{label}.png"
        subprocess.run(["import", "-display", world.display, "-window", "root", path],
                       check=False)
        say(f"screenshot of the {label} stage, {at:.1f} s after the start: {path}")


HEADLESS_STAGES = (("splash", 1.5), ("main", 6.0))
HEADLESS_OFFLINE_STAGES = (("splash", 1.5), ("offline-page", 20.5), ("back-online", 36.0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--offline", action="store_true")
    args = parser.parse_args()
    sandbox.enter_namespaces()
    settings = harness.Settings(args.program, args.out, APP_URL, "corvel.test",
                                "corvel://shell.localhost",
                                "https://updates.corvel.test/desktop/latest.json")
    display = os.environ.get("DISPLAY")
    with harness.World(settings, "demo", display=display) as world:
        say("private namespaces ready: app.corvel.test resolves to 127.0.0.1 and a throwaway CA "
            "is trusted, inside this demo only")
        if not args.offline:
            world.serve(routes, show_request)
            say(f"serving the demo application on {APP_URL}")
        env = {}
        keep_x_access(env)
        proc, world.started = world.launch(env=env)
        say(f"started {args.program} on display {world.display}: the splash shows for at least "
            "3.98 s while the main window loads the application hidden, then the main window "
            "appears")
        stop = threading.Event()
        threading.Thread(target=relay_browser, args=(world, stop), daemon=True).start()
        if args.offline:
            say("the application is unreachable: after 15 s the main window shows the offline "
                "page; the server starts at 20 s, and the page's own countdown goes back")
            time.sleep(20)
            world.serve(routes, show_request)
            say(f"serving the demo application on {APP_URL} from now on")
        if not display:
            run_headless(world, HEADLESS_OFFLINE_STAGES if args.offline else HEADLESS_STAGES)
        else:
            try:
                proc.wait()
            except KeyboardInterrupt:
                pass
        stop.set()
        say(f"done; the program's output is in {world.dir}/program.stderr")


if __name__ == "__main__":
    main()
