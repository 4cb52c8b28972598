# A scripted POP3 server on loopback for what real servers don't do, driven
# through "mailprobe pop3": a UIDL line with a one-character id, a server that
# stops answering in the middle of RETR, a 10 MB reply line, "-ERR" to RETR,
# an endless UIDL listing, and a TLS session; and a scripted SMTP server that
# refuses EHLO (the client falls back to HELO) or never answers the end of
# DATA. Each case must end as expected within the time-out. Prints one line per fault and "checked N".
#   pop3_script_check.py DIR MAILPROBE
import os, socket, ssl, subprocess, sys, threading, time
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import free_port, make_cert

out_dir, probe = sys.argv[1], sys.argv[2]
faults = []
cert, key = make_cert(out_dir)
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)

MESSAGE = b'Subject: one\r\n\r\n.\r\n..\r\n.x\r\nbody\r\n'
STUFFED = b'Subject: one\r\n\r\n..\r\n...\r\n..x\r\nbody\r\n.\r\n'


def serve_smtp(conn, mode):
    f = conn.makefile('rb')
    conn.sendall(b'220 scripted ESMTP\r\n')
    in_data = False
    for raw in f:
        line = raw.rstrip(b'\r\n').decode()
        if in_data:
            if line == '.':
                in_data = False
                if mode == 'smtp-silent':
                    time.sleep(8)
                    return
                conn.sendall(b'250 queued as 42\r\n')
            continue
        verb = line.split(' ')[0].upper()
        if verb == 'EHLO':
            conn.sendall(b'502 EHLO not here\r\n')
        elif verb in ('HELO', 'MAIL', 'RCPT', 'QUIT'):
            conn.sendall(b'221 bye\r\n' if verb == 'QUIT' else b'250 ok\r\n')
            if verb == 'QUIT':
                return
        elif verb == 'DATA':
            conn.sendall(b'354 go on\r\n')
            in_data = True
        else:
            conn.sendall(b'500 what\r\n')


def serve(conn, mode):
    if mode.startswith('smtp'):
        return serve_smtp(conn, mode)
    f = conn.makefile('rb')
    conn.sendall(b'+OK scripted\r\n')
    for raw in f:
        line = raw.rstrip(b'\r\n').decode()
        verb = line.split(' ')[0].upper()
        if verb in ('USER', 'DELE', 'QUIT'):
            conn.sendall(b'+OK\r\n')
            if verb == 'QUIT':
                break
        elif verb == 'PASS':
            conn.sendall(b'+OK\r\n' if line == 'PASS right' else b'-ERR [AUTH] Authentication failed.\r\n')
        elif verb == 'STAT':
            conn.sendall(b'+OK 2 100\r\n')
        elif verb == 'UIDL':
            if mode == 'endless':
                conn.sendall(b'+OK\r\n')
                try:
                    n = 0
                    while True:
                        n += 1
                        conn.sendall(b''.join(b'%d uid%d\r\n' % (n * 1000 + i, i) for i in range(1000)))
                except OSError:
                    return
            conn.sendall(b'+OK\r\n1 a\r\n2 uid-two extra words\r\n.\r\n')
        elif verb == 'RETR':
            if mode == 'err':
                conn.sendall(b'-ERR no such message\r\n')
            elif mode == 'stall':
                conn.sendall(b'+OK\r\nSubject: half\r\n')
                time.sleep(8)
                return
            elif mode == 'hugeline':
                conn.sendall(b'+OK\r\n')
                try:
                    conn.sendall(b'x' * (10 * 1024 * 1024) + b'\r\n.\r\n')
                except OSError:
                    return
            else:
                conn.sendall(b'+OK\r\n' + STUFFED)
        else:
            conn.sendall(b'-ERR unknown\r\n')


def server(mode, tls=False):
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(5)

    def run():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            try:
                if tls:
                    conn = ctx.wrap_socket(conn, server_side=True)
                serve(conn, mode)
            except (OSError, ssl.SSLError):
                pass
            finally:
                conn.close()

    threading.Thread(target=run, daemon=True).start()
    return listener, listener.getsockname()[1]


env = dict(os.environ, SSL_CERT_FILE=cert, SSL_CERT_DIR=os.path.join(out_dir, 'nocerts'), MAILPROBE_TIMEOUT_MS='1500')
out = os.path.join(out_dir, 'retr.eml')


message_path = os.path.join(out_dir, 'message.eml')
open(message_path, 'wb').write(b'From: a@example.org\r\nTo: b@example.org\r\n\r\nbody\r\n')


def probe_run(mode, *extra, password='right', tls=False):
    listener, port = server(mode, tls)
    if mode.startswith('smtp'):
        args = [probe, 'smtp', 'localhost', str(port), '0', message_path]
    else:
        args = [probe, 'pop3', 'localhost', str(port), 'user', '1' if tls else '0'] + list(extra)
    try:
        result = subprocess.run(args, input=(password + '\n').encode(), capture_output=True, env=env, timeout=300)
    except subprocess.TimeoutExpired:
        result = None
    listener.close()
    return result


checked = 0
cases = [
    # mode, tls, options, password, exit status, stdout or stderr text wanted
    ('normal', False, ['--retr', '1', out, '--dele', '1'], 'right', 0, '2\n1 a\n2 uid-two\n'),
    ('normal', True, ['--retr', '1', out], 'right', 0, '2\n1 a\n2 uid-two\n'),
    ('normal', False, [], 'wrong', 1, '-ERR [AUTH] Authentication failed.'),
    ('err', False, ['--retr', '1', out], 'right', 1, '-ERR no such message'),
    ('stall', False, ['--retr', '1', out], 'right', 4, ''),
    ('hugeline', False, ['--retr', '1', out], 'right', 1, 'long'),
    ('endless', False, [], 'right', 1, 'larger'),
    ('smtp-helo', False, [], '', 0, '250 queued as 42\n'),
    ('smtp-silent', False, [], '', 4, ''),
]
for mode, tls, options, password, status, text in cases:
    if os.path.exists(out):
        os.remove(out)
    result = probe_run(mode, *options, password=password, tls=tls)
    checked += 1
    tag = '%s%s' % (mode, ' tls' if tls else '')
    if result is None:
        # A stalled or endless server must be left by the client's own
        # time-out or size limit, never by the harness.
        faults.append('%s: did not end by itself' % tag)
        continue
    if result.returncode != status:
        faults.append('%s: exit %d, wanted %d: %r' % (tag, result.returncode, status, result.stderr[:300]))
    if status == 0 and result.stdout.decode() != text:
        faults.append('%s: printed %r' % (tag, result.stdout))
    if status != 0 and text.lower() not in result.stderr.decode().lower():
        faults.append('%s: error %r' % (tag, result.stderr[:300]))
    if status == 0 and '--retr' in options and open(out, 'rb').read() != MESSAGE:
        faults.append('%s: retrieved %r' % (tag, open(out, 'rb').read()))
    if b'wrong' in result.stderr and password == 'wrong':
        faults.append('%s: the password shows in the error' % tag)

for fault in faults:
    print(fault)
print('checked %d' % checked)
