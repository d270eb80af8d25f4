#!/usr/bin/env python3
"""Loopback servers for the updater's tests: an HTTPS (or plain HTTP) update server, or a
CONNECT proxy.

Writes the chosen port to --port-file once listening, and one JSON line per request to --log.
"""
import argparse
import json
import os
import select
import socket
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def log_request(path, line, headers):
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps({"line": line, "headers": {k.lower(): v for k, v in headers.items()}}) + "\n")


class UpdateHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, status, body, length=None, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def file(self, name):
        with open(os.path.join(self.server.docroot, os.path.basename(name)), "rb") as f:
            return f.read()

    def do_GET(self):
        log_request(self.server.log, self.requestline, self.headers)
        parts = urllib.parse.urlsplit(self.path).path.lstrip("/").split("/")
        route = getattr(self, "route_" + parts[0], None)
        if route is None:
            self.send_bytes(404, b"")
        else:
            route(parts[1:])

    def route_files(self, args):
        self.send_bytes(200, self.file(args[0]))

    def route_status(self, args):
        self.send_bytes(int(args[0]), b"")

    def route_redirect(self, args):
        hops = int(args[0])
        if hops == 0:
            return self.route_files(args[1:])
        self.send_response(302)
        self.send_header("Location", "/redirect/%d/%s" % (hops - 1, args[1]))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def route_to(self, args):
        """/to/<percent-encoded URL>: one redirect to that address, whatever its scheme."""
        self.send_response(302)
        self.send_header("Location", urllib.parse.unquote(args[0]))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def route_slow(self, args):
        body = self.file(args[0])
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        step = max(1, len(body) // 8)
        for i in range(0, len(body), step):
            self.wfile.write(body[i:i + step])
            self.wfile.flush()
            time.sleep(0.15)

    def route_chunked(self, args):
        body = self.file(args[0])
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for i in range(0, len(body), 65536):
            piece = body[i:i + 65536]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.wfile.write(b"0\r\n\r\n")

    def route_claims(self, args):
        self.send_bytes(200, b"x" * 16, length=int(args[0]))
        self.close_connection = True

    def route_truncated(self, args):
        body = self.file(args[0])
        self.send_bytes(200, body, length=len(body) + 100)
        self.close_connection = True


class ProxyHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_CONNECT(self):
        log_request(self.server.log, self.requestline, self.headers)
        host, port = self.path.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        self.send_response(200, "Connection established")
        self.end_headers()
        sockets = [self.connection, upstream]
        while True:
            ready, _, _ = select.select(sockets, [], [], 30)
            if not ready:
                break
            for s in ready:
                data = s.recv(65536)
                if not data:
                    upstream.close()
                    return
                (upstream if s is self.connection else self.connection).sendall(data)


class CountingServer(ThreadingHTTPServer):
    """Logs every accepted connection, so that a test can show none was made."""

    def process_request(self, request, client_address):
        log_request(self.log, "CONNECTION", {})
        super().process_request(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["https", "http", "proxy"], required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--docroot")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    handler = ProxyHandler if args.mode == "proxy" else UpdateHandler
    server = CountingServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.log = args.log
    server.docroot = args.docroot
    if args.mode == "https":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    # Tests end the server; this bound keeps a forgotten one from living on.
    threading.Timer(600, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
