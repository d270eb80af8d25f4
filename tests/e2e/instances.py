#!/usr/bin/env python3
"""End-to-end tests of second launches and vizuvoziv:// links: the hand-off to the running
instance, many launches at once, a stale lock, a link given to a first launch, and a peer of
another user.

    instances.py CASE --program PATH --out DIR --remote-app-url URL ... (as main_road.py)"""

import fcntl
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse

import harness
import pages
import xdisplay
from harness import MAIN_SIZE, SPLASH_SIZE, check

IDENTIFIER = "ai.bremholt.desktop"
# Generous: how fast a second launch hands over is the benchmarks' business.
SECOND_LAUNCH_LIMIT_S = 10.0
NOBODY = 65534


def serve_app(world):
    site = {"/": pages.index()}
    world.serve(pages.routes_for(world.settings.app_host, site, any_path=pages.index()))


def start_first(world, args=(), program=None, env=None):
    serve_app(world)
    proc, started = world.launch(args, tag="first", program=program, env=env)
    main, shown_at = world.wait_for_window(MAIN_SIZE, 60)
    check(main, "the first instance did not reveal main")
    return proc, main, shown_at


def instance_paths(world):
    folder = f"{world.dirs['XDG_RUNTIME_DIR']}/{IDENTIFIER}"
    return folder, f"{folder}/{IDENTIFIER}-sim.lock", f"{folder}/{IDENTIFIER}-siw.sock"


def requested(world, path, timeout):
    return world.log.wait_for(lambda r: r.path == path, timeout)


