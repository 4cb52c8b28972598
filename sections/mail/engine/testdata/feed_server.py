# The feed checks' web server on loopback, plain and TLS (the mail peers'
# fixture certificate for "localhost"), both on free ports.
#   feed_server.py FOLDER FEEDS_FOLDER
# Writes "plain-port tls-port certificate" to FOLDER/ports once both listen.
#   /feeds/NAME          the file NAME of FEEDS_FOLDER
#   /missing             404
#   /redirect/N          a redirect to /redirect/N-1, /redirect/0 the RSS 2.0 fixture
#   /big                 60 MiB of a feed that never ends its first element
#   /bomb                a feed whose entities expand past every cap
#   /hang                reads the request and never answers
#   /long                an item with a 300-character link and one with a GUID only
#   .../regusers_vlm_rss.php  a support feed whose item's link and id hold the path
#   /status/N            an empty answer with status N
# POST .../send_r.php records "path body" in FOLDER/posts and answers 200;
# under /status/N it answers N, under /hang never.
# Every GET's path and query go to FOLDER/requests, one a line.
import http.server, os, socketserver, ssl, sys, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', '..', '..', '..', 'platform', 'mailtransfer', 'testdata'))
from loopback import make_cert  # noqa: E402

folder, feeds = sys.argv[1], sys.argv[2]
lock = threading.Lock()

SUPPORT = b'''<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Support</title><link>https://support.example/</link>
<item><title>Your question</title><link>https://support.example/m/PATH</link><guid>vlm-PATH</guid>
<author>agent-7@support.example (Agent Seven)</author>
<description>We have looked at it &amp;amp; fixed it.&lt;br&gt;Regards</description></item>
</channel></rss>'''

LONG_LINK = 'http://long.example/' + 'a' * 280
LONG = ('''<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Long</title><link>http://long.example/</link>
<item><title>Long link</title><link>%s</link><description>one</description></item>
<item><title>No link</title><guid isPermaLink="false">guid-without-link-42</guid><description>two</description></item>
</channel></rss>''' % LONG_LINK).encode()

BOMB = b'''<?xml version="1.0"?>
<!DOCTYPE rss [
<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
]>
<rss version="2.0"><channel><title>&f;</title><item><title>&f;</title></item></channel></rss>'''


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind='application/rss+xml', headers=()):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            with open(os.path.join(folder, 'requests'), 'a') as log:
                log.write(self.path + '\n')
        path = self.path.split('?')[0]
        try:
            if path.startswith('/feeds/'):
                name = os.path.basename(path)
                with open(os.path.join(feeds, name), 'rb') as f:
                    self.answer(200, f.read())
            elif path == '/missing':
                self.answer(404, b'not here', 'text/plain')
            elif path.startswith('/status/'):
                self.answer(int(path.split('/')[2]), b'', 'text/plain')
            elif path.startswith('/redirect/'):
                n = int(path.split('/')[2])
                if n <= 0:
                    with open(os.path.join(feeds, 'rss20.xml'), 'rb') as f:
                        self.answer(200, f.read())
                else:
                    self.answer(302, b'', 'text/plain', [('Location', '/redirect/%d' % (n - 1))])
            elif path == '/tohttp':
                self.answer(302, b'', 'text/plain', [('Location', 'http://localhost:%d/feeds/rss20.xml' % plain_port)])
            elif path == '/big':
                self.send_response(200)
                self.send_header('Content-Type', 'application/rss+xml')
                self.end_headers()
                self.wfile.write(b'<?xml version="1.0"?><rss version="2.0"><channel><title>')
                block = b'x' * (1 << 20)
                for _ in range(60):
                    self.wfile.write(block)
            elif path == '/bomb':
                self.answer(200, BOMB)
            elif path == '/hang':
                time.sleep(120)
            elif path == '/long':
                self.answer(200, LONG)
            elif path.endswith('/regusers_vlm_rss.php'):
                self.answer(200, SUPPORT.replace(b'PATH', path.strip('/').replace('/', '-').encode()))
            else:
                self.answer(404, b'', 'text/plain')
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length)
        path = self.path.split('?')[0]
        prefix = path[:-len('/send_r.php')] if path.endswith('/send_r.php') else None
        try:
            if prefix is None:
                self.answer(404, b'', 'text/plain')
            elif prefix.startswith('/status/'):
                self.answer(int(prefix.split('/')[2]), b'failed', 'text/plain')
            elif prefix == '/hang':
                time.sleep(120)
            else:
                with lock:
                    with open(os.path.join(folder, 'posts'), 'a') as log:
                        log.write('%s %s %s\n' % (path, body.decode('latin-1'), self.headers.get('User-Agent')))
                self.answer(200, b'ok', 'text/plain')
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


plain = Server(('127.0.0.1', 0), Handler)
plain_port = plain.server_address[1]
secure = Server(('127.0.0.1', 0), Handler)
cert, key = make_cert(folder)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
secure.socket = context.wrap_socket(secure.socket, server_side=True)
threading.Thread(target=plain.serve_forever, daemon=True).start()
threading.Thread(target=secure.serve_forever, daemon=True).start()
with open(os.path.join(folder, 'ports.tmp'), 'w') as f:
    f.write('%d %d %s' % (plain_port, secure.server_address[1], cert))
os.rename(os.path.join(folder, 'ports.tmp'), os.path.join(folder, 'ports'))
while True:
    time.sleep(3600)
