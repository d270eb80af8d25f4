#!/usr/bin/env python3
"""End-to-end tests of the update check at start-up, against a local update server: an offer
of 0.5.1 installs the AppImage package over the file that APPIMAGE names and restarts the
program; an unreachable server, a 404, an invalid manifest, a manifest redirected to plain
http, an older version, a bad signature, and APPIMAGE and APPDIR inherited from another
AppImage change nothing, and the boot goes on. Each of those shows how far the update got: the
manifest was asked for, and the package fetched (then refused) or never asked for.

    updates.py CASE --program PATH ... --update-endpoint URL --update-key MINISIGN_SECRET_KEY"""

import base64
import json
import os
import socket
import struct
import subprocess
import threading
import time
import urllib.parse

import harness
import pages
import sandbox
import xdisplay
from harness import MAIN_SIZE, SPLASH_SIZE, check
from remote_app import Response

PLATFORM = "linux-x86_64"
PACKAGE_MARK = b"\ncorvel e2e package 0.5.1\n"
KIND_MARKER = b"__CORVEL_PACKAGE_KIND__:"


def packaged_program(world):
    """The program as the AppImage packaging leaves it: without its debugging information, and
    the package kind marker of the build ("---", none) overwritten with "APP". (Stripped, the
    package downloads, verifies and installs in a fraction of the time: an update inside the
    boot's 15 s has room on a loaded machine.)"""
    stripped = f"{world.dir}/stripped-program"
    if not os.path.exists(stripped):
        subprocess.run(["strip", "--strip-debug", "-o", stripped, world.settings.program],
                       check=True)
    with open(stripped, "rb") as f:
        program = f.read()
    check(program.count(KIND_MARKER + b"---") == 1, "no single package kind marker to patch")
    return program.replace(KIND_MARKER + b"---", KIND_MARKER + b"APP")


def make_package(world):
    """A package the updater takes for an AppImage: the packaged program with the AppImage
    magic in the ELF padding (where real AppImages keep it), and a mark at the end."""
    program = bytearray(packaged_program(world))
    program[8:11] = b"AI\x02"
    return bytes(program) + PACKAGE_MARK


