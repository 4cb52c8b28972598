#!/usr/bin/python3
"""A stand-in for the support messaging service, for Sendora's tests.

    vlm_server.py CONFIG LOG [CERTIFICATE KEY]

Listens on 127.0.0.1 (a free port, printed on the first line of standard
output), with TLS when a certificate and key are given. Every request is
appended to LOG as one JSON line: method, request target, path, the raw query and body, the
query and form decoded with urllib.parse.parse_qs (Windows-1252, blank values
kept) and the headers. CONFIG (JSON, read at every request) says how to
answer: "check_status", "check_body", "check_hang" for the GET of
/vlm/recv_appmsg.php, "post_status", "post_body", "post_hang" for its POST,
and "cookie" (a Set-Cookie value the check answers with). A hanging answer
accepts the request and says nothing. Asked as a proxy (CONNECT), it records
the request and refuses it.
"""
import http.server
import json
import ssl
import sys
import threading
import time
import urllib.parse

CONFIG, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()


def decode(text):
    return urllib.parse.parse_qs(text, keep_blank_values=True, encoding="cp1252")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self, body):
        parts = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "target": self.path,
            "path": parts.path,
            "query_raw": parts.query,
            "query": decode(parts.query),
            "body_raw": body.decode("latin-1"),
            "form": decode(body.decode("latin-1")),
            "headers": {k.lower(): v for k, v in self.headers.items()},
        }
        with lock, open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self, prefix):
        with open(CONFIG, encoding="utf-8") as config_file:
            config = json.load(config_file)
        if config.get(prefix + "_hang"):
            time.sleep(60)
            return
        status = config.get(prefix + "_status", 200)
        payload = config.get(prefix + "_body", "").encode("latin-1")
        self.send_response(status)
        if prefix == "check" and config.get("cookie"):
            self.send_header("Set-Cookie", config["cookie"])
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def do_GET(self):
        self.record(b"")
        self.answer("check")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.record(self.rfile.read(length))
        self.answer("post")

    def do_CONNECT(self):
        # Asked as a proxy: recorded and refused.
        self.record(b"")
        self.send_response(502)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