def finish_within(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def windows_while_running(world, proc, limit_s=5):
    """The sizes of every window seen mapped while proc runs."""
    seen = set()
    deadline = time.monotonic() + limit_s
    while proc.poll() is None and time.monotonic() < deadline:
        seen.update(w.size for w in world.mapped())
    return seen


def second_launch_hands_over(world):
    first, main, _ = start_first(world)
    # Hidden by hand, so that showing it again is the second launch's doing.
    subprocess.run(["xdotool", "windowunmap", str(main.id)], env=world.environment())
    check(world.wait_for_no_window(MAIN_SIZE, 10), "main could not be hidden for the test")
    second, started = world.launch(["vizuvoziv://chat/42?x=1"], tag="second")
    seen = windows_while_running(world, second)
    status = finish_within(second, SECOND_LAUNCH_LIMIT_S + 5)
    took = time.monotonic() - started
    check(status == 0, f"the second launch ended with {status}")
    check(took <= SECOND_LAUNCH_LIMIT_S, f"the second launch took {took:.2f} s to end")
    check(SPLASH_SIZE not in seen, f"windows shown while the second launch ran: {seen}")
    check(requested(world, "/chat/42?x=1", 20), "the routed address did not reach the server")
    shown, _ = world.wait_for_window(MAIN_SIZE, 20)
    check(shown and shown.id == main.id, "main was not shown again")
    focus = subprocess.run(["xdotool", "getwindowfocus"], env=world.environment(),
                           capture_output=True, text=True).stdout.strip()
    tree = subprocess.run(["xwininfo", "-tree", "-id", str(main.id)], env=world.environment(),
                          capture_output=True, text=True).stdout
    check(focus and (int(focus) == main.id or hex(int(focus)) in tree),
          f"main does not have the focus (focus is on {focus})")
    check(first.poll() is None, "the first instance ended")
    print(f"second launch ended after {took * 1000:.0f} ms")


def routed_paths(record_file):
    """The paths of the links that the recording first instance routed to main, in order."""
    if not os.path.exists(record_file):
        return []
    with open(record_file) as f:
        lines = [line.split(" ", 1) for line in f.read().splitlines()]
    return [urllib.parse.urlsplit(address).path for label, address in lines if label == "main"]


def many_second_launches(world, count=50):
    # The engine drops a navigation that a later one replaces before its request leaves, so
    # what reaches the server cannot show that every link arrived; the first instance's own
    # record of the navigations it routed can.
    check(world.settings.navigation_record, "no recording program given (--navigation-record)")
    record_file = f"{world.dir}/navigations.txt"
    first, main, _ = start_first(world, program=world.settings.navigation_record,
                                 env={"CORVEL_E2E_NAVIGATIONS": record_file})
    expected = {f"/chat/{i}" for i in range(count)}
    launches = [world.launch([f"vizuvoziv://chat/{i}"], tag=f"second-{i}")[0]
                for i in range(count)]
    statuses = [finish_within(p, 15) for p in launches]
    check(all(s == 0 for s in statuses), f"second launches ended with {set(statuses)}")
    # The hand-off is answered once its handler has run, so this holds at once; the wait is
    # for a slow disk.
    xdisplay.wait_for(lambda: all(routed_paths(record_file).count(p) >= 2 for p in expected),
                      10, interval=0.2)
    routed = [p for p in routed_paths(record_file) if p.startswith("/chat/")]
    check(set(routed) == expected,
          f"{len(set(routed) & expected)} of {count} links were routed; missing: "
          f"{sorted(expected - set(routed))[:10]}")
    # Once through the link registry's announcement, once through the shell's prefix test.
    twice = {p for p in expected if routed.count(p) == 2}
    check(twice == expected, f"links not routed exactly twice: {sorted(expected - twice)[:10]}")
    last = routed[-1]
    check(world.log.wait_for(lambda r: r.route == "/report" and
                             r.query.get("page", "").endswith(last), 10),
          f"main does not show the last routed link {last}; the server was asked for "
          f"{[r.path for r in world.log.all() if r.path.startswith('/chat/')][-5:]}, the pages "
          f"reported {[r.query.get('page') for r in world.log.all() if r.route == '/report'][-5:]}")
    check(first.poll() is None, "the first instance ended")
    check([w.size for w in world.mapped()] == [MAIN_SIZE],
          f"windows after the launches: {[w.size for w in world.mapped()]}")
    arrived = {r.path for r in world.log.all() if r.path.startswith("/chat/")}
    print(f"{count} launches ended with 0 and all {count} links were routed; "
          f"{len(arrived)} of them reached the server before a later one replaced them")


def links_one_after_another(world, count=5):
    start_first(world)
    for i in range(count):
        proc, _ = world.launch([f"vizuvoziv://chat/{i}?n={i}"], tag=f"second-{i}")
        check(finish_within(proc, 20) == 0, f"launch {i} did not end with 0")
        check(requested(world, f"/chat/{i}?n={i}", 20), f"link {i} did not arrive")


def independent_when_socket_gone(world):
    folder, lock, sock = instance_paths(world)
    os.makedirs(folder, mode=0o700)
    with open(lock, "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        check(not os.path.exists(sock), "a socket exists before the test")
        serve_app(world)
        proc, _ = world.launch()
        splash, _ = world.wait_for_window(SPLASH_SIZE, 20)
        check(splash, "the launch with a stale lock showed no splash")
        main, _ = world.wait_for_window(MAIN_SIZE, 60)
        check(main, "the launch with a stale lock did not reveal main")
        check(proc.poll() is None, "the independent instance ended")


def first_launch_link(world):
    _, main, shown_at = start_first(world, ["vizuvoziv://chat/7?from=first"])
    check(requested(world, "/chat/7?from=first", 60), "the first launch's link was not opened")
    top = world.log.wait_for(lambda r: r.route == "/report" and r.query.get("page", "").endswith(
        "/chat/7?from=first"), 5)
    check(top, "main does not show the first launch's link")


class FakeFirstInstance:
    """Holds the lock and listens on the socket like a first instance, to record the bytes
    that a real second launch sends."""

    def __init__(self, world):
        self.folder, lock, self.sock = instance_paths(world)
        os.makedirs(self.folder, mode=0o700)
        self.lock = open(lock, "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.sock)
        self.server.listen(1)
        self.frame = b""
        self.thread = threading.Thread(target=self._receive, daemon=True)
        self.thread.start()

    def _receive(self):
        conn, _ = self.server.accept()
        with conn:
            header = conn.recv(8, socket.MSG_WAITALL)
            (length,) = struct.unpack("<I", header[4:8])
            self.frame = header + conn.recv(length, socket.MSG_WAITALL)
            conn.sendall(b"\x01")

    def close(self):
        self.thread.join(5)
        self.server.close()
        os.unlink(self.sock)
        self.lock.close()


def send_frame_as(world, uid, sock, frame):
    # Only the connection must succeed: a refusing instance may close it before the message
    # is written.
    code = ("import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); "
            "s.settimeout(3)\n"
            "try: s.sendall(bytes.fromhex(sys.argv[2])); s.recv(1)\nexcept OSError: pass")
    # The system's Python, which every user may run (the test's own may live in a home).
    return subprocess.run(["/usr/bin/python3", "-c", code, sock, frame.hex()], user=uid,
                          cwd="/", capture_output=True, text=True, timeout=10)


def peer_of_other_user_refused(world):
    fake = FakeFirstInstance(world)
    recorder, _ = world.launch(["vizuvoziv://chat/from-peer"], tag="recorded")
    check(finish_within(recorder, 5) == 0, "the recorded second launch did not end with 0")
    fake.close()
    check(fake.frame, "no hand-off message was recorded")
    start_first(world)
    _, _, sock = instance_paths(world)
    # Open a way to the socket that leaves the instance's folders private (an instance whose
    # folder opens to others moves away from it), so that only its own check can refuse the peer.
    way = tempfile.mkdtemp(prefix="corvel-peer-way-", dir="/tmp")
    reachable = f"{way}/sock"
    try:
        os.chmod(way, 0o755)
        open(reachable, "w").close()
        subprocess.run(["mount", "--bind", sock, reachable], check=True)
        os.chmod(sock, 0o777)
        sent = send_frame_as(world, NOBODY, reachable, fake.frame)
        check(sent.returncode == 0, f"the other user's peer could not connect: {sent.stderr}")
        check(not requested(world, "/chat/from-peer", 3), "a peer of another user was obeyed")
        send_frame_as(world, os.geteuid(), sock, fake.frame)
        check(requested(world, "/chat/from-peer", 5),
              "the same message from the same user was not obeyed (the check proves nothing)")
    finally:
        subprocess.run(["umount", reachable], capture_output=True)
        shutil.rmtree(way, ignore_errors=True)


CASES = {
    "second_launch_hands_over": second_launch_hands_over,
    "many_second_launches_at_once": many_second_launches,
    "links_one_after_another": links_one_after_another,
    "independent_when_socket_gone": independent_when_socket_gone,
    "first_launch_link_opens_after_boot": first_launch_link,
    "peer_of_other_user_refused": peer_of_other_user_refused,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
