#!/usr/bin/env python3
"""The demo network of Lumio影音 on 127.0.0.1 (Python 3 standard library only).

One process serves every site of the default settings, each on its own port:

  app       18080  the product's site: home page "/", applications page "//Apps/", the download
                   redirect "/dll/down.asp?u=LINK"; the home page requests "/__loaded?..." once
                   it has loaded
  portal    18081  the video portal: category pages "/", "/dsj/", "/dy/", "/zy/"
  playpage  18082  the portal's play pages "/u<digits>/v_<id>.html"
  search    18083  the file-sharing search site: "//search/<keyword>?page=N&mode=auto"
  mirror1   18084  update mirror 1: the files below --mirror1-dir
  mirror2   18085  update mirror 2: the files below --mirror2-dir, every answer delayed

Options: --<role>-port N for each role (0 = a free port; -1 = do not serve that role),
--mirror-dir DIR (both mirrors), --mirror1-dir / --mirror2-dir, --mirror2-delay-ms MS
(default 400), --log FILE (one line per request: role, method, target, status).

When every port is bound, the script prints the settings that point the programs at it, one
"NAME=VALUE" a line (LUMIO_APP_HOST=127.0.0.1:18080 ...), then the line "ready", and serves
until it gets SIGTERM or SIGINT.

  demo_site.py --expect KEYWORD PAGES   prints how many results a search of PAGES pages lists
"""

import argparse
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pages  # noqa: E402
import search_results  # noqa: E402

ROLES = [("app", 18080), ("portal", 18081), ("playpage", 18082), ("search", 18083),
         ("mirror1", 18084), ("mirror2", 18085)]


class Network:
    """What every handler needs to know: the hosts of the other roles and the mirror trees."""

    def __init__(self, args):
        self.args = args
        self.hosts = {}
        self.log_lock = threading.Lock()
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None

    def log(self, role, method, target, status):
        if not self.log_file:
            return
        with self.log_lock:
            self.log_file.write("%s %s %s %d\n" % (role, method, target, status))
            self.log_file.flush()


def split_target(target):
    # Not urlsplit: "//Apps/" and "//search/..." would be read as a network location.
    path, _, query = target.partition("?")
    return path, query


