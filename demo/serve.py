#!/usr/bin/env python3
"""The demo site: serves the panel origin and the back-office origin locally.

The panel origin (http://127.0.0.1:18431 by default) serves panel-site/ with
the panel page at /panel; the back-office origin (http://localhost:18432 by
default) serves backoffice-site/. A third, foreign origin
(http://127.0.0.2:18433 by default, another site than the panel's) serves
hostile-site/: pages that attack the application from inside a panel page's
frame, for the security tests. A fourth (http://127.0.0.3:18434 by default,
another site again) stands in for a sign-in service that the panel sends its
window to: every answer carries "Referrer-Policy: no-referrer",

  /entrar?volta=<url>     a sign-in page whose form its own script submits
                          (POST /entrar) once the page has loaded
  POST /entrar            a 303 to /passo?volta=<url>
  /passo?volta=<url>      a 303 back to <url>, which must be a loopback http
                          address
Every origin also answers a few routes that the demo and the tests need:

  /download/<name>        a small text file sent as an attachment named <name>;
                          ?content=program sends the start of an ELF program
                          instead, ?content=script a shell script
  /slow-download/<name>   a large attachment sent at a limited rate, so that a
                          download's progress can be watched: ?size=<bytes>
                          (default 200 MB, at most 4 GiB) and ?rate=<bytes per
                          second> (default 10 MB/s, at least 1 kB/s)
  /broken-download/<name> an attachment whose connection is closed after part
                          of the announced body, so the download fails midway;
                          ?fail_after_ms=<n> keeps it open n ms first (at most
                          10 s; default 300)
  /redirect?to=<url>      a 302 answer that leads to <url>, whatever its scheme
  /drop                   the connection is closed without any answer (GET or
                          POST): a server that drops it
  POST <any other path>   a small page that shows what the form sent
  /panel/...              files under panel-site/panel/, else the panel page
  /ready                  an empty answer; the panel page requests it once its
                          load event has fired, which marks "page ready"
  /painted                an empty answer; the panel page requests it two
                          animation frames after its load event ("painted")
  /shown                  an empty answer; the panel page requests it two
                          animation frames after it becomes visible again
  ?delay_ms=<n>           on any GET: the answer waits n milliseconds (at most
                          60 s), so a test can see a window before its page or
                          watch a slow server

Each request can be written to a log file (one line per request: the
CLOCK_MONOTONIC time in seconds, then the request line), so that tests can see
which pages the application asked for and when.

Only the standard library is used. Stop the server with SIGTERM or Ctrl-C.
"""

import argparse
import html
import http.server
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse
from pathlib import Path

DEMO_DIR = Path(__file__).resolve().parent

DOWNLOAD_BODY = ("Relatório de demonstração da Zelvo.\n"
                 "Este arquivo foi baixado do site de demonstração.\n").encode("utf-8")

# What /download/<name>?content=... sends: files that run something whatever
# their name says.
DOWNLOAD_CONTENTS = {
    "program": b"\x7fELF\x02\x01\x01\x00" + b"\x00" * 8 + b"\x02\x00\x3e\x00" + b"\x00" * 44,
    "script": b"#!/bin/sh\necho 'um script baixado'\n",
}

# The broken download announces this many bytes but sends only the first part.
BROKEN_DOWNLOAD_ANNOUNCED = 4 * 1024 * 1024
BROKEN_DOWNLOAD_SENT = 64 * 1024

# The slow download: its default size and rate, and the bounds of both.
SLOW_DOWNLOAD_SIZE = 200 * 1000 * 1000
SLOW_DOWNLOAD_RATE = 10 * 1000 * 1000
SLOW_DOWNLOAD_MAX_SIZE = 4 * 1024 * 1024 * 1024
SLOW_DOWNLOAD_MIN_RATE = 1000
# Every slow download holds this text over and over, so its content can be
# checked at any offset.
SLOW_DOWNLOAD_PATTERN = b"Zelvo download de teste. "


