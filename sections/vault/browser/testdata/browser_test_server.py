#!/usr/bin/python3
"""The web server of the browser tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens. With --tls CERT KEY it speaks https.
Pages: /page/<name> (title "Page <name>", a site icon), /missing (404 with
"404 Not Found" in its title), /slow-page (waits for /release before its
picture arrives), /attachment (a shell script sent as an attachment),
/long/<anything> (title "long"), /log (every path asked for so far).
"""
import http.server
import socketserver
import ssl
import struct
import sys
import threading
import zlib

released = threading.Event()
asked = []
asked_lock = threading.Lock()


def png(width, height, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


ICON = png(16, 16, (220, 30, 30))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send(self, status, kind, body, extra=()):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def page(self, title, body='', icon=True):
        link = '<link rel="icon" type="image/png" href="/icon.png">' if icon else ''
        return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title>%s</head>'
                '<body><h1>%s</h1>%s</body></html>' % (title, link, title, body)).encode('utf-8')

    def do_GET(self):
        path = self.path
        with asked_lock:
            asked.append(path)
        if path.startswith('/page/'):
            name = path[len('/page/'):]
            self.send(200, 'text/html; charset=utf-8',
                      self.page('Page ' + name, '<p>A page of the browser tests, named %s.</p>' % name))
        elif path == '/icon.png' or path == '/favicon.ico':
            self.send(200, 'image/png', ICON)
        elif path == '/missing':
            self.send(404, 'text/html; charset=utf-8', self.page('404 Not Found', icon=False))
        elif path == '/slow-page':
            self.send(200, 'text/html; charset=utf-8', self.page('Slow', '<img src="/slow" width="10" height="10">'))
        elif path == '/slow':
            released.wait(60)
            self.send(200, 'image/png', ICON)
        elif path == '/release':
            released.set()
            self.send(200, 'text/plain', b'released')
        elif path == '/attachment':
            marker = self.server.marker
            body = ('#!/bin/sh\ntouch "%s"\n' % marker).encode('utf-8')
            self.send(200, 'application/x-sh', body,
                      [('Content-Disposition', 'attachment; filename="tool.sh"')])
        elif path.startswith('/long/'):
            self.send(200, 'text/html; charset=utf-8', self.page('long'))
        elif path == '/log':
            with asked_lock:
                text = '\n'.join(asked)
            self.send(200, 'text/plain; charset=utf-8', text.encode('utf-8'))
        else:
            self.send(404, 'text/plain', b'no such page')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(('127.0.0.1', 0), Handler)
    server.marker = sys.argv[sys.argv.index('--marker') + 1] if '--marker' in sys.argv else '/nonexistent'
    if '--tls' in sys.argv:
        at = sys.argv.index('--tls')
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[at + 1], sys.argv[at + 2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print('PORT %d' % server.server_address[1], flush=True)
    # Ends with the test: its standard input closes.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == '__main__':
    main()