def sign(world, data, name):
    path = f"{world.dir}/{name}"
    with open(path, "wb") as f:
        f.write(data)
    subprocess.run(["minisign", "-S", "-s", world.settings.update_key, "-m", path, "-x",
                    f"{path}.minisig", "-t", f"e2e {name}"], check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)
    with open(f"{path}.minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


def manifest(version, package_url, signature):
    return json.dumps({"version": version, "notes": "e2e", "pub_date": "2026-01-01T00:00:00Z",
                       "platforms": {PLATFORM: {"url": package_url,
                                                "signature": signature}}}).encode()


class UpdateServer:
    """Answers the manifest (once with the given body, then 204) and the package."""

    def __init__(self, world, manifest_response, package=b""):
        endpoint = urllib.parse.urlsplit(world.settings.update_endpoint)
        self.host, self.manifest_path = endpoint.hostname, endpoint.path
        self.manifest_response = manifest_response
        self.package = package
        self.manifests_served = 0
        self.app = pages.routes_for(world.settings.app_host, {"/": pages.index()})

    @property
    def package_url(self):
        return f"https://{self.host}/desktop/Corvel_0.5.1_amd64.AppImage"

    def __call__(self, request):
        if request.host != self.host:
            return self.app(request)
        if request.path == self.manifest_path:
            self.manifests_served += 1
            return self.manifest_response if self.manifests_served == 1 else Response(b"", status=204)
        if request.path == urllib.parse.urlsplit(self.package_url).path:
            return Response(self.package, "application/octet-stream")
        return None


def write_program(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def installed_appimage(world):
    """A running AppImage as its runtime sets it up: the AppImage file (APPIMAGE) and its
    mount (APPDIR) with the program inside, which is what runs. Returns (program, environment,
    the AppImage file)."""
    program = packaged_program(world)
    appimage = write_program(f"{world.dir}/Applications/Corvel.AppImage", program)
    mount = f"{world.dir}/mnt/.mount_Corvel"
    inside = write_program(f"{mount}/usr/bin/vizuvoziv-desktop", program)
    return inside, {"APPIMAGE": appimage, "APPDIR": mount}, appimage


def launch_as_appimage(world):
    program, env, path = installed_appimage(world)
    with open(path, "rb") as f:
        before = f.read()
    proc, started = world.launch(env=env, program=program)
    return path, before, proc, started


def launch_under_another_appimage(world):
    """The packaged program started by another AppImage (a launcher, a file manager), so it
    inherits that one's APPIMAGE and APPDIR but runs from elsewhere."""
    program = write_program(f"{world.dir}/opt/corvel/vizuvoziv-desktop", packaged_program(world))
    other = write_program(f"{world.dir}/Applications/Launcher.AppImage", b"another program")
    mount = f"{world.dir}/mnt/.mount_Launcher"
    write_program(f"{mount}/usr/bin/launcher", b"another program")
    proc, started = world.launch(env={"APPIMAGE": other, "APPDIR": mount}, program=program)
    return other, b"another program", proc, started


class ConnectionCounter:
    """A TCP listener that counts the connections made to it: it answers each with `reply`
    (raw HTTP), or, without one, resets it at once, as an address where nothing serves."""

    def __init__(self, address, port, reply=None):
        self.connections = 0
        self.reply = reply
        self.sock = socket.create_server((address, port))
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            conn, _ = self.sock.accept()
            self.connections += 1
            if self.reply is None:
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                conn.recv(65536)
                conn.sendall(self.reply)
            conn.close()


def is_manifest(world):
    path = urllib.parse.urlsplit(world.settings.update_endpoint).path
    return lambda r: r.path == path


BOOT_LINE_ROWS = range(236, 260)
FINAL_LINE = "GETTING YOU THE CORVEL"
UPDATE_STAGE = "UPDATING THE SHELL"
# A character of the boot line (10 px monospace, 0.2em letter spacing) takes 8 px; the gap
# between two letters is at most 5 px, a space leaves at least 8.
CELL_PX = 8
WORD_GAP_PX = 6


def boot_line_words(shot):
    """The lengths in characters of the words on the splash's boot line, read from the gaps
    between its inked columns; the blinking dots after a stage are left out. Tells the lines
    apart by their words, whatever their timing."""
    inked = [any(max(shot.pixel(x, y)) > 60 for y in BOOT_LINE_ROWS) for x in range(shot.width)]
    words, start, gap = [], None, 0
    for x, ink in enumerate(inked + [False] * WORD_GAP_PX):
        if ink:
            if start is None:
                start = x
            gap, last = 0, x
        elif start is not None:
            gap += 1
            if gap == WORD_GAP_PX:
                words.append(last - start + 1)
                start = None
    while words and words[-1] < CELL_PX // 2:
        words.pop()
    return tuple(round((width + 3) / CELL_PX) for width in words)


def words_of(text):
    return tuple(len(word) for word in text.split())


LOOKS_WHILE_DOWNLOADING = 2


class Gate:
    """Holds the requests a predicate picks until the test opens it (or the test ends)."""

    def __init__(self, picks):
        self.picks = picks
        self.opened = threading.Event()

    def __call__(self, request):
        if self.picks(request):
            self.opened.wait(120)


def first_boot_page(world, server):
    """The remote page of the first process's boot: held, "main" cannot finish the boot before
    the restart, which only a boot still under way takes."""
    return lambda r: (r.host == world.settings.app_host and r.path == "/"
                      and server.manifests_served < 2)


def offer_is_installed_and_restarts(world):
    check(world.settings.update_key, "no update signing key given (--update-key)")
    server = UpdateServer(world, None)
    server.package = make_package(world)
    server.manifest_response = Response(
        manifest("0.5.1", server.package_url, sign(world, server.package, "package")),
        "application/json")
    seen_during_download = []
    booting = Gate(first_boot_page(world, server))

    def on_request(request):
        if request.path.endswith(".AppImage"):
            seen_during_download.extend(w.size for w in world.mapped())
        booting(request)

    world.serve(server, on_request=on_request)
    try:
        path, _, proc, _ = launch_as_appimage(world)
        check(world.log.wait_for(lambda r: r.path.endswith(".AppImage"), 15),
              "the package was not downloaded")
        check(SPLASH_SIZE in seen_during_download, "the splash was not up during the download")
        restarted = world.log.wait_for(
            lambda r: is_manifest(world)(r) and server.manifests_served >= 2, 15)
        check(restarted, "the program did not start again after the install")
    finally:
        booting.opened.set()
    with open(path, "rb") as f:
        check(f.read() == server.package, "the file that APPIMAGE names is not the new package")
    main, _ = world.wait_for_window(MAIN_SIZE, 20)
    check(main, "the restarted program did not reveal main")
    running = os.readlink(f"/proc/{proc.pid}/exe") if proc.poll() is None else "(ended)"
    check(running == path, f"the restarted program runs {running}, not the installed package")


def splash_words(world, splash, label):
    """The words on the boot line of that splash window, or None once it is gone. The screen
    is read where the splash is, not the window: asked for a window that has just gone,
    ImageMagick's import waits for a click and holds the X server meanwhile. What the screen
    shows there is the splash's only when the window is still there afterwards."""
    area = f"{splash.width}x{splash.height}+{splash.x}+{splash.y}"
    ppm = subprocess.run(["import", "-window", "root", "-crop", area, "-depth", "8", "ppm:-"],
                         env=dict(os.environ, DISPLAY=world.display), capture_output=True,
                         check=True, timeout=30).stdout
    if not world.window_still_mapped(splash):
        return None
    with open(f"{world.dir}/{label}.ppm", "wb") as f:
        f.write(ppm)
    return boot_line_words(xdisplay.parse_ppm(ppm))


def wait_for_line(world, splash, label, text, timeout):
    """When the splash first shows the line, polling; None once the timeout has passed or the
    splash is gone."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        words = splash_words(world, splash, label)
        if words is None:
            return None
        if words == words_of(text):
            return time.monotonic()
        time.sleep(0.05)
    return None


def last_look(started):
    return f"{time.monotonic() - started:.1f} s after the start"


def stage_shown_in_splash(world):
    """An offer that arrives while the splash shows its final scripted line puts "UPDATING THE
    SHELL" in its place, and the stage stays until the program hands over to the new version.
    The test decides the order: the manifest is held until the final line is on the splash, the
    package until the stage is, and the remote page until the restart, so that the boot cannot
    end first."""
    server = UpdateServer(world, None, make_package(world))
    server.manifest_response = Response(
        manifest("0.5.1", server.package_url, sign(world, server.package, "package")),
        "application/json")
    offer = Gate(lambda r: r.host == server.host and r.path == server.manifest_path
                 and server.manifests_served == 0)
    download = Gate(lambda r: r.host == server.host and r.path.endswith(".AppImage"))
    booting = Gate(first_boot_page(world, server))
    world.serve(server, on_request=lambda r: (offer(r), download(r), booting(r)))
    program, env, _ = installed_appimage(world)
    try:
        _, started = world.launch(env=env, program=program)
        splash, _ = world.wait_for_window(SPLASH_SIZE, 20)
        check(splash, "no splash")
        final_at = wait_for_line(world, splash, "final-line", FINAL_LINE, 30)
        check(final_at, "the splash never showed its final line, or closed first (the boot's "
                        f"offline fallback comes 15 s after the start; here {last_look(started)})")
        check(server.manifests_served == 0, "the manifest was answered before the final line")
        offer.opened.set()
        shown_at = wait_for_line(world, splash, "update-stage", UPDATE_STAGE, 15)
        check(shown_at, "the splash did not change to the update stage "
                        f"({last_look(started)})")
        # Every look at the splash finds the stage: while the package is held, and from its
        # release until the hand-off (the old process's windows go with its exec).
        looks = 0
        while (words := splash_words(world, splash, f"stage-{looks:03d}")) is not None:
            check(words == words_of(UPDATE_STAGE),
                  f"look {looks} at the splash found {words}, not the update stage "
                  f"(see stage-{looks:03d}.ppm)")
            looks += 1
            if looks == LOOKS_WHILE_DOWNLOADING:
                download.opened.set()
        check(download.opened.is_set(), "the splash went away before the package was sent")
        again = lambda r: is_manifest(world)(r) and r.at > shown_at
        restarted = world.log.wait_for(again, 15)
        check(restarted, "the splash went away, but the program did not start again")
        print(f"final line {final_at - started:.1f} s after the start, the update stage "
              f"{shown_at - started:.1f} s; {looks} looks found it until the hand-off "
              f"{restarted.at - started:.1f} s")
    finally:
        for gate in (offer, download, booting):
            gate.opened.set()


def package_requests(world, server):
    package = urllib.parse.urlsplit(server.package_url).path
    return world.log.matching(lambda r: r.host == server.host and r.path == package)


def nothing_changes(manifest_for, package_fetched=False, launch=launch_as_appimage,
                    unreachable=False):
    """A case where the update check must come to nothing: manifest_for(world, server) gives
    the manifest response; the boot goes on as if there were no update server. The manifest
    must have been asked for, and the package fetched (and then refused) or not, as the case
    says, so that a check that never ran cannot pass."""

    def case(world):
        server = UpdateServer(world, None, make_package(world))
        server.manifest_response = manifest_for(world, server)
        world.serve(server)
        dropped = ConnectionCounter(sandbox.NOTHING_LISTENS, 443) if unreachable else None
        path, before, proc, started = launch(world)
        main, shown_at = world.wait_for_window(MAIN_SIZE, 40)
        check(main, "main was not revealed")
        elapsed = shown_at - started
        check(3.98 <= elapsed < 34, f"main revealed {elapsed:.2f} s after start")
        if package_fetched:
            check(world.log.wait_for(lambda r: r.path.endswith(".AppImage"), 15),
                  "the package was never fetched, so it was never refused")
        time.sleep(2)
        with open(path, "rb") as f:
            check(f.read() == before, "the AppImage file was changed")
        check(proc.poll() is None, "the program ended")
        boots = world.log.matching(lambda r: r.host == world.settings.app_host and r.path == "/")
        check(len(boots) == 1, f"the remote application was loaded {len(boots)} times")
        if unreachable:
            check(dropped.connections >= 1, "the update server was never tried")
        else:
            check(server.manifests_served == 1,
                  f"the update manifest was asked for {server.manifests_served} times, not once")
        fetched = len(package_requests(world, server))
        check(fetched == (1 if package_fetched else 0), f"the package was fetched {fetched} times")

    if unreachable:
        case.unreachable_hosts = lambda settings: [urllib.parse.urlsplit(
            settings.update_endpoint).hostname]
    return case


def redirected_to_http(world, server):
    """A 302 from the https endpoint to the same address over plain http, where a listener
    would serve a genuine offer; the check must not even connect to it."""
    plain = urllib.parse.urlsplit(world.settings.update_endpoint)._replace(scheme="http")
    offer = manifest("0.5.1", server.package_url, sign(world, server.package, "signed"))
    reply = (b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
             b"Connection: close\r\n\r\n%s" % (len(offer), offer))
    world.plain_http = ConnectionCounter(sandbox.SERVER_ADDRESS, 80, reply)
    return Response(b"", "text/plain", 302, {"Location": urllib.parse.urlunsplit(plain)})


def redirect_case(world):
    nothing_changes(redirected_to_http)(world)
    check(world.plain_http.connections == 0,
          f"the check connected {world.plain_http.connections} times to the plain http address")


def signed_offer(version, sign_what=lambda package: package):
    def manifest_for(world, server):
        signature = sign(world, sign_what(server.package), "signed")
        return Response(manifest(version, server.package_url, signature), "application/json")
    return manifest_for


CASES = {
    "update_offer_installs_and_restarts": offer_is_installed_and_restarts,
    "update_stage_shown_in_splash": stage_shown_in_splash,
    "update_server_unreachable": nothing_changes(lambda w, s: None, unreachable=True),
    "update_manifest_404": nothing_changes(lambda w, s: Response(b"no", "text/plain", 404)),
    "update_manifest_invalid": nothing_changes(
        lambda w, s: Response(b'{"version": "0.5.1", "platforms": ', "application/json")),
    "update_manifest_redirected_to_http": redirect_case,
    "update_older_version": nothing_changes(signed_offer("0.4.9")),
    "update_bad_signature": nothing_changes(signed_offer("0.5.1", lambda p: p + b"tampered"),
                                            package_fetched=True),
    "update_inherited_appimage": nothing_changes(signed_offer("0.5.1"), package_fetched=True,
                                                 launch=launch_under_another_appimage),
}

if __name__ == "__main__":
    harness.run_cases(CASES)
