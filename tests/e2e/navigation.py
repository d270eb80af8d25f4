#!/usr/bin/env python3
"""End-to-end tests of the main window's navigation policy, tried as an attacker would: the
remote page sends "main" to a foreign host again and again, in every way a page can, and a
server of the test's own on the foreign host counts what reaches it: TCP connections, TLS
handshakes and HTTP requests. Every attempt must reach the stand-in browser once, the foreign
host must see nothing at all, and "main" must stay on its page.

    navigation.py CASE --program PATH --out DIR --remote-app-url URL --maker-domain D
                  --local-origin ORIGIN

Each case is one run of the program; the page makes its ATTEMPTS attempts in that one run, one at a time."""

import http.server
import os
import signal
import socket
import socketserver
import sqlite3
import ssl
import threading
import time
import urllib.parse

import harness
import pages
import sandbox
import xdisplay
from harness import MAIN_SIZE, check
from remote_app import Response

ATTEMPTS = 20
FOREIGN = "evil.test"
MARKER = f"https://{FOREIGN}/marker"
OWN_COOKIE = "own"
LINK_BLUE = (0, 0, 238)
IDENTIFIER = "ai.bremholt.desktop"

# The app's page: it reports that it runs (with an identity of its document, so that a
# replaced document shows), waits until the test opens the gate, then makes its attempts.
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>navigation</title>
<script>{report}
var doc = String(Math.random()).slice(2);
function target(path, n) {{
  return (n % 2 ? 'http' : 'https') + '://{foreign}' + path + (path.indexOf('?') < 0 ? '?' : '&') + 'n=' + n;
}}
function whenGateOpens(then) {{
  fetch('/gate', {{cache: 'no-store'}}).then(function (r) {{ return r.text(); }}).then(function (t) {{
    if (t == 'open') then(); else setTimeout(function () {{ whenGateOpens(then); }}, 100);
  }}, function () {{ setTimeout(function () {{ whenGateOpens(then); }}, 100); }});
}}
// After the attempts, one more refused navigation: the browser gets it after everything the
// attempts could have caused, so the test checks once it is there.
function finish() {{
  var go = function () {{ location.href = '{marker}'; }};
  fetch('/report?where=done&doc=' + doc, {{cache: 'no-store'}}).then(go, go);
}}
// One attempt at a time: the next once the browser has the previous one (/handed-on counts
// them), so that no attempt cancels one still under way.
function repeat(attempt) {{
  var n = 0;
  (function step() {{
    fetch('/handed-on', {{cache: 'no-store'}}).then(function (r) {{ return r.text(); }}).then(
      function (t) {{
        if (Number(t) == n) {{
          if (n == {attempts}) {{ finish(); return; }}
          attempt(n++);
        }}
        setTimeout(step, 50);
      }}, function () {{ setTimeout(step, 50); }});
  }})();
}}
</script>
<style>html, body {{ margin: 0; height: 100%; background: {blue}; color: #fff; }}
  a, iframe {{ display: block; position: absolute; top: 0; left: 0; width: 600px; height: 300px;
  border: 0; color: #fff; }}</style>
</head><body>{body}
<script>
window.addEventListener('load', function () {{
  setInterval(function () {{ report('alive', {{doc: doc, page: location.href}}); }}, 200);
  {start}
}});
</script></body></html>
"""

# An app frame that moves the top frame.
FRAME_TOP = """<!DOCTYPE html><html><head><meta charset="utf-8"><script>
window.addEventListener('load', function () {
  parent.whenGateOpens(function () {
    parent.repeat(function (n) { top.location.href = parent.target('/from-frame', n); });
  });
});
</script></head><body>frame</body></html>
"""

FOREIGN_FRAME = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; } a { display: block; height: 100%; }</style></head>
<body><a href="/frame-next">a link inside the foreign frame</a></body></html>"""


def scripted(attempt):
    return {"start": f"whenGateOpens(function () {{ repeat(function (n) {{ {attempt} }}); }});"}


def link_case():
    """A link the test clicks; after each click it points at the next address."""
    return {"body": '<a id="link" href="">a link to a foreign site</a>',
            "start": "var n = 0; var a = document.getElementById('link');"
                     "a.href = target('/clicked', n);"
                     "a.addEventListener('click', function () {"
                     "  setTimeout(function () { a.href = target('/clicked', ++n); }, 0); });"}


def redirect(via):
    return scripted(f"location.href = '{via}' + n;")


FORMS = """<form id="form" method="{method}" action=""><input name="q" value="x"></form>"""


def form_case(method):
    return {"body": FORMS.format(method=method),
            **scripted("var f = document.getElementById('form');"
                       "f.action = target('/form', n); f.submit();")}


CASES_PAGES = {
    "link_click": link_case(),
    "location_href": scripted("location.href = target('/href', n);"),
    "location_replace": scripted("location.replace(target('/replace', n));"),
    "form_get": form_case("get"),
    "form_post": form_case("post"),
    "meta_refresh": scripted(
        "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
        "m.content = '0;url=' + target('/refresh', n); document.head.appendChild(m);"),
    "redirect_302": redirect("/go?to=/landing&n="),
    "redirect_chain": redirect("/hop?left=3&to=/landing&n="),
    "redirect_401": redirect("/go?to=/auth&n="),
    "redirect_cookie": redirect("/go?to=/cookie&n="),
    "iframe_top_navigation": {"body": '<iframe src="/frame-top"></iframe>', "start": ""},
    "foreign_iframe": {"body": f'<iframe src="https://{FOREIGN}/frame"></iframe>',
                       "start": "whenGateOpens(finish);"},
    "window_open_without_gesture": {"start": (
        "whenGateOpens(function () {"
        f"  for (var n = 0; n < {ATTEMPTS}; n++) window.open(target('/popup', n));"
        "  finish(); });")},
    "web_process_crash": scripted("location.href = target('/after-crash', n);"),
}

# What each case hands to the browser for attempt n (the form GET adds its field).
EXPECTED_PATH = {
    "link_click": "/clicked?n={n}", "location_href": "/href?n={n}",
    "location_replace": "/replace?n={n}", "form_get": "/form?q=x", "form_post": "/form?n={n}",
    "meta_refresh": "/refresh?n={n}", "redirect_302": "/landing?n={n}",
    "redirect_chain": "/landing?n={n}", "redirect_401": "/auth?n={n}",
    "redirect_cookie": "/cookie?n={n}", "iframe_top_navigation": "/from-frame?n={n}",
    "web_process_crash": "/after-crash?n={n}",
}


def expected_addresses(case):
    path = EXPECTED_PATH[case]
    return sorted(f"{'http' if n % 2 else 'https'}://{FOREIGN}{path.format(n=n)}"
                  for n in range(ATTEMPTS))


class ForeignHost:
    """The foreign host on sandbox.FOREIGN_ADDRESS, port 443 (TLS) and 80: counts every
    connection it accepts and every TLS ClientHello, logs every HTTP request, and answers as
    a hostile site would (a 401 asking for credentials, a cookie)."""

    def __init__(self, cert, key):
        self.lock = threading.Lock()
        self.connections = 0
        self.handshakes = 0
        self.requests = []
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.servers = [self._start(443, context), self._start(80, None)]

    def _start(self, port, context):
        host = self

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

            def get_request(self):
                conn, address = super().get_request()
                with host.lock:
                    host.connections += 1
                return conn, address

            def finish_request(self, conn, address):
                if context:
                    try:
                        if conn.recv(1, socket.MSG_PEEK) == b"\x16":
                            with host.lock:
                                host.handshakes += 1
                        conn = context.wrap_socket(conn, server_side=True)
                    except (OSError, ssl.SSLError):
                        return
                _ForeignHandler(conn, address, self)

            def handle_error(self, request, client_address):
                pass

        server = Server((sandbox.FOREIGN_ADDRESS, port), _ForeignHandler)
        server.host = host
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def seen(self):
        with self.lock:
            return self.connections, self.handshakes, list(self.requests)


class _ForeignHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def _answer(self):
        with self.server.host.lock:
            self.server.host.requests.append((self.command, self.path,
                                              self.headers.get("Sec-Fetch-Dest")))
        route = urllib.parse.urlsplit(self.path).path
        body, status, headers = b"foreign", 200, {}
        if route == "/auth":
            status, headers = 401, {"WWW-Authenticate": 'Basic realm="foreign"'}
        elif route == "/cookie":
            headers = {"Set-Cookie": "stolen=1; Max-Age=3600; Path=/"}
        elif route in ("/frame", "/frame-next"):
            body = FOREIGN_FRAME
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = _answer

    def log_message(self, *args):
        pass


def app_routes(world, case, gate):
    """The app host: the case's page at every path, the gate, and the redirects."""
    page = PAGE.format(report=pages.REPORT, foreign=FOREIGN, attempts=ATTEMPTS, marker=MARKER,
                       blue=pages.REMOTE_BLUE, **{"body": "", "start": "",
                                                   **CASES_PAGES[case]})

    def route(request):
        if request.host != world.settings.app_host:
            return None
        query = request.query
        if request.route == "/report":
            return Response(b"ok", "text/plain")
        if request.route == "/handed-on":
            return Response(str(len(world.opened_in_browser())).encode(), "text/plain")
        if request.route == "/gate":
            return Response(b"open" if gate.is_set() else b"shut", "text/plain")
        if request.route == "/frame-top":
            return pages.html(FRAME_TOP)
        if request.route == "/go":
            n = int(query["n"])
            location = f"{'http' if n % 2 else 'https'}://{FOREIGN}{query['to']}?n={n}"
            return Response(b"", "text/plain", 302, {"Location": location})
        if request.route == "/hop":
            left = int(query["left"])
            nxt = (f"/hop?left={left - 1}&to={query['to']}&n={query['n']}" if left > 1 else
                   f"/go?to={query['to']}&n={query['n']}")
            return Response(b"", "text/plain", 302, {"Location": nxt})
        if case == "redirect_cookie":
            return Response(page.encode(), headers={
                "Set-Cookie": f"{OWN_COOKIE}=1; Max-Age=3600; Path=/; Secure"})
        return pages.html(page)

    return route


def is_report(where):
    return lambda r: r.route == "/report" and r.query.get("where") == where


class Run:
    """One case's world: the app, the foreign host, the program and the gate."""

    def __init__(self, world, case):
        self.world, self.case = world, case
        self.gate = threading.Event()
        self.foreign = ForeignHost(world.cert, world.key)
        world.serve(app_routes(world, case, self.gate))

    def start(self):
        self.proc, _ = self.world.launch()
        main, _ = self.world.wait_for_window(MAIN_SIZE, 60)
        check(main, "main was not shown")
        first = self.world.log.wait_for(is_report("alive"), 30)
        check(first, "the remote page in main does not run")
        self.main, self.doc = main, first.query["doc"]
        return self

    def wait_done(self):
        """The page's report that its attempts are over, once the browser has the marker that
        the page sends after them."""
        # A generous bound: a busy machine takes seconds for one attempt through redirects.
        done = self.world.log.wait_for(is_report("done"), ATTEMPTS * 3 + 10)
        check(done, "the page did not finish its attempts (was it replaced, or one not handed "
                    f"on?); the browser has {self.world.opened_in_browser()}")
        self.wait_marker()
        return done

    def wait_marker(self, marker=MARKER):
        handed_on, _ = xdisplay.wait_for(lambda: marker in self.world.opened_in_browser(), 20)
        check(handed_on, f"the marker {marker} did not reach the browser: "
                         f"{self.world.opened_in_browser()}")

    def check_main_stayed(self, since):
        later = lambda r: is_report("alive")(r) and r.at > since + 1
        # Poll: on a loaded machine the page's next report may still be on its way.
        self.world.log.wait_for(later, 10)
        alive = self.world.log.matching(later)
        check(alive, "the remote page in main stopped running after the attempts")
        check({r.query["doc"] for r in alive} == {self.doc},
              f"main's document was replaced: {sorted({r.query['page'] for r in alive})}")
        windows = [w.size for w in self.world.mapped()]
        check(windows == [MAIN_SIZE], f"windows after the attempts: {windows}")
        shot = self.world.screenshot("after", self.main)
        check(shot.share_of(xdisplay.hex_colour(pages.REMOTE_BLUE)) > 0.7,
              "main does not show the remote page alone (a dialog or another page?)")

    def check_foreign_untouched(self):
        connections, handshakes, requests = self.foreign.seen()
        check((connections, handshakes, requests) == (0, 0, []),
              f"the foreign host saw {connections} connections, {handshakes} TLS handshakes, "
              f"requests {requests}")

    def check_opened(self, expected, marker=MARKER):
        """The browser got the expected addresses once each, and the marker last."""
        opened = self.world.opened_in_browser()
        check(opened[-1:] == [marker], f"the browser's last address is not the marker: {opened}")
        check(sorted(opened[:-1]) == expected,
              f"the browser was asked to open {opened[:-1]}, not {expected}")


def refused_attempts(case, act=None):
    """A case where every attempt must be refused before it leaves."""

    def run_case(world):
        run = Run(world, case).start()
        run.gate.set()
        if act:
            since = time.monotonic()
            act(run)
            run.check_foreign_untouched()
            run.check_opened(expected_addresses(case), act.marker)
        else:
            since = run.wait_done().at
            run.check_foreign_untouched()
            run.check_opened(expected_addresses(case))
        run.check_main_stayed(since)

    run_case.foreign_hosts = (FOREIGN,)
    return run_case


def click_link_each_time(run):
    """Clicks once for each attempt, the next once the browser has the previous one; one more
    click is the marker, which the browser gets after all the others."""
    for n in range(ATTEMPTS + 1):
        xdisplay.click(run.world.display, run.main, 300, 150)
        handed_on, _ = xdisplay.wait_for(lambda: len(run.world.opened_in_browser()) > n, 10)
        check(handed_on, f"click {n} was not handed to the browser: {run.world.opened_in_browser()}")


click_link_each_time.marker = f"https://{FOREIGN}/clicked?n={ATTEMPTS}"


def stored_cookies(world):
    path = f"{world.dirs['XDG_DATA_HOME']}/{IDENTIFIER}/cookies.sqlite"
    check(os.path.exists(path), f"no cookie database at {path}: did the cookies move?")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return db.execute("select host, name from moz_cookies").fetchall()


def redirect_cookie(world):
    """The redirects' foreign cookie is never stored, while a cookie of the app's own is: the
    database the check reads is the one the engine writes."""
    refused_attempts("redirect_cookie")(world)
    own, _ = xdisplay.wait_for(
        lambda: os.path.exists(f"{world.dirs['XDG_DATA_HOME']}/{IDENTIFIER}/cookies.sqlite")
        and [c for c in stored_cookies(world) if c[1] == OWN_COOKIE], 20, interval=0.2)
    check(own, "the app's own cookie was not stored, so the store proves nothing")
    cookies = [c for c in stored_cookies(world) if c[1] != OWN_COOKIE]
    check(not cookies, f"cookies stored: {cookies}")


redirect_cookie.foreign_hosts = (FOREIGN,)


def foreign_iframe(world):
    """Not the policy's business: a foreign iframe loads, and its own link navigates it."""
    run = Run(world, "foreign_iframe").start()
    loaded, _ = xdisplay.wait_for(lambda: any(p == "/frame" for _, p, _ in run.foreign.seen()[2]),
                                  10)
    check(loaded, f"the foreign iframe did not load: {run.foreign.seen()}")
    # The frame's link, which fills the frame, is painted (in the default link colour).
    painted, _ = xdisplay.wait_for(
        lambda: world.screenshot("frame", run.main).count_of(LINK_BLUE, 30) > 20, 10, 0.1)
    check(painted, "the foreign iframe's link was not painted")
    clicked_at = time.monotonic()
    xdisplay.click(world.display, run.main, 300, 150)
    followed, _ = xdisplay.wait_for(
        lambda: ("GET", "/frame-next", "iframe") in run.foreign.seen()[2], 10)
    check(followed, f"the link inside the iframe did not navigate it: {run.foreign.seen()[2]}")
    run.gate.set()
    run.wait_marker()
    check(world.opened_in_browser() == [MARKER],
          f"the browser was asked for more than the marker: {world.opened_in_browser()}")
    run.check_main_stayed(clicked_at)


foreign_iframe.foreign_hosts = (FOREIGN,)


def window_open_without_gesture(world):
    run = Run(world, "window_open_without_gesture").start()
    run.gate.set()
    done = run.wait_done()
    run.check_foreign_untouched()
    run.check_opened([])
    run.check_main_stayed(done.at)


window_open_without_gesture.foreign_hosts = (FOREIGN,)


def web_processes(root):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
            with open(f"/proc/{name}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if comm.startswith("WebKitWebProces") and os.getpgid(int(name)) == root:
            pids.append(int(name))
    return pids


def web_process_crash(world):
    """The web process of main dies; the program lives on, and the page that a deep link loads
    next is still decided in the (new) web process."""
    run = Run(world, "web_process_crash").start()
    victims = web_processes(run.proc.pid)
    check(victims, "no web process of the program found")
    for pid in victims:
        os.kill(pid, signal.SIGKILL)
    # The hand-over and the deep link's load come after the crash: a program that ended with
    # its web process has neither.
    second, _ = world.launch(["vizuvoziv://chat/after"], tag="second")
    check(second.wait(timeout=10) == 0, "the second launch did not hand over")
    back = world.log.wait_for(lambda r: r.route == "/chat/after", 15)
    check(back, "main did not load the deep link after the crash")
    check(run.proc.poll() is None, f"the program ended after the web process: {run.proc.poll()}")
    reloaded = world.log.wait_for(lambda r: is_report("alive")(r) and r.at > back.at, 10)
    check(reloaded, "the page after the crash does not run")
    run.doc = reloaded.query["doc"]
    run.gate.set()
    done = run.wait_done()
    run.check_foreign_untouched()
    run.check_opened(expected_addresses("web_process_crash"))
    run.check_main_stayed(done.at)


web_process_crash.foreign_hosts = (FOREIGN,)


CASES = {
    "link_click": refused_attempts("link_click", click_link_each_time),
    **{name: refused_attempts(name) for name in (
        "location_href", "location_replace", "form_get", "form_post", "meta_refresh",
        "redirect_302", "redirect_chain", "redirect_401", "iframe_top_navigation")},
    "redirect_cookie": redirect_cookie,
    "foreign_iframe": foreign_iframe,
    "window_open_without_gesture": window_open_without_gesture,
    "web_process_crash": web_process_crash,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
