#!/usr/bin/env python3
"""End-to-end tests of the update check at start-up, against a local update server: an offer
of 0.5.1 installs the AppImage package over the file that APPIMAGE names and restarts the
program; an unreachable server, a 404, an invalid manifest, an older version and a bad
signature change nothing, and the boot goes on.

    updates.py CASE --program PATH ... --update-endpoint URL --update-key MINISIGN_SECRET_KEY"""

import base64
import json
import os
import shutil
import subprocess
import time
import urllib.parse

import harness
import pages
import xdisplay
from harness import MAIN_SIZE, SPLASH_SIZE, check
from remote_app import Response

PLATFORM = "linux-x86_64"
PACKAGE_MARK = b"\ncorvel e2e package 0.5.1\n"


def make_package(world):
    """A package the updater takes for an AppImage: the program itself with the AppImage
    magic in the ELF padding (where real AppImages keep it), and a mark at the end."""
    with open(world.settings.program, "rb") as f:
        program = bytearray(f.read())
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


def installed_copy(world):
    """A copy of the program for APPIMAGE to name; the launch runs that copy."""
    folder = f"{world.dir}/Applications"
    os.makedirs(folder, exist_ok=True)
    path = f"{folder}/Corvel.AppImage"
    shutil.copy2(world.settings.program, path)
    return path


def launch_as_appimage(world):
    path = installed_copy(world)
    with open(path, "rb") as f:
        before = f.read()
    proc, started = world.launch(env={"APPIMAGE": path}, program=path)
    return path, before, proc, started


def is_manifest(world):
    path = urllib.parse.urlsplit(world.settings.update_endpoint).path
    return lambda r: r.path == path


def offer_is_installed_and_restarts(world):
    check(world.settings.update_key, "no update signing key given (--update-key)")
    server = UpdateServer(world, None)
    server.package = make_package(world)
    server.manifest_response = Response(
        manifest("0.5.1", server.package_url, sign(world, server.package, "package")),
        "application/json")
    seen_during_download = []
    world.serve(server, on_request=lambda r: seen_during_download.extend(
        [w.size for w in world.mapped()]) if r.path.endswith(".AppImage") else None)
    path, _, proc, _ = launch_as_appimage(world)
    check(world.log.wait_for(lambda r: r.path.endswith(".AppImage"), 15),
          "the package was not downloaded")
    check(SPLASH_SIZE in seen_during_download, "the splash was not up during the download")
    restarted = world.log.wait_for(
        lambda r: is_manifest(world)(r) and server.manifests_served >= 2, 15)
    check(restarted, "the program did not start again after the install")
    with open(path, "rb") as f:
        check(f.read() == server.package, "the file that APPIMAGE names is not the new package")
    main, _ = world.wait_for_window(MAIN_SIZE, 20)
    check(main, "the restarted program did not reveal main")
    running = os.readlink(f"/proc/{proc.pid}/exe") if proc.poll() is None else "(ended)"
    check(running == path, f"the restarted program runs {running}, not the installed package")


BOOT_LINE_ROWS = range(236, 260)


def boot_line_left_edge(shot):
    """The left end of the splash's boot line (centred text, so a shorter line starts further
    right). Its blinking dots change what is painted, not where the text starts."""
    for x in range(shot.width):
        if any(max(shot.pixel(x, y)) > 60 for y in BOOT_LINE_ROWS):
            return x
    return None


def stage_shown_in_splash(world):
    """While the boot runs, an offer shows "UPDATING THE SHELL" in the splash in place of the
    last scripted line, "GETTING YOU THE CORVEL" (4 characters longer). The servers hold the
    remote page, the manifest and the package so that both lines stay up long enough."""
    server = UpdateServer(world, None, make_package(world))
    server.manifest_response = Response(
        manifest("0.5.1", server.package_url, sign(world, server.package, "package")),
        "application/json")
    # The last scripted line is up from about 5.1 s on an idle machine; the margins are for a
    # busy one. The offline fallback (15 s) stays out of the way.
    timeline = {"manifest": 7.0, "package": 9.8, "app": 10.8}

    def hold(request):
        if request.host == server.host and request.path.endswith(".AppImage"):
            key = "package"
        elif request.host == server.host and server.manifests_served == 0:
            key = "manifest"
        elif request.host == world.settings.app_host and request.path == "/":
            key = "app"
        else:
            return
        time.sleep(max(0.0, world.started + timeline[key] - time.monotonic()))

    world.serve(server, on_request=hold)
    path = installed_copy(world)
    _, world.started = world.launch(env={"APPIMAGE": path}, program=path)
    edges = {}
    for label, at in (("final-line", 6.6), ("update-stage", 8.8)):
        time.sleep(max(0.0, world.started + at - time.monotonic()))
        splash = xdisplay.window_of_size(world.display, SPLASH_SIZE)
        check(splash, f"no splash at {at} s")
        edges[label] = boot_line_left_edge(world.screenshot(label, splash))
    check(server.manifests_served == 1, "the program restarted before the package arrived")
    check(None not in edges.values(), f"no boot line in the splash: {edges}")
    shift = edges["update-stage"] - edges["final-line"]
    # Four characters of 10 px monospace with 0.2em spacing (8 px each), half on each side;
    # "REACHING THE EDGE", one character shorter still, would move it 20 px.
    check(13 <= shift <= 18, f"the boot line did not change to the update stage: {edges}")


def nothing_changes(manifest_for, unreachable=False):
    """A case where the update check must come to nothing: manifest_for(server) gives the
    manifest response; the boot goes on as if there were no update server."""

    def case(world):
        server = UpdateServer(world, None, make_package(world))
        server.manifest_response = manifest_for(world, server)
        world.serve(server)
        path, before, proc, started = launch_as_appimage(world)
        main, shown_at = world.wait_for_window(MAIN_SIZE, 40)
        check(main, "main was not revealed")
        elapsed = shown_at - started
        check(3.98 <= elapsed < 34, f"main revealed {elapsed:.2f} s after start")
        time.sleep(2)
        with open(path, "rb") as f:
            check(f.read() == before, "the installed program was changed")
        check(proc.poll() is None, "the program ended")
        check(server.manifests_served <= 1, "the program started again")
        boots = world.log.matching(lambda r: r.host == world.settings.app_host and r.path == "/")
        check(len(boots) == 1, f"the remote application was loaded {len(boots)} times")
        if not unreachable:
            check(server.manifests_served == 1, "the update manifest was not asked for")

    if unreachable:
        case.unreachable_hosts = lambda settings: [urllib.parse.urlsplit(
            settings.update_endpoint).hostname]
    return case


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
    "update_older_version": nothing_changes(signed_offer("0.4.9")),
    "update_bad_signature": nothing_changes(signed_offer("0.5.1", lambda p: p + b"tampered")),
}

if __name__ == "__main__":
    harness.run_cases(CASES)
