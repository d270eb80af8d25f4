#!/usr/bin/env python3
"""End-to-end tests of the page-to-native channel: a local page in "main" runs the commands it
is granted; the remote application, its iframes, the splash, pages that call while they leave
and a call with a forged origin are refused, and nothing of theirs runs natively. The program
is a test build (--commands-probe) that logs every command that runs to standard error.

    commands.py CASE --program PATH --commands-probe PATH --out DIR ...
"""

import json
import threading
import urllib.parse
from dataclasses import dataclass

import harness
import pages
from harness import MAIN_SIZE, check

BOOT_TIMEOUT_S = 20
HOPS = 100
OTHER_HOST_PREFIX = "www."

OUTCOME = """
function outcome(promise) {
  return promise.then(function (v) { return 'ok:' + JSON.stringify(v); },
                      function (e) { return 'refused:' + e.message; });
}
"""

REMOTE_CALLS = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>{report}{outcome}
var ipc = window.__CORVEL_IPC__;
// Once the test has every report, main moves on to the local probe page, whose granted calls
// run after everything this page and its frames asked for.
function whenToldToGo() {{
  fetch('/next', {{cache: 'no-store'}}).then(function (r) {{ return r.text(); }}).then(function (t) {{
    if (t == 'go') location.href = '{local}/commands-probe.html';
    else setTimeout(whenToldToGo, 100);
  }}, function () {{ setTimeout(whenToldToGo, 100); }});
}}
Promise.all([
  outcome(ipc.invoke('window.title')),
  outcome(ipc.invoke('window.internal-toggle-maximize')),
  outcome(ipc.invoke('window.title', {{origin: '{local}', address: '{local}/offline.html'}})),
]).then(function (r) {{
  report('remote', {{title: r[0], maximize: r[1], forged: r[2]}});
  whenToldToGo();
}});
</script></head><body>
<iframe src="/same-frame"></iframe>
<iframe src="https://{other}/cross-frame"></iframe>
</body></html>
"""

# An iframe gets no channel of its own. A same-origin one can reach its parent's, whose calls
# carry the parent's address; a cross-origin one cannot reach it at all.
FRAME_CALLS = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>{report}{outcome}
var own = typeof window.__CORVEL_IPC__;
var parentIpc;
try {{ parentIpc = window.parent.__CORVEL_IPC__; }} catch (e) {{ parentIpc = undefined; }}
var call = parentIpc ? outcome(parentIpc.invoke('window.title'))
                     : Promise.resolve('unreachable');
call.then(function (r) {{ report('{where}', {{own: own, parent: r}}); }});
</script></head><body>frame</body></html>
"""