class Handler(BaseHTTPRequestHandler):
    server_version = "LumioDemo/1.0"
    role = ""
    network = None

    def target(self):
        # The request's own target: self.path has its leading slashes collapsed, and the pages
        # of this network live at "//Apps/" and "//search/".
        parts = self.requestline.split()
        return parts[1] if len(parts) >= 2 else self.path

    def log_message(self, format, *args):  # noqa: A002 - quiet; --log records requests
        pass

    def send_body(self, status, body, content_type="text/html; charset=utf-8", head=False,
                  extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if not head:
            self.wfile.write(body)
        self.network.log(self.role, self.command, self.target(), status)

    def not_found(self, head=False):
        self.send_body(404, "<h1>404 找不到页面</h1>".encode("utf-8"), head=head)

    def do_HEAD(self):
        self.handle_request(head=True)

    def do_GET(self):
        self.handle_request(head=False)

    def handle_request(self, head):
        try:
            getattr(self, "serve_" + self.role)(head)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_app(self, head):
        path, query = split_target(self.target())
        if path == "/":
            return self.send_body(200, pages.home_page(), head=head)
        if path in ("//Apps/", "/Apps/"):
            return self.send_body(200, pages.apps_page(), head=head)
        if path == "/__loaded":
            return self.send_body(204, b"", head=True)
        if path == "/dll/down.asp":
            return self.send_body(200, pages.download_page(query), head=head)
        self.not_found(head)

    def serve_portal(self, head):
        path, _ = split_target(self.target())
        body = pages.portal_page(path, self.network.hosts.get("playpage", ""))
        if body is None:
            return self.not_found(head)
        self.send_body(200, body, head=head)

    def serve_playpage(self, head):
        path, _ = split_target(self.target())
        body = pages.play_page(path)
        if body is None:
            return self.not_found(head)
        self.send_body(200, body, head=head)

    def serve_search(self, head):
        path, query = split_target(self.target())
        prefix = "/search/"
        if not path.lstrip("/").startswith(prefix[1:]):
            return self.not_found(head)
        keyword = urllib.parse.unquote_plus(path.lstrip("/")[len(prefix) - 1:], encoding="utf-8",
                                            errors="replace")
        try:
            page = int(urllib.parse.parse_qs(query).get("page", ["1"])[0])
        except ValueError:
            page = 1
        body, charset = search_results.render_page(keyword, page)
        self.send_body(200, body, "text/html; charset=" + charset, head=head)

    def serve_mirror(self, head, root, delay_ms):
        if delay_ms > 0:
            time.sleep(delay_ms / 1000.0)
        path, _ = split_target(self.target())
        relative = urllib.parse.unquote(path).lstrip("/")
        if not root or not relative:
            return self.not_found(head)
        base = os.path.realpath(root)
        full = os.path.realpath(os.path.join(base, relative))
        if not full.startswith(base + os.sep) or not os.path.isfile(full):
            return self.not_found(head)
        with open(full, "rb") as f:
            data = f.read()
        self.send_body(200, data, "application/octet-stream", head=head)

    def serve_mirror1(self, head):
        self.serve_mirror(head, self.network.args.mirror1_dir, 0)

    def serve_mirror2(self, head):
        self.serve_mirror(head, self.network.args.mirror2_dir, self.network.args.mirror2_delay_ms)


def parse_args(argv):
    parser = argparse.ArgumentParser(description="The Lumio demo network on 127.0.0.1.")
    for role, port in ROLES:
        parser.add_argument("--%s-port" % role, type=int, default=port)
    parser.add_argument("--mirror-dir", default="")
    parser.add_argument("--mirror1-dir", default="")
    parser.add_argument("--mirror2-dir", default="")
    parser.add_argument("--mirror2-delay-ms", type=int, default=400)
    parser.add_argument("--log", default="")
    parser.add_argument("--expect", nargs=2, metavar=("KEYWORD", "PAGES"))
    args = parser.parse_args(argv)
    args.mirror1_dir = args.mirror1_dir or args.mirror_dir
    args.mirror2_dir = args.mirror2_dir or args.mirror_dir
    return args


def main(argv):
    args = parse_args(argv)
    if args.expect:
        print(search_results.expected_results(args.expect[0], int(args.expect[1])))
        return 0

    network = Network(args)
    servers = {}
    for role, _ in ROLES:
        port = getattr(args, "%s_port" % role)
        if port < 0:
            continue
        handler = type("%sHandler" % role.capitalize(), (Handler,),
                       {"role": role, "network": network})
        server = ThreadingHTTPServer(("127.0.0.1", port), handler)
        server.daemon_threads = True
        servers[role] = server
        network.hosts[role] = "127.0.0.1:%d" % server.server_address[1]

    def url(role):
        return "http://%s/" % network.hosts[role] if role in network.hosts else ""

    settings = [("LUMIO_SITE_HOST", network.hosts.get("app", "")),
                ("LUMIO_APP_HOST", network.hosts.get("app", "")),
                ("LUMIO_PORTAL_HOST", network.hosts.get("portal", "")),
                ("LUMIO_PLAYPAGE_HOST", network.hosts.get("playpage", "")),
                ("LUMIO_SEARCH_HOST", network.hosts.get("search", "")),
                ("LUMIO_SITE_URL", url("app")),
                ("LUMIO_MIRROR1_URL", url("mirror1")),
                ("LUMIO_MIRROR2_URL", url("mirror2"))]
    for name, value in settings:
        if value:
            print("%s=%s" % (name, value))

    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("ready", flush=True)
    while not stop.wait(0.5):
        pass
    for server in servers.values():
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
