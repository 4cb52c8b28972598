#!/usr/bin/python3
"""The web server of the bookmark tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens. With --tls CERT KEY it speaks https.
Paths: /status/<code> answers that status (302 and 301 point at /status/404,
so a client that follows them sees 404), /slow/<ms> answers 200 after that
many milliseconds, /meta/<kind> a page whose description is written as
<kind> says (double, single, bare, equiv, late: after the first 4,096
bytes, empty), /page/<name> a page titled "Page <name>" in two colours,
/log the paths asked for so far, one a line.
"""
import http.server
import socketserver
import ssl
import sys
import threading
import time

asked = []
lock = threading.Lock()

DESCRIPTION = "A page's summary, for tests"

META = {
    'double': '<meta name="description" content="%s">' % DESCRIPTION,
    'single': "<META Name=\"Description\" content='Single \"quoted\" description'>",
    'bare': '<meta name=description content=Bare>',
    'equiv': '<meta http-equiv="description" content="Told by http-equiv">',
    'late': None,
    'empty': '<meta name="description" content="">',
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send(self, status, body=b'', kind='text/html; charset=utf-8', extra=()):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        with lock:
            asked.append(path)
        parts = path.strip('/').split('/')
        if parts[0] == 'status' and len(parts) > 1:
            code = int(parts[1])
            extra = [('Location', '/status/404')] if code in (301, 302) else []
            self.send(code, b'<html><body>status %d</body></html>' % code, extra=extra)
        elif parts[0] == 'slow' and len(parts) > 1:
            time.sleep(int(parts[1]) / 1000.0)
            self.send(200, b'<html><body>slow</body></html>')
        elif parts[0] == 'meta' and len(parts) > 1 and parts[1] in META:
            tag = META[parts[1]]
            if tag is None:
                filler = '<!-- ' + 'x' * 5000 + ' -->'
                tag = filler + '<meta name="description" content="Too late to be read">'
            body = ('<html><head><title>Meta</title>%s</head><body>text</body></html>' % tag).encode('utf-8')
            self.send(200, body)
        elif parts[0] == 'page' and len(parts) > 1:
            name = parts[1]
            body = ('<!DOCTYPE html><html><head><title>Page %s</title></head>'
                    '<body style="margin:0;background:#ffffff"><div style="width:50%%;height:400px;'
                    'background:#2060c0"></div><p>Page %s</p></body></html>' % (name, name)).encode('utf-8')
            self.send(200, body)
        elif parts[0] == 'log':
            with lock:
                body = '\n'.join(asked).encode('utf-8')
            self.send(200, body, 'text/plain')
        else:
            self.send(404, b'<html><body>missing</body></html>')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(('127.0.0.1', 0), Handler)
    if len(sys.argv) >= 4 and sys.argv[1] == '--tls':
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print('PORT %d' % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends when the test closes our standard input.
    sys.stdin.read()
    server.shutdown()


main()