# Routes that only mark a moment in the request log.
BEACONS = ("/ready", "/painted", "/shown")

# The longest wait ?delay_ms= may ask for, in milliseconds.
LONGEST_DELAY_MS = 60000

# The sign-in stand-in's page: its form is submitted by its own script, as
# single-sign-on pages do, once the page has loaded and a moment has passed.
SIGN_IN_PAGE = """<!DOCTYPE html>
<html lang="pt-BR">
<head><meta charset="utf-8"><title>Entrar (serviço de acesso de teste)</title></head>
<body>
<p>Entrando na Zelvo…</p>
<form id="entrar" method="post" action="/entrar">
  <input type="hidden" name="volta" value="{volta}">
  <input type="hidden" name="SAMLResponse" value="resposta-de-teste">
</form>
<script>
  window.addEventListener("load", async () => {{
    await new Promise((pronto) => setTimeout(pronto, 300));
    document.getElementById("entrar").submit();
  }});
</script>
</body>
</html>
"""


class RequestLog:
    """Appends one line per request to a file; shared by the server's threads."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8", buffering=1) if path else None

    def write(self, request_line):
        if self._file is None:
            return
        with self._lock:
            self._file.write(f"{time.monotonic():.6f} {request_line}\n")
            self._file.flush()


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Serves one site folder plus the special routes shared by both origins."""

    # Set per server class by make_server().
    site_root = None
    home_page = None
    request_log = None
    sign_in = False  # the sign-in stand-in's routes, with no Referer sent on

    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".html": "text/html; charset=utf-8",
                      ".css": "text/css; charset=utf-8",
                      ".js": "text/javascript; charset=utf-8"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=str(self.site_root), **kwargs)

    def parse_request(self):
        ok = super().parse_request()
        # Logged as soon as the request line is known, before it is answered,
        # so a reader never misses a request whose answer is still in flight.
        self.request_log.write(self.requestline)
        return ok

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        # The request log above replaces the default stderr access log.
        pass

    def end_headers(self):
        # The demo pages change while people work on them; never cache them.
        self.send_header("Cache-Control", "no-store")
        if self.sign_in:
            self.send_header("Referrer-Policy", "no-referrer")
        super().end_headers()

    def do_GET(self):
        self._delay_if_asked()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/drop":
            return self._drop()
        if self.sign_in:
            return self._sign_in_get(path)
        if path in BEACONS:
            return self._send_empty()
        if path.startswith("/download/"):
            return self._send_download(self._attachment_name(path, "/download/"))
        if path.startswith("/slow-download/"):
            return self._send_slow_download(self._attachment_name(path, "/slow-download/"))
        if path.startswith("/broken-download/"):
            return self._send_broken_download(self._attachment_name(path, "/broken-download/"))
        if path == "/redirect":
            return self._send_redirect_to_query()
        if path == "/" and self.home_page != "index.html":
            return self._redirect("/" + self.home_page.removesuffix(".html"))
        self._route_to_home_page(path)
        return super().do_GET()

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/drop":
            return self._drop()
        length = min(int(self.headers.get("Content-Length", "0") or 0), 1 << 20)
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        fields = urllib.parse.parse_qs(body)
        if self.sign_in and path == "/entrar":
            volta = fields.get("volta", [""])[0]
            return self._redirect("/passo?" + urllib.parse.urlencode({"volta": volta}), status=303)
        page = ("<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                "<title>Formulário recebido (teste)</title></head><body><p>Recebido: "
                + html.escape(body) + "</p></body></html>").encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def _drop(self):
        """Closes the connection without answering, as a failing server does."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _sign_in_get(self, path):
        volta = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("volta", [""])[0]
        if path == "/entrar":
            page = SIGN_IN_PAGE.format(volta=html.escape(volta, quote=True)).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        if path == "/passo":
            # Back to the panel only: this is no open redirector.
            back = urllib.parse.urlsplit(volta)
            if back.scheme != "http" or back.hostname not in ("127.0.0.1", "localhost"):
                return self.send_error(400)
            return self._redirect(volta, status=303)
        return self.send_error(404)

    def _send_redirect_to_query(self):
        target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", [""])[0]
        if not target or any(c in target for c in "\r\n"):
            return self.send_error(400)
        self._redirect(target)

    def _delay_if_asked(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        try:
            delay = int(query.get("delay_ms", ["0"])[0])
        except ValueError:
            return
        if delay > 0:
            time.sleep(min(delay, LONGEST_DELAY_MS) / 1000)

    def do_HEAD(self):
        path = urllib.parse.urlsplit(self.path).path
        if path in BEACONS:
            return self._send_empty()
        self._route_to_home_page(path)
        return super().do_HEAD()

    def _route_to_home_page(self, path):
        # Files under /panel/ (the feature pages) are served as they are; every
        # other address under /panel shows the panel page, as the real panel's
        # client-side routes do.
        if self.home_page != "panel.html":
            return
        if path == "/panel" or (path.startswith("/panel/")
                                and not os.path.isfile(self.translate_path(path))):
            self.path = "/panel.html"

    @staticmethod
    def _attachment_name(path, prefix):
        name = urllib.parse.unquote(path[len(prefix):])
        return name or "arquivo.txt"

    def _send_empty(self):
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _redirect(self, location, status=302):
        self.send_response(status)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _attachment_headers(self, name, length):
        quoted = urllib.parse.quote(name, safe="")
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length))
        self.send_header("Content-Disposition",
                         f"attachment; filename=\"{ascii_fallback(name)}\"; filename*=UTF-8''{quoted}")

    def _send_download(self, name):
        content = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("content", [""])[0]
        body = DOWNLOAD_CONTENTS.get(content, DOWNLOAD_BODY)
        self.send_response(200)
        self._attachment_headers(name, len(body))
        self.end_headers()
        self.wfile.write(body)

    def _query_int(self, name, default, low, high):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        try:
            value = int(query.get(name, [str(default)])[0])
        except ValueError:
            value = default
        return max(low, min(high, value))

    def _send_slow_download(self, name):
        size = self._query_int("size", SLOW_DOWNLOAD_SIZE, 0, SLOW_DOWNLOAD_MAX_SIZE)
        rate = self._query_int("rate", SLOW_DOWNLOAD_RATE, SLOW_DOWNLOAD_MIN_RATE, 1 << 40)
        self.send_response(200)
        self._attachment_headers(name, size)
        self.end_headers()
        block = SLOW_DOWNLOAD_PATTERN * (64 * 1024 // len(SLOW_DOWNLOAD_PATTERN) + 1)
        # Paced against the clock rather than by sleeping per chunk, so that
        # the rate holds however long each write takes.
        started = time.monotonic()
        sent = 0
        try:
            while sent < size:
                # Ten chunks a second, each the rate's share.
                chunk = max(1, min(size - sent, rate // 10))
                offset = sent % len(SLOW_DOWNLOAD_PATTERN)
                data = (block * (chunk // len(block) + 2))[offset:offset + chunk]
                self.wfile.write(data)
                sent += chunk
                ahead = sent / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
        except (BrokenPipeError, ConnectionResetError):
            # The client cancelled the download.
            self.close_connection = True

    def _send_broken_download(self, name):
        wait_ms = self._query_int("fail_after_ms", 300, 0, 10000)
        self.send_response(200)
        self._attachment_headers(name, BROKEN_DOWNLOAD_ANNOUNCED)
        self.end_headers()
        self.wfile.write(b"x" * BROKEN_DOWNLOAD_SENT)
        self.wfile.flush()
        # Give the client time to start saving before the connection drops.
        time.sleep(wait_ms / 1000)
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)


def ascii_fallback(name):
    """The file name for clients that ignore filename*: ASCII, no quotes."""
    return "".join(c if 32 <= ord(c) < 127 and c not in "\"\\" else "_" for c in name)


class LoopbackServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class IPv6Server(LoopbackServer):
    address_family = socket.AF_INET6


def make_server(host, port, site_root, home_page, request_log, sign_in=False):
    handler = type("Handler", (SiteHandler,), {
        "site_root": site_root, "home_page": home_page, "request_log": request_log, "sign_in": sign_in})
    server_class = IPv6Server if ":" in host else LoopbackServer
    return server_class((host, port), handler)


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=DEMO_DIR,
                        help="folder holding panel-site/ and backoffice-site/ (default: %(default)s)")
    parser.add_argument("--panel-port", type=int, default=18431)
    parser.add_argument("--backoffice-port", type=int, default=18432)
    parser.add_argument("--hostile-port", type=int, default=18433,
                        help="port of the foreign origin serving hostile-site/; 0: not served")
    parser.add_argument("--hostile-host", default="127.0.0.2",
                        help="loopback address of the foreign origin: another site than the panel's "
                             "127.0.0.1, so the engine's third-party rules apply to it (default: %(default)s)")
    parser.add_argument("--idp-port", type=int, default=18434,
                        help="port of the sign-in stand-in; 0: not served")
    parser.add_argument("--idp-host", default="127.0.0.3",
                        help="loopback address of the sign-in stand-in, a site of its own (default: %(default)s)")
    parser.add_argument("--panel-log", help="append the panel origin's requests to this file")
    parser.add_argument("--backoffice-log", help="append the back-office origin's requests to this file")
    parser.add_argument("--hostile-log", help="append the foreign origin's requests to this file")
    parser.add_argument("--idp-log", help="append the sign-in stand-in's requests to this file")
    parser.add_argument("--ready-file", help="create this file once every socket is listening")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(argv)
    panel_log = RequestLog(args.panel_log)
    backoffice_log = RequestLog(args.backoffice_log)
    panel_root = args.root / "panel-site"
    backoffice_root = args.root / "backoffice-site"
    for folder in (panel_root, backoffice_root):
        if not folder.is_dir():
            print(f"serve.py: missing site folder {folder}", file=sys.stderr)
            return 2

    try:
        servers = [
            make_server("127.0.0.1", args.panel_port, panel_root, "panel.html", panel_log),
            make_server("127.0.0.1", args.backoffice_port, backoffice_root, "index.html",
                        backoffice_log),
        ]
    except OSError as error:
        print(f"serve.py: cannot listen on ports {args.panel_port} and {args.backoffice_port}: {error}",
              file=sys.stderr)
        return 1
    hostile_root = args.root / "hostile-site"
    if args.hostile_port and hostile_root.is_dir():
        try:
            servers.append(make_server(args.hostile_host, args.hostile_port, hostile_root, "index.html",
                                       RequestLog(args.hostile_log)))
        except OSError as error:
            print(f"serve.py: cannot listen on port {args.hostile_port}: {error}", file=sys.stderr)
            return 1
    if args.idp_port:
        try:
            servers.append(make_server(args.idp_host, args.idp_port, hostile_root, "index.html",
                                       RequestLog(args.idp_log), sign_in=True))
        except OSError as error:
            print(f"serve.py: cannot listen on port {args.idp_port}: {error}", file=sys.stderr)
            return 1
    # "localhost" may resolve to ::1 first; answer there too when the machine
    # has IPv6 loopback, so the back-office origin never depends on the order.
    try:
        servers.append(make_server("::1", args.backoffice_port, backoffice_root, "index.html",
                                   backoffice_log))
    except OSError:
        pass

    for server in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    if args.ready_file:
        Path(args.ready_file).touch()
    print(f"painel: http://127.0.0.1:{args.panel_port}/panel   "
          f"back-office: http://localhost:{args.backoffice_port}/", flush=True)

    # The servers run on daemon threads, so leaving main() stops them.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        return 0

if __name__ == "__main__":
    os.chdir(DEMO_DIR)
    sys.exit(main())
