#!/usr/bin/env python3
"""End-to-end tests of the main road: splash, hidden main window, reveal, desktop token,
offline fallback, links meant for a new window, and the local pages' security policy (the
top frame's navigation policy has navigation.py).

    main_road.py CASE --program PATH --out DIR --remote-app-url URL --maker-domain D
                 --local-origin ORIGIN

Each case is one CTest test; it runs in namespaces of its own (see sandbox.py)."""

import socket
import subprocess
import threading
import time
import urllib.parse

import harness
import pages
import sandbox
import xdisplay
from harness import BULLSEYE, INK, MAIN_SIZE, PAPER, SPLASH_SIZE, check

MIN_REVEAL_S = 3.980
PROBE_GREEN = xdisplay.hex_colour("#11AA44")
PROBE_RED = xdisplay.hex_colour("#AA1111")
OFFLINE_AFTER_S = 15.0
# Upper bounds are generous: speed is measured by the benchmarks, and a busy machine may be
# slow. The lower bounds are the program's own.
BOOT_TIMEOUT_S = 60
LATE_S = 30


def serve_index(world, after_load="", on_request=None, extra_pages=None):
    site = {"/": pages.index(after_load), **(extra_pages or {})}
    world.serve(pages.routes_for(world.settings.app_host, site), on_request)


def is_report(where):
    return lambda r: r.route == "/report" and r.query.get("where") == where


def wait_for_main(world, timeout=BOOT_TIMEOUT_S):
    main, at = world.wait_for_window(MAIN_SIZE, timeout)
    check(main, f"main window ({MAIN_SIZE[0]}x{MAIN_SIZE[1]}) not shown within {timeout} s")
    return main, at


