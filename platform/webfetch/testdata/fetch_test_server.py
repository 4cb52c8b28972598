#!/usr/bin/python3
"""The web server of the fetch and download tests, on 127.0.0.1 and a free port.

Usage: fetch_test_server.py SENT_FOLDER [--tls CERT KEY] [--delay SECONDS]

Prints "PORT <n>" once it listens. Every body of a 2xx answer it sends is
also written to SENT_FOLDER under the requested path with "/" made "_", so a
test can compare what it received with what went out. Every GET first waits
--delay seconds (0 by default), so that requests overlap.

Paths (a proxy's absolute form "http://host:port/path" is taken the same):
  /ok/<n>/<name>     200, Content-Length, n random bytes (the same for the
                     same path, so a path asked for twice gives one body)
  /nolen/<n>/<name>  200 without Content-Length, n random bytes, then closed
  /slow/<n>/<name>   200, Content-Length n, half the bytes, then the rest
                     after /release (or after 20 seconds)
  /short/<n>/<name>  200, Content-Length n, half the bytes, then closed
  /redirect/<name>   302 to /ok/64/<name>
  /missing/<name>    404 with a small body
  /error/<name>      500 with a small body
  /auth              401 asking for basic authentication; records the
                     Authorization header it got ("none" without one)
  /agent             200, the request's User-Agent as the body
  /release           lets every /slow answer finish
  /stats             "<most requests open at once> <requests> <auth headers>"
The server ends by itself after 300 seconds.
"""
import http.server
import os
import random
import socketserver
import ssl
import sys
import threading
import time

args = sys.argv[1:]
sent_folder = args.pop(0)
tls = None
delay = 0.0
while args:
    option = args.pop(0)
    if option == '--tls':
        tls = (args.pop(0), args.pop(0))
    elif option == '--delay':
        delay = float(args.pop(0))

lock = threading.Lock()
released = threading.Event()
open_now = 0
open_most = 0
request_count = 0
auth_seen = []


def remember(path, body):
    name = path.strip('/').replace('/', '_') or 'root'
    with open(os.path.join(sent_folder, name), 'wb') as out:
        out.write(body)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self, status, body, length=True, extra=()):
        self.send_response(status)
        if length:
            self.send_header('Content-Length', str(len(body)))
        else:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.send_header('Content-Type', 'application/octet-stream')
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global open_now, open_most, request_count
        path = self.path
        if path.startswith('http://'):
            path = '/' + path.split('/', 3)[3] if path.count('/') >= 3 else '/'
        if path == '/stats':
            with lock:
                text = '%d %d %s' % (open_most, request_count, ','.join(auth_seen) or '-')
            self.answer(200, text.encode())
            return
        if path == '/release':
            released.set()
            self.answer(200, b'released')
            return
        with lock:
            open_now += 1
            request_count += 1
            open_most = max(open_most, open_now)
        try:
            if delay:
                time.sleep(delay)
            self.serve(path)
        finally:
            with lock:
                open_now -= 1

    def serve(self, path):
        parts = path.strip('/').split('/')
        kind = parts[0]
        if kind in ('ok', 'nolen', 'slow', 'short') and len(parts) >= 2 and parts[1].isdigit():
            body = random.Random(path).randbytes(int(parts[1]))
            if kind == 'ok':
                remember(path, body)
                self.answer(200, body)
            elif kind == 'nolen':
                remember(path, body)
                self.answer(200, body, length=False)
            else:
                half = len(body) // 2
                self.send_response(200)
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body[:half])
                self.wfile.flush()
                if kind == 'short':
                    self.close_connection = True
                    return
                released.wait(20)
                remember(path, body)
                self.wfile.write(body[half:])
        elif kind == 'redirect':
            target = '/ok/64/' + (parts[1] if len(parts) > 1 else 'target')
            self.answer(302, b'', extra=[('Location', target)])
        elif kind == 'missing':
            self.answer(404, b'not here\n')
        elif kind == 'error':
            self.answer(500, b'broken\n')
        elif kind == 'auth':
            with lock:
                auth_seen.append(self.headers.get('Authorization', 'none').replace(' ', '_'))
            self.answer(401, b'who are you\n', extra=[('WWW-Authenticate', 'Basic realm="test"')])
        elif kind == 'agent':
            self.answer(200, self.headers.get('User-Agent', '').encode())
        else:
            self.answer(404, b'unknown\n')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(('127.0.0.1', 0), Handler)
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(tls[0], tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Timer(300, lambda: os._exit(0)).start()
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