# Each hop leaves for the other side at once and calls on its way out.
HOP_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>{report}
var hop = Number(new URLSearchParams(location.search).get('hop') || 0);
if (hop >= {hops}) {{
  // The last hop ends on the local probe page, which stays and calls what it is granted.
  fetch('/report?where=hops-done&hop=' + hop, {{cache: 'no-store'}}).then(function () {{
    location.href = '{local}/commands-probe.html';
  }});
}} else {{
  location.href = '{local}/commands-probe.html?hop=' + hop;
  window.__CORVEL_IPC__.invoke('window.scale-factor');
}}
</script></head><body>hop</body></html>
"""


def is_report(where):
    return lambda r: r.route == "/report" and r.query.get("where") == where


def launch_probe(world):
    check(world.settings.commands_probe, "no commands probe program given (--commands-probe)")
    world.launch(program=world.settings.commands_probe)


@dataclass(frozen=True)
class Ran:
    """A command that ran: its window, the address stamped on the call, and the origin of the
    page committed in its web view when it ran."""
    command: str
    window: str
    address: str
    committed_origin: str


def origin(address):
    parts = urllib.parse.urlsplit(address)
    return f"{parts.scheme}://{parts.netloc}" if parts.scheme and parts.netloc else address


def commands_that_ran(world):
    ran = []
    with open(f"{world.dir}/program.stderr") as f:
        for line in f:
            if line.startswith("command ran: "):
                # "command ran: C in W from ADDRESS on COMMITTED"; nothing committed yet: empty.
                fields = line.split()[2:] + [""]
                command, window, address, committed = fields[0], fields[2], fields[4], fields[6]
                ran.append(Ran(command, window, address, origin(committed)))
    return ran


def serve(world, site, go=None, on_request=None):
    app_host = world.settings.app_host
    other = OTHER_HOST_PREFIX + world.settings.maker_domain
    frames = {
        "/same-frame": FRAME_CALLS.format(report=pages.REPORT, outcome=OUTCOME, where="same"),
        "/cross-frame": FRAME_CALLS.format(report=pages.REPORT, outcome=OUTCOME, where="cross"),
    }
    inner = pages.routes_for(app_host, site)

    def route(request):
        if go is not None and request.host == app_host and request.route == "/next":
            return pages.Response(b"go" if go.is_set() else b"wait", "text/plain")
        if request.host == other and request.route == "/report":
            return pages.Response(b"ok", "text/plain")
        if request.host in (app_host, other) and request.route in frames:
            return pages.html(frames[request.route])
        return inner(request)

    world.serve(route, on_request)


def wait_report(world, where, timeout=BOOT_TIMEOUT_S):
    seen = world.log.wait_for(is_report(where), timeout)
    check(seen, f"no report from {where} within {timeout} s")
    return seen.query


def granted_query(world):
    """The local probe page in "main" gets the results of granted commands; a window-changing
    command, bad arguments and the opened-links event are refused to it."""
    local = world.settings.local_origin
    serve(world, {"/": pages.index(pages.navigate_script(f"{local}/commands-probe.html"))})
    launch_probe(world)
    seen = wait_report(world, "commands")
    expected = {
        "version": 'ok:"0.5.0"',
        "join": 'ok:"a/c"',
        "image": 'ok:{"height":1,"width":1}',
        "setsize": "refused:command window.set-size is not allowed here",
        "badargs": 'refused:argument "paths" is not a list',
        "echo": 'ok:{"n":7}',
        "frame": "undefined",
    }
    for key, value in expected.items():
        check(seen.get(key) == value, f"{key}: {seen.get(key)!r}, expected {value!r}")
    check(seen["title"].startswith("ok:"), f"window.title: {seen['title']}")
    size = json.loads(seen["size"][3:])
    check(size["width"] > 0 and size["height"] > 0, f"window.inner-size: {seen['size']}")
    check(seen["links"].startswith("refused:") and "facility" in seen["links"],
          f"emitting the opened-links event: {seen['links']}")
    ran = commands_that_ran(world)
    check(Ran("window.title", "main", f"{local}/commands-probe.html", local) in ran,
          f"the granted call did not run natively: {ran}")
    check(not any(r.command == "window.set-size" for r in ran), f"a refused command ran: {ran}")


def only_local_page_calls(world, ran):
    """Every command that ran came from the local probe page and ran while it was committed,
    and its granted calls did run."""
    local = world.settings.local_origin
    strays = [r for r in ran if origin(r.address) != local or r.committed_origin != local]
    check(not strays, f"calls ran for another page than the local one: {strays}")
    check(Ran("window.title", "main", f"{local}/commands-probe.html", local) in ran,
          f"the local page's granted call did not run: {ran}")


def remote_refused(world):
    """The remote application, a same-origin and a cross-origin iframe in it, and a call with a
    forged origin argument are all refused; nothing runs and main stays as it is."""
    local = world.settings.local_origin
    other = OTHER_HOST_PREFIX + world.settings.maker_domain
    go = threading.Event()
    serve(world, {"/": REMOTE_CALLS.format(report=pages.REPORT, outcome=OUTCOME, local=local,
                                           other=other)}, go)
    launch_probe(world)
    seen = wait_report(world, "remote")
    for key, command in (("title", "window.title"), ("forged", "window.title"),
                         ("maximize", "window.internal-toggle-maximize")):
        check(seen[key] == f"refused:command {command} is not allowed here",
              f"{key}: {seen[key]!r}")
    same = wait_report(world, "same")
    check(same == {"where": "same", "own": "undefined",
                   "parent": "refused:command window.title is not allowed here"},
          f"same-origin iframe: {same}")
    cross = wait_report(world, "cross")
    check(cross == {"where": "cross", "own": "undefined", "parent": "unreachable"},
          f"cross-origin iframe: {cross}")
    main, _ = world.wait_for_window(MAIN_SIZE, BOOT_TIMEOUT_S)
    check(main, "main was not revealed at its own size (did a refused maximize run?)")
    go.set()
    wait_report(world, "commands")
    only_local_page_calls(world, commands_that_ran(world))


def splash_refused(world):
    """The splash page is local, but no grant names its window. The remote page is held until
    the splash has reported, so that the boot cannot close the splash first."""
    reported = threading.Event()

    def hold(request):
        if is_report("splash")(request):
            reported.set()
        elif request.host == world.settings.app_host and request.path == "/":
            reported.wait(60)

    serve(world, {"/": pages.index()}, on_request=hold)
    launch_probe(world)
    seen = wait_report(world, "splash")
    for key, command in (("title", "window.title"),
                         ("maximize", "window.internal-toggle-maximize")):
        check(seen[key] == f"refused:command {command} is not allowed here",
              f"{key}: {seen[key]!r}")
    check(not any(r.window == "splashscreen" for r in commands_that_ran(world)),
          f"a splash call ran: {commands_that_ran(world)}")


def calls_while_leaving(world):
    """HOPS times each way, a page sets off to the other side and calls at once. The remote
    page's calls are refused however late they arrive; the local page's run only as its own."""
    local = world.settings.local_origin
    serve(world, {"/": HOP_PAGE.format(report=pages.REPORT, hops=HOPS, local=local)})
    launch_probe(world)
    seen = wait_report(world, "hops-done", 100)
    check(seen["hop"] == str(HOPS), f"the hops stopped at {seen}")
    wait_report(world, "commands")
    ran = commands_that_ran(world)
    check(not any(r.command == "window.scale-factor" for r in ran),
          f"a call of the remote application ran: {ran}")
    only_local_page_calls(world, ran)
    hops = [r for r in ran if "?hop=" in r.address]
    print(f"local calls that ran before their page was replaced: {len(hops)} of {HOPS}")


CASES = {
    "granted_query": granted_query,
    "remote_refused": remote_refused,
    "splash_refused": splash_refused,
    "calls_while_leaving": calls_while_leaving,
}


if __name__ == "__main__":
    harness.run_cases(CASES)