def is_centred(window):
    width, height = xdisplay.SCREEN_SIZE
    return (abs(window.x - (width - window.width) // 2) <= 1
            and abs(window.y - (height - window.height) // 2) <= 1)


def light_share(shot):
    """The share of light pixels (every channel at least 0xC0): the toolkit's default window
    background and an unpainted web view are light; the splash is ink with thin light lines."""
    data, light = shot.rgb, 0
    for i in range(0, len(data), 6):
        if data[i] >= 0xC0 and data[i + 1] >= 0xC0 and data[i + 2] >= 0xC0:
            light += 1
    return 2 * light / (shot.width * shot.height)


def splash_painted(world):
    """From the moment the splash is mapped it never shows a light box, then its page paints.
    Nothing serves the application, so the splash stays up until the offline fallback."""
    world.launch()
    splash, _ = world.wait_for_window(SPLASH_SIZE, 20)
    check(splash, "no 460x340 splash window appeared")
    frames = []
    painted = None
    while not painted and world.window_still_mapped(splash):
        try:
            shot = world.screenshot(f"splash-{len(frames):02d}", splash)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            break  # the splash closed meanwhile
        frames.append(light_share(shot))
        if shot.share_of(INK) > 0.6 and shot.count_of(BULLSEYE, 40) > 50:
            painted = shot
    check(frames and max(frames) < 0.05, f"the splash showed light before its page: {frames}")
    check(painted, f"the splash page did not paint ink and its red mark in {len(frames)} frames")
    check(not splash.decorated, "the splash window has decorations")
    check(is_centred(splash), f"the splash is not centred: at {splash.x},{splash.y}")
    print(f"splash: {len(frames)} frames until painted, largest light share {max(frames):.3f}")


def main_hidden_while_loading(world):
    seen = []

    def look_at_windows(request):
        if request.route == "/" and not seen:
            seen.append([w.size for w in world.mapped()])

    serve_index(world, on_request=look_at_windows)
    world.launch()
    first = world.log.wait_for(lambda r: r.route == "/", BOOT_TIMEOUT_S)
    check(first and first.host == world.settings.app_host,
          f"the remote application was not asked for by main: {world.log.all()}")
    check(seen[0] == [SPLASH_SIZE], f"windows mapped while main loads: {seen[0]}")


def reveal_after_minimum(world):
    serve_index(world)
    _, started = world.launch()
    main, shown_at = wait_for_main(world)
    elapsed = shown_at - started
    check(elapsed >= MIN_REVEAL_S, f"main revealed {elapsed:.3f} s after start")
    check(elapsed < MIN_REVEAL_S + LATE_S, f"main revealed late: {elapsed:.3f} s after start")
    check(main.decorated, "main window lacks decorations")
    check(is_centred(main), f"main is not centred: at {main.x},{main.y}")
    gone_at = world.wait_for_no_window(SPLASH_SIZE, 10)
    check(gone_at is not None, "the splash window is still shown after the reveal")
    check(shows_remote_app(world, main), "main does not show the remote application")
    print(f"main revealed {elapsed * 1000:.0f} ms after exec; splash gone "
          f"{(gone_at - started) * 1000:.0f} ms after exec")


def desktop_token(world):
    serve_index(world)
    world.launch()
    top = world.log.wait_for(is_report("top"), BOOT_TIMEOUT_S)
    frame = world.log.wait_for(is_report("frame"), 20)
    check(top and top.query["token"] == "VizUvozivDesktop/2.0",
          f"top frame saw {top and top.query}")
    check(frame and frame.query["token"] == "undefined", f"iframe saw {frame and frame.query}")


def shows_offline_page(world, main, label="offline", timeout=20):
    def painted():
        shot = world.screenshot(label, main)
        return shot.share_of(PAPER, 3) > 0.6 and shot.count_of(BULLSEYE, 40) > 20
    return xdisplay.wait_for(painted, timeout, interval=0.2)[0]


# The countdown, "RETRYING IN 15s": 10 px monospace with 0.14em letter spacing, 7.42 px a
# character.
COUNTDOWN_CELL_PX = 7.42


def countdown_characters(shot):
    """How many characters the offline page's countdown, its lowest line of text in the middle
    of the window, has: 15 from "RETRYING IN 15s" to "10s", 14 from "9s" to "0s"."""
    row, middle = 3 * shot.width, range(3 * (shot.width // 4), 3 * (3 * shot.width // 4))
    dark = lambda y: min(shot.rgb[y * row + middle.start:y * row + middle.stop]) < 235
    bottom = next((y for y in range(shot.height - 1, -1, -1) if dark(y)), None)
    if bottom is None:
        return None
    left, right = shot.width, -1
    for y in range(max(0, bottom - 14), bottom + 1):
        line = shot.rgb[y * row + middle.start:y * row + middle.stop]
        inked = [i // 3 for i in range(0, len(line), 3) if min(line[i:i + 3]) < 235]
        if inked:
            left, right = min(left, inked[0]), max(right, inked[-1])
    return round((right - left + 1 + 3) / COUNTDOWN_CELL_PX)


def shows_fresh_offline_page(world, main, label):
    """The offline page, loaded again: its countdown starts over (at 15 s, two digits), where
    the page it replaced had counted down to 0."""
    def fresh():
        shot = world.screenshot(label, main)
        return (shot.share_of(PAPER, 3) > 0.6 and shot.count_of(BULLSEYE, 40) > 20
                and countdown_characters(shot) == 15)
    return xdisplay.wait_for(fresh, 20, interval=0.1)[0]


def shows_remote_app(world, main, timeout=20):
    blue = xdisplay.hex_colour(pages.REMOTE_BLUE)
    return xdisplay.wait_for(
        lambda: world.screenshot("main", main).share_of(blue) > 0.5, timeout, interval=0.2)[0]


def offline_then_retry(world):
    _, started = world.launch()
    main, shown_at = wait_for_main(world, OFFLINE_AFTER_S + BOOT_TIMEOUT_S)
    elapsed = shown_at - started
    check(elapsed >= OFFLINE_AFTER_S, f"main shown {elapsed:.1f} s after start, before the fallback")
    check(elapsed < OFFLINE_AFTER_S + LATE_S, f"offline page shown late: {elapsed:.1f} s")
    check(world.wait_for_no_window(SPLASH_SIZE, 10) is not None, "splash still shown")
    check(shows_offline_page(world, main), "the offline page's paper and red dot are not painted")
    serve_index(world)
    back = world.log.wait_for(lambda r: r.route == "/", 15 + LATE_S)
    check(back, "the offline page did not go back to the remote application")
    after = back.at - shown_at
    check(after >= 12, f"the retry came {after:.1f} s after the offline page was shown")
    check(back.host == world.settings.app_host and back.path == "/", f"retry went to {back}")
    print(f"offline page shown {elapsed:.2f} s after exec; retry {after:.2f} s later")


class ClosingListener:
    """Stands where the remote application should be and closes every connection at once, so
    that each load of it fails; records when each connection came."""

    def __init__(self, port=443):
        self.sock = socket.create_server((sandbox.SERVER_ADDRESS, port), reuse_port=False)
        self.sock.settimeout(0.2)
        self.connections = []
        self.running = True
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            self.connections.append(time.monotonic())
            conn.close()

    def first_after(self, instant, timeout):
        found, _ = xdisplay.wait_for(
            lambda: next((t for t in self.connections if t > instant), None), timeout, 0.1)
        return found

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


ROUNDS = 3


def offline_every_round(world):
    """The application stays unreachable: every retry of the offline page fails, and each time
    the offline page comes back and counts down again (only its countdown retries). Once the
    application is back, the next retry loads it."""
    closing = ClosingListener()
    world.launch()
    main, last = wait_for_main(world, OFFLINE_AFTER_S + BOOT_TIMEOUT_S)
    check(shows_offline_page(world, main), "the boot's fallback did not show the offline page")
    for n in range(1, ROUNDS + 1):
        attempt = closing.first_after(last + 1, 15 + LATE_S)
        check(attempt, f"round {n}: the offline page did not retry")
        check(attempt - last >= 12, f"round {n}: retried {attempt - last:.1f} s after the last")
        at_retry = countdown_characters(world.screenshot(f"offline-round-{n}-retry", main))
        check(shows_fresh_offline_page(world, main, f"offline-round-{n}"),
              f"round {n}: the offline page did not come back, counting from 15 s, after the "
              f"failed retry (its countdown had {at_retry} characters at the retry)")
        print(f"round {n}: retry {attempt - last:.1f} s after the last, offline page shown again")
        last = attempt
    closing.close()
    serve_index(world)
    back = world.log.wait_for(lambda r: r.route == "/", 15 + LATE_S)
    check(back and back.at - last >= 12, f"the retry after the application came back: {back}")
    check(shows_remote_app(world, main), "main does not show the application after its return")


PLAIN_LINK = "https://evil.test/plain"


def foreign_address(action, url):
    """A case where the remote page tries to open a foreign site: action(world, main) makes
    it try once; the address must reach the stand-in browser once and main stay."""

    def case(world):
        serve_index(world)
        world.launch()
        main, _ = wait_for_main(world)
        world.wait_for_no_window(SPLASH_SIZE, 10)
        check(shows_remote_app(world, main), "main does not show the remote application")
        action(world, main)
        acted_at = time.monotonic()
        xdisplay.wait_for(lambda: world.opened_in_browser(), 20)
        # The plain link is handed on after anything the attempt caused: once the browser has
        # it, a second opening of the attempt's address would be there too.
        click_at(300)(world, main)
        xdisplay.wait_for(lambda: PLAIN_LINK in world.opened_in_browser(), 20)
        opened = world.opened_in_browser()
        check(opened == [url, PLAIN_LINK],
              f"the browser was asked to open {opened}, not [{url}] once, then the plain link")
        alive = world.log.wait_for(lambda r: is_report("alive")(r) and r.at > acted_at + 1, 20)
        check(alive, "the remote page in main stopped running after the attempt")
        check([w.size for w in world.mapped()] == [MAIN_SIZE],
              f"windows after the attempt: {[w.size for w in world.mapped()]}")
        foreign = world.log.matching(lambda r: r.host not in world.settings.own_hosts)
        check(not foreign, f"the foreign site was asked for: {foreign}")

    return case


def click_at(y):
    return lambda world, main: xdisplay.click(world.display, main, 300, y)


def local_page_policy(world):
    """The offline page runs its own (hashed) script under its nonce'd style, and a script
    smuggled in through its return address (a javascript: address) never runs: the page
    goes to its built-in target instead."""
    local = world.settings.local_origin
    app = world.settings.remote_app_url
    leaked = f"{app}report?where=csp-broken"
    to_offline = lambda target: pages.navigate_script(
        f"{local}/offline.html?to={urllib.parse.quote(target, safe='')}")
    serve_index(world, after_load=to_offline(app + "?step=2"), extra_pages={
        "/?step=2": pages.index(to_offline(f"javascript:void(location.href='{leaked}')"))})
    world.launch()
    main, _ = wait_for_main(world)
    # The splash stays on top for a moment after the reveal, and main goes on to the offline
    # page only after its first page has loaded.
    world.wait_for_no_window(SPLASH_SIZE, 10)
    painted, _ = xdisplay.wait_for(
        lambda: world.screenshot("offline", main).share_of(PAPER, 3) > 0.6, 20, interval=0.2)
    check(painted, "the offline page's nonce'd style did not apply")
    came_back = world.log.wait_for(lambda r: r.path == "/?step=2", 15 + LATE_S)
    check(came_back, "the offline page's own script did not retry (is its hash listed?)")
    fallback = world.log.wait_for(
        lambda r: r.host == world.settings.maker_domain and r.path == "/app", 15 + LATE_S)
    check(fallback, "the offline page did not fall back to its built-in target")
    check(not world.log.matching(is_report("csp-broken")),
          "a script smuggled into a local page's address ran")


def csp_probe(world):
    """A local page with an inline event handler, eval and a second style sheet that the page
    table neither hashes nor nonces: only its hashed script and nonce'd style may work."""
    check(world.settings.csp_probe, "no program with the probe page given (--csp-probe)")
    serve_index(world, after_load=pages.navigate_script(
        f"{world.settings.local_origin}/csp-probe.html"))
    world.launch(program=world.settings.csp_probe)
    main, _ = wait_for_main(world)
    shot, _ = xdisplay.wait_for(lambda: (lambda s: s if s.share_of(PROBE_GREEN) > 0.6 else None)(
        world.screenshot("csp-probe", main)), 20, interval=0.2)
    check(shot, "the probe's nonce'd style did not apply")
    check(shot.share_of(PROBE_RED) < 0.01, "the probe's style without nonce applied")
    xdisplay.click(world.display, main, 300, 300)
    seen = world.log.wait_for(is_report("csp-probe"), 20)
    check(seen, "the probe page's hashed script did not report")
    expected = {"where": "csp-probe", "script": "ran", "eval": "blocked", "handler": "blocked"}
    check(seen.query == expected, f"the probe saw {seen.query}, not {expected}")


CASES = {
    "splash_painted": splash_painted,
    "main_hidden_while_loading": main_hidden_while_loading,
    "reveal_after_minimum": reveal_after_minimum,
    "desktop_token_top_frame_only": desktop_token,
    "offline_then_retry": offline_then_retry,
    "offline_every_round": offline_every_round,
    "blank_link_click": foreign_address(click_at(100), "https://evil.test/blank"),
    "window_open_click": foreign_address(click_at(500), "https://evil.test/x"),
    "local_page_policy": local_page_policy,
    "csp_probe": csp_probe,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
