#!/usr/bin/python3
"""The web server of the mail preview's picture tests, on 127.0.0.1 and a free port.

Usage: picture_server.py [FOLDER] [--tls CERT KEY] [--delay SECONDS]

Prints "PORT <n>" once it listens. Every picture request first waits
--delay seconds (0 by default), so that requests overlap.

Paths:
  /pic/<rrggbb>/<name>   200, a 24 x 16 PNG of that one colour
  /host/<name>           200, a 24 x 16 PNG whose colour comes from the Host
                         header: 127.0.0.1 gives 0000ff, any other host ff0000
  /redirect/<n>/<rrggbb>/<name>
                         302 (301, 307 and 308 in turn) to /redirect/<n-1>/...,
                         and /redirect/0/... is /pic/<rrggbb>/<name>
  /tohttp/<port>/<name>  302 to http://127.0.0.1:<port>/pic/00ff00/<name>
  /missing/<name>        404
  /error/<name>          500
  /drop/<name>           the connection closed without an answer
  /big/<name>            200 announcing 30 MB, then 30 MB of bytes
  /stats                 "<most picture requests open at once> <picture requests>"
  /log                   every picture path asked for, one a line
The server ends by itself after 300 seconds.
"""
import http.server
import os
import socketserver
import ssl
import struct
import sys
import threading
import time
import zlib

args = sys.argv[1:]
if args and not args[0].startswith('--'):
    args.pop(0)  # the folder the shared test launcher names: not used here
tls = None
delay = 0.0
while args:
    option = args.pop(0)
    if option == '--tls':
        tls = (args.pop(0), args.pop(0))
    elif option == '--delay':
        delay = float(args.pop(0))

lock = threading.Lock()
open_now = 0
open_most = 0
asked = []


def png(colour, width=24, height=16):
    red, green, blue = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    row = b'\x00' + bytes((red, green, blue)) * width
    raw = row * height

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


REDIRECTS = (302, 301, 307, 308)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type='image/png', extra=()):
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Content-Type', content_type)
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global open_now, open_most
        path = self.path
        if path == '/stats':
            with lock:
                text = '%d %d' % (open_most, len(asked))
            self.answer(200, text.encode(), 'text/plain')
            return
        if path == '/log':
            with lock:
                text = '\n'.join(asked)
            self.answer(200, text.encode(), 'text/plain')
            return
        with lock:
            open_now += 1
            asked.append(path)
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
        if kind == 'pic' and len(parts) >= 3:
            self.answer(200, png(parts[1]))
        elif kind == 'host':
            host = self.headers.get('Host', '').split(':')[0]
            self.answer(200, png('0000ff' if host == '127.0.0.1' else 'ff0000'))
        elif kind == 'redirect' and len(parts) >= 4 and parts[1].isdigit():
            left = int(parts[1])
            if left == 0:
                target = '/pic/%s/%s' % (parts[2], parts[3])
            else:
                target = '/redirect/%d/%s/%s' % (left - 1, parts[2], parts[3])
            self.answer(REDIRECTS[left % len(REDIRECTS)], b'', 'text/plain', [('Location', target)])
        elif kind == 'tohttp' and len(parts) >= 3 and parts[1].isdigit():
            target = 'http://127.0.0.1:%s/pic/00ff00/%s' % (parts[1], parts[2])
            self.answer(302, b'', 'text/plain', [('Location', target)])
        elif kind == 'missing':
            self.answer(404, b'not here\n', 'text/plain')
        elif kind == 'error':
            self.answer(500, b'broken\n', 'text/plain')
        elif kind == 'drop':
            self.close_connection = True
            self.connection.shutdown(2)
        elif kind == 'big':
            size = 30 * 1024 * 1024
            self.send_response(200)
            self.send_header('Content-Length', str(size))
            self.send_header('Content-Type', 'image/png')
            self.end_headers()
            block = b'\0' * 65536
            try:
                for _ in range(size // len(block)):
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.answer(404, b'unknown\n', 'text/plain')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


server = Server(('127.0.0.1', 0), Handler)
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(tls[0], tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Timer(300, lambda: os._exit(0)).start()
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
