# Sends messages with "mailprobe smtp" to real aiosmtpd servers on loopback:
# plain, STARTTLS required, STARTTLS with sign-in, TLS from the start (the
# submission port's way) and one without STARTTLS.
# Checks that the bytes arrive exactly (less the Bcc header), that the
# envelope holds every To, Cc and Bcc address, that codes 1 and 5 fail against
# a server without STARTTLS, and that a wrong password fails with the
# server's text. Prints one line per fault and "checked N".
#   smtp_check.py DIR MAILPROBE
import os, socket, ssl, subprocess, sys, time, warnings
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import free_port, make_cert
warnings.filterwarnings("ignore")
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

out_dir, probe = sys.argv[1], sys.argv[2]
faults = []
cert, key = make_cert(out_dir)
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)


class Handler:
    def __init__(self):
        self.envelopes = []

    async def handle_DATA(self, server, session, envelope):
        self.envelopes.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.original_content))
        return '250 2.0.0 Stored as message 17'


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == b'alice' and auth_data.password == b'S3cret pass'
    return AuthResult(success=ok, handled=False)



def start(**kwargs):
    handler = Handler()
    controller = Controller(handler, hostname='127.0.0.1', port=free_port(), **kwargs)
    controller.start()
    return controller, handler


message = (b'From: "Sender, S." <sender@example.org>\r\nTo: one@example.org, Two <two@example.org>\r\n'
           b'Cc: three@example.org\r\nBcc: hidden@example.net\r\nSubject: dots\r\n\r\n'
           b'.\r\n..\r\n.leading dot\r\nFrom a line\r\nlast\r\n')
without_bcc = message.replace(b'Bcc: hidden@example.net\r\n', b'')
path = os.path.join(out_dir, 'message.eml')
open(path, 'wb').write(message)
env = dict(os.environ, SSL_CERT_FILE=cert, SSL_CERT_DIR=os.path.join(out_dir, 'nocerts'), MAILPROBE_TIMEOUT_MS='5000')
recipients = ['one@example.org', 'two@example.org', 'three@example.org', 'hidden@example.net']


def probe_run(port, code, user=None, password='', implicit_port=None):
    args = [probe, 'smtp', 'localhost', str(port), str(code), path] + (['--user', user] if user else [])
    run_env = dict(env, MAILPROBE_IMPLICIT_TLS_PORT=str(implicit_port)) if implicit_port else env
    return subprocess.run(args, input=(password + '\n').encode(), capture_output=True, env=run_env, timeout=30)


checked = 0
servers = {
    'plain': start(),
    'starttls': start(tls_context=ctx, require_starttls=True),
    'auth': start(tls_context=ctx, require_starttls=True, authenticator=authenticator, auth_required=True),
    # TLS from the first byte, as on the submission port 465 (RFC 8314).
    'implicit': start(ssl_context=ctx, authenticator=authenticator, auth_required=True, auth_require_tls=False),
}
try:
    for name, code, user in [('plain', 0, None), ('starttls', 1, None), ('starttls', 5, None), ('auth', 3, 'alice')]:
        controller, handler = servers[name]
        before = len(handler.envelopes)
        result = probe_run(controller.port, code, user, 'S3cret pass')
        checked += 1
        if result.returncode != 0:
            faults.append('%s code %d: exit %d %s' % (name, code, result.returncode, result.stderr.decode()))
            continue
        if not result.stdout.decode().startswith('250 2.0.0 Stored'):
            faults.append('%s: last reply %r' % (name, result.stdout))
        got = handler.envelopes[before:]
        if len(got) != 1:
            faults.append('%s: %d messages arrived' % (name, len(got)))
            continue
        sender, rcpts, content = got[0]
        if sender != 'sender@example.org' or rcpts != recipients:
            faults.append('%s: envelope %r %r' % (name, sender, rcpts))
        if content != without_bcc:
            faults.append('%s: content %r' % (name, content))
    # On the TLS port a security code means TLS at once: the TLS-only peer
    # takes the message and the sign-in; STARTTLS there would find no answer.
    controller, handler = servers['implicit']
    for code in (1, 5):
        before = len(handler.envelopes)
        result = probe_run(controller.port, code, 'alice', 'S3cret pass', implicit_port=controller.port)
        checked += 1
        got = handler.envelopes[before:]
        if result.returncode != 0 or len(got) != 1 or got[0][2] != without_bcc:
            faults.append('implicit TLS code %d: exit %d %r' % (code, result.returncode, result.stderr))
    # Codes 1-5 need STARTTLS: against a server without it nothing is sent.
    controller, handler = servers['plain']
    for code in (1, 5):
        result = probe_run(controller.port, code)
        checked += 1
        if result.returncode == 0 or b'STARTTLS' not in result.stderr or len(handler.envelopes) != 1:
            faults.append('code %d without STARTTLS: exit %d %r' % (code, result.returncode, result.stderr))
    # A wrong password fails with the server's text and never shows the password.
    controller, handler = servers['auth']
    result = probe_run(controller.port, 1, 'alice', 'wrong-password-xyz')
    checked += 1
    if result.returncode == 0 or b'535' not in result.stderr or b'wrong-password-xyz' in result.stderr + result.stdout:
        faults.append('wrong password: exit %d %r' % (result.returncode, result.stderr))
    # No recipient: refused before connecting.
    open(path, 'wb').write(b'From: a@example.org\r\nSubject: nobody\r\n\r\nx\r\n')
    result = probe_run(1, 0)
    checked += 1
    if result.returncode != 1 or b'no recipient' not in result.stderr:
        faults.append('no recipient: exit %d %r' % (result.returncode, result.stderr))
finally:
    for controller, _ in servers.values():
        controller.stop()

for fault in faults:
    print(fault)
print('checked %d' % checked)
