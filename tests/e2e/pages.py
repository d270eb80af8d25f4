"""The pages of the test's remote application. Each page reports what it sees by requesting
/report?where=...; the server's log is how a test learns it."""

import json

from remote_app import Response

REMOTE_BLUE = "#2347A0"

REPORT = """
function report(where, extra) {
  var q = 'where=' + encodeURIComponent(where);
  for (var k in (extra || {})) q += '&' + k + '=' + encodeURIComponent(extra[k]);
  fetch('/report?' + q, {cache: 'no-store'}).catch(function () {});
}
"""

# The head script runs while the page parses, before any other script of the page: what it
# reads is what the program put there beforehand.
INDEX = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Remote test application</title>
<script>{report}
report('top', {{token: String(window.__VIZUVOZIV_DESKTOP__), page: location.href}});
</script>
<style>
  html, body {{ margin: 0; height: 100%; background: {blue}; font: 20px sans-serif; color: #fff; }}
  .zone {{ position: absolute; left: 0; width: 100%; display: block; color: #fff; }}
  #blank {{ top: 0; height: 200px; background: {blue}; }}
  #plain {{ top: 200px; height: 200px; background: {blue}; }}
  #open {{ top: 400px; height: 200px; width: 100%; background: {blue}; border: 0; color: #fff;
           font: inherit; text-align: left; }}
  iframe {{ position: absolute; top: 620px; left: 0; width: 300px; height: 100px; border: 0; }}
</style></head>
<body>
<a class="zone" id="blank" target="_blank" href="https://evil.test/blank">a link to a new window</a>
<a class="zone" id="plain" href="https://evil.test/plain">a plain link to a foreign site</a>
<button class="zone" id="open">window.open</button>
<iframe src="/frame"></iframe>
<script>
document.getElementById('open').addEventListener('click', function () {{
  window.open('https://evil.test/x');
}});
var beat = 0;
window.addEventListener('load', function () {{
  setInterval(function () {{ report('alive', {{n: beat++}}); }}, 250);
  {after_load}
}});
</script>
</body></html>
"""

FRAME = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>{report}
report('frame', {{token: String(window.__VIZUVOZIV_DESKTOP__)}});
</script></head><body>frame</body></html>
"""


def index(after_load=""):
    return INDEX.format(report=REPORT, blue=REMOTE_BLUE, after_load=after_load)


def navigate_script(url, delay_ms=300):
    return f"setTimeout(function () {{ location.href = {json.dumps(url)}; }}, {delay_ms});"


def html(text):
    return Response(text.encode())


def routes_for(app_host, pages, any_path=None):
    """Routes: pages maps a path with its query ("/", "/?step=2") to HTML for the app host;
    /frame and /report always exist; any other path of the app host gets any_path, when
    given; every other host is a 404."""

    def route(request):
        if request.host != app_host:
            return None
        if request.route == "/report":
            return Response(b"ok", "text/plain")
        if request.route == "/frame":
            return html(FRAME.format(report=REPORT))
        page = pages.get(request.path) or pages.get(request.route) or any_path
        return html(page) if page else None

    return route
