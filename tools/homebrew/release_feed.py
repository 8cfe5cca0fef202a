#!/usr/bin/python3
"""A release feed on 127.0.0.1 for tests and trying the installers: the application's feed,
the command-line tool's formula and the tool's archive.

  release_feed.py --port N --archive FILE [--tool-version V] [--app-version V --app-page URL]
                  [--tamper]

  GET /app.json        {"version": ..., "page": ...}            (404 without --app-version)
  GET /formula.json    {"version", "url", "sha256"}  the archive's address and its SHA-256
  GET /quorvel.tar.gz  the archive; with --tamper one byte is changed, so it no longer
                       matches the formula

Prints "listening <port>" once it answers (with --port 0 a free port is chosen)."""

import argparse
import hashlib
import http.server
import json
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--tool-version", default="0.2.0")
    parser.add_argument("--app-version")
    parser.add_argument("--app-page", default="https://127.0.0.1/release")
    parser.add_argument("--tamper", action="store_true")
    args = parser.parse_args()
    with open(args.archive, "rb") as f:
        archive = f.read()
    digest = hashlib.sha256(archive).hexdigest()
    served = archive
    if args.tamper and served:
        served = bytes([served[0] ^ 0xFF]) + served[1:]

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def answer(self, status, body, kind="application/json"):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            port = self.server.server_address[1]
            if self.path == "/app.json" and args.app_version:
                self.answer(200, json.dumps({"version": args.app_version, "page": args.app_page}).encode())
            elif self.path == "/formula.json":
                formula = {"version": args.tool_version, "url": "http://127.0.0.1:%d/quorvel.tar.gz" % port, "sha256": digest}
                self.answer(200, json.dumps(formula).encode())
            elif self.path == "/quorvel.tar.gz":
                self.answer(200, served, "application/gzip")
            else:
                self.answer(404, b'{"error":"not_found"}')

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("listening %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
