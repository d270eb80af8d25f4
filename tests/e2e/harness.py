"""Runs the real program in a private world (see sandbox.py) on its own Xvfb display, against
servers the test starts, and ends everything it started when the test is over.

    with World(settings, "splash") as world:
        world.serve(routes)
        world.launch()
        ...

The artefacts of a run (program output, Xvfb log, screenshots, what the stand-in browser was
asked to open) stay in settings.out/<name> for a person to look at."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse
from dataclasses import dataclass

import remote_app
import sandbox
import xdisplay

TEST_HOSTS_EXTRA = ["evil.test", "www.evil.test"]
# What the program must not inherit: another display server, the session bus, and proxies
# (the test's servers are reached directly).
DROPPED_ENVIRONMENT = {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", sandbox.INSIDE_FLAG,
                       "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                       "ALL_PROXY", "no_proxy", "NO_PROXY", "APPIMAGE"}
SPLASH_SIZE = (460, 340)
MAIN_SIZE = (1280, 840)
INK = xdisplay.hex_colour("#0B0B0C")
PAPER = xdisplay.hex_colour("#FAFAF7")
BULLSEYE = xdisplay.hex_colour("#E5341E")


@dataclass
class Settings:
    program: str
    out: str
    remote_app_url: str
    maker_domain: str
    local_origin: str
    update_endpoint: str = ""
    update_key: str = ""
    csp_probe: str = ""
    commands_probe: str = ""
    navigation_record: str = ""

    @property
    def app_host(self):
        return urllib.parse.urlsplit(self.remote_app_url).hostname

    @property
    def own_hosts(self):
        """The hosts of the program's own servers: the application and the update server."""
        return {self.app_host, urllib.parse.urlsplit(self.update_endpoint).hostname}

    @property
    def hosts(self):
        update_host = urllib.parse.urlsplit(self.update_endpoint).hostname
        names = [self.app_host, self.maker_domain, f"www.{self.maker_domain}", update_host]
        return list(dict.fromkeys(h for h in names + TEST_HOSTS_EXTRA if h))


def settings_from_command_line():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--remote-app-url", required=True)
    parser.add_argument("--maker-domain", required=True)
    parser.add_argument("--local-origin", required=True)
    parser.add_argument("--update-endpoint", default="")
    parser.add_argument("--update-key", default="")
    parser.add_argument("--csp-probe", default="", help="the program with csp-probe.html")
    parser.add_argument("--commands-probe", default="",
                        help="the program with commands-probe.html and a calling splash")
    parser.add_argument("--navigation-record", default="",
                        help="the program that records the navigations it routes")
    args, rest = parser.parse_known_args()
    settings = Settings(args.program, args.out, args.remote_app_url, args.maker_domain,
                        args.local_origin, args.update_endpoint, args.update_key,
                        args.csp_probe, commands_probe=args.commands_probe,
                        navigation_record=args.navigation_record)
    return settings, rest


class World:
    def __init__(self, settings, name, display=None, unreachable=(), foreign=()):
        """display: an X display to use instead of a fresh Xvfb (the demo on a desktop).
        unreachable: hosts that resolve to an address where nothing listens.
        foreign: hosts that resolve to sandbox.FOREIGN_ADDRESS, for a server of the test's."""
        self.settings = settings
        self.name = name
        self.display = display
        self.unreachable = set(unreachable)
        self.foreign = set(foreign)
        self.dir = os.path.join(settings.out, name)
        self.processes = []
        self.servers = []
        self.log = remote_app.RequestLog()

    def __enter__(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        sandbox.bring_up_loopback()
        self.ca, self.cert, self.key = sandbox.make_certificates(self.dir, self.settings.hosts)
        sandbox.install_hosts_and_trust(self.dir, self.settings.hosts, self.ca, self.unreachable,
                                        self.foreign)
        self.dirs = sandbox.private_dirs(self.dir)
        self.browser_log = f"{self.dir}/opened-in-browser.txt"
        sandbox.make_stand_in_browser(f"{self.dir}/bin", self.browser_log)
        if not self.display:
            xvfb, self.display = xdisplay.start_xvfb(f"{self.dir}/xvfb.log")
            self.processes.append(xvfb)
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.processes):
            stop_process_group(proc)
        for server in self.servers:
            server.shutdown()
            server.server_close()
        sandbox.remove_private_runtime(self.dirs)
        return False

    def serve(self, routes, on_request=None, port=443):
        server = remote_app.start_server(self.cert, self.key, routes, self.log, on_request, port)
        self.servers.append(server)
        return server

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if k not in DROPPED_ENVIRONMENT}
        env.update(self.dirs)
        env["PATH"] = f"{self.dir}/bin:" + os.environ.get("PATH", "/usr/bin:/bin")
        env["DISPLAY"] = self.display
        env["GDK_BACKEND"] = "x11"
        env["NO_AT_BRIDGE"] = "1"
        env.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")
        env.setdefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1")
        env.update(extra or {})
        return env

    def launch(self, args=(), env=None, tag="program", program=None):
        """Starts the program (in a process group of its own); returns (process, start time)."""
        out = open(f"{self.dir}/{tag}.stdout", "w")
        err = open(f"{self.dir}/{tag}.stderr", "w")
        started = time.monotonic()
        proc = subprocess.Popen([program or self.settings.program, *args],
                                env=self.environment(env), stdout=out, stderr=err,
                                start_new_session=True, cwd=self.dirs["HOME"])
        self.processes.append(proc)
        return proc, started

    def opened_in_browser(self):
        with open(self.browser_log) as f:
            return f.read().splitlines()

    def screenshot(self, label, window=None):
        return xdisplay.screenshot(self.display, window, f"{self.dir}/{label}.ppm")

    def mapped(self):
        return xdisplay.mapped_windows(self.display)

    def wait_for_window(self, size, timeout):
        return xdisplay.wait_for(lambda: xdisplay.window_of_size(self.display, size), timeout)

    def window_still_mapped(self, window):
        return any(w.id == window.id for w in self.mapped())

    def wait_for_no_window(self, size, timeout):
        gone, at = xdisplay.wait_for(
            lambda: xdisplay.window_of_size(self.display, size) is None, timeout)
        return at if gone else None


def stop_process_group(proc):
    """Ends the process and everything it started (the web engine's processes included): the
    group is signalled even when its leader has ended, since its children may live on."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(timeout=3)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    proc.wait()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_cases(cases):
    """The entry of a test script: `script.py CASE --program ...` runs one case in
    namespaces of its own and exits non-zero when it fails."""
    sandbox.enter_namespaces()
    settings, rest = settings_from_command_line()
    name = rest[0] if rest else ""
    if name not in cases:
        sys.exit(f"unknown case {name!r}; cases: {', '.join(cases)}")
    case = cases[name]
    unreachable = getattr(case, "unreachable_hosts", lambda _: ())(settings)
    foreign = getattr(case, "foreign_hosts", ())
    with World(settings, name, unreachable=unreachable, foreign=foreign) as world:
        try:
            case(world)
        except Failure as failure:
            print(f"FAILED {name}: {failure}\nartefacts: {world.dir}")
            sys.exit(1)
    print(f"passed {name}")
