"""The HTTPS "remote application" of a test: serves pages by host and path, and logs every
request with the time it arrived, so that a test can wait for what the program asked for."""

import http.server
import ssl
import threading
import time
import urllib.parse
from dataclasses import dataclass, field

import sandbox


@dataclass
class Request:
    host: str
    path: str
    at: float
    headers: dict = field(default_factory=dict)

    @property
    def route(self):
        return urllib.parse.urlsplit(self.path).path

    @property
    def query(self):
        return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))


@dataclass
class Response:
    body: bytes
    content_type: str = "text/html; charset=utf-8"
    status: int = 200
    headers: dict = field(default_factory=dict)


NOT_FOUND = Response(b"not found\n", "text/plain", 404)


class RequestLog:
    def __init__(self):
        self._requests = []
        self._changed = threading.Condition()

    def add(self, request):
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    def all(self):
        with self._changed:
            return list(self._requests)

    def wait_for(self, predicate, timeout):
        """The first logged request matching predicate, waiting up to timeout seconds."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                match = next((r for r in self._requests if predicate(r)), None)
                left = deadline - time.monotonic()
                if match or left <= 0:
                    return match
                self._changed.wait(left)

    def matching(self, predicate):
        return [r for r in self.all() if predicate(r)]


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        server = self.server
        host = (self.headers.get("Host") or "").split(":")[0]
        request = Request(host, self.path, time.monotonic(), dict(self.headers))
        if server.on_request:
            server.on_request(request)
        server.log.add(request)
        response = server.routes(request) or NOT_FOUND
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(response.body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(response.body)

    def log_message(self, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # The web engine may leave a handshake half-done when a test ends; that is not news.
    def handle_error(self, request, client_address):
        pass


def start_server(cert, key, routes, log=None, on_request=None, port=443):
    """Starts serving HTTPS on the namespace's server address; returns the server.

    routes(request) gives a Response or None (404). on_request(request) runs in the
    request's thread before the response is sent, to look at the world at that instant."""
    server = _Server((sandbox.SERVER_ADDRESS, port), _Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # The handshake then happens in the request's own thread, not in the accept loop.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    server.routes = routes
    server.log = log or RequestLog()
    server.on_request = on_request
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
