# Mail peers on loopback for the tests of the mail section, from the dovecot
# and aiosmtpd start-up of the POP3/SMTP checks beside this file.
#   start_pop3(folder, messages, password) -> (plain port, TLS port,
#       certificate file, stop function): a real dovecot with a passwd-file
#       user "mailuser" whose Maildir holds the given messages (bytes), a
#       plain port and a TLS port on a fixture certificate for "localhost".
#       None when dovecot is not installed, False when it would not start.
#   start_smtp(folder, starttls=False, auth=None) -> (port, stop function):
#       aiosmtpd writing each received message to folder/NNN.eml and its
#       envelope recipients, one a line, to folder/NNN.rcpt. auth: a
#       (user, password) pair the server requires.
# Run under the system interpreter /usr/bin/python3.
#   mail_peers.py smtp FOLDER [--starttls] [--auth USER:PASSWORD]   starts
#       start_smtp and writes FOLDER/port (with --starttls, FOLDER/cert.pem
#       is the certificate for "localhost"; the sign-in waits for TLS)
#   mail_peers.py pop3 FOLDER PASSWORD FILE...  starts start_pop3 with the
#       files' bytes and writes "plain-port tls-port certificate" to
#       FOLDER/ports once both ports answer; exits 3 without dovecot, 4 when
#       it would not start
import os, pwd, socket, ssl, subprocess, sys, time, warnings
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import free_port, make_cert


DOVECOT = '/usr/sbin/dovecot'


def start_pop3(folder, messages, password):
    """As described at the top; a start that finds a port taken is tried
    again on other ports (a few times)."""
    if not os.path.exists(DOVECOT):
        return None
    for _ in range(3):
        started = start_pop3_once(folder, messages, password)
        if started is not None:
            return started
    return False


def start_pop3_once(folder, messages, password):
    os.makedirs(folder, exist_ok=True)
    cert, key = make_cert(folder)
    plain_port, tls_port = free_port(), free_port()
    while tls_port == plain_port:
        tls_port = free_port()
    uid, gid = os.getuid(), os.getgid()
    me = pwd.getpwuid(uid).pw_name
    login_user, internal_user = ('dovenull', 'dovecot') if uid == 0 else (me, me)
    home = os.path.join(folder, 'home')
    maildir = os.path.join(home, 'Maildir')
    for sub in ('cur', 'new', 'tmp'):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    for i, data in enumerate(messages):
        path = os.path.join(maildir, 'cur', '%d.M%dP1.zt,S=%d:2,' % (1700000000 + i, i, len(data)))
        open(path, 'wb').write(data)
    if uid == 0:  # dovecot never runs mail processes as root
        nobody = pwd.getpwnam('nobody')
        uid, gid = nobody.pw_uid, nobody.pw_gid
        for root, dirs, files in os.walk(home):
            for name in dirs + files + ['.']:
                os.chown(os.path.join(root, name), uid, gid)
    open(os.path.join(folder, 'passwd'), 'w').write('mailuser:{PLAIN}%s:%d:%d::%s\n' % (password, uid, gid, home))
    for sub in ('run', 'state'):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    os.chmod(folder, 0o755)
    config = os.path.join(folder, 'dovecot.conf')
    open(config, 'w').write('''
base_dir = {d}/run
state_dir = {d}/state
log_path = {d}/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <{cert}
ssl_key = <{key}
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
first_valid_uid = 0
first_valid_gid = 0
default_login_user = {login}
default_internal_user = {internal}
mail_location = maildir:~/Maildir
passdb {{
  driver = passwd-file
  args = {d}/passwd
}}
userdb {{
  driver = passwd-file
  args = {d}/passwd
}}
service pop3-login {{
  chroot =
  inet_listener pop3 {{
    port = {plain}
  }}
  inet_listener pop3s {{
    port = {tls}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
service imap-login {{
  chroot =
}}
'''.format(d=folder, cert=cert, key=key, login=login_user, internal=internal_user, plain=plain_port, tls=tls_port))
    server = subprocess.Popen([DOVECOT, '-F', '-c', config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Ready once both ports answer; a loaded machine may take a while. A
    # server that ends first (a port taken meanwhile) or never answers is
    # no server: None.
    deadline = time.monotonic() + 60
    while True:
        try:
            socket.create_connection(('127.0.0.1', plain_port), timeout=1).close()
            socket.create_connection(('127.0.0.1', tls_port), timeout=1).close()
            break
        except OSError:
            if server.poll() is not None or time.monotonic() > deadline:
                if server.poll() is None:
                    server.kill()
                server.wait()
                return None
            time.sleep(0.1)

    def stop():
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
    return plain_port, tls_port, cert, stop


def start_smtp(folder, starttls=False, auth=None):
    warnings.filterwarnings('ignore')
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult
    os.makedirs(folder, exist_ok=True)

    class Handler:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Handler.count += 1
            base = os.path.join(folder, '%03d' % Handler.count)
            open(base + '.rcpt', 'w').write(''.join(r + '\n' for r in envelope.rcpt_tos))
            open(base + '.eml.tmp', 'wb').write(envelope.original_content)
            os.rename(base + '.eml.tmp', base + '.eml')
            return '250 2.0.0 Stored as message %d' % Handler.count

    kwargs = {}
    if starttls:
        cert, key = make_cert(folder)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        kwargs.update(tls_context=context, require_starttls=True)
    if auth:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = auth_data.login == auth[0].encode() and auth_data.password == auth[1].encode()
            return AuthResult(success=ok, handled=False)
        # Behind STARTTLS the sign-in is refused until TLS is up, as a
        # submission server does; without it the plain sign-in is taken.
        kwargs.update(authenticator=authenticator, auth_required=starttls, auth_require_tls=starttls)
    controller = Controller(Handler(), hostname='127.0.0.1', port=free_port(), **kwargs)
    controller.start()
    return controller.port, controller.stop


if __name__ == '__main__' and len(sys.argv) >= 3 and sys.argv[1] == 'smtp':
    options = sys.argv[3:]
    auth = None
    if '--auth' in options:
        user, _, password = options[options.index('--auth') + 1].partition(':')
        auth = (user, password)
    port, stop = start_smtp(sys.argv[2], starttls='--starttls' in options, auth=auth)
    open(os.path.join(sys.argv[2], 'port.tmp'), 'w').write(str(port))
    os.rename(os.path.join(sys.argv[2], 'port.tmp'), os.path.join(sys.argv[2], 'port'))
    while True:
        time.sleep(3600)

if __name__ == '__main__' and len(sys.argv) >= 4 and sys.argv[1] == 'pop3':
    started = start_pop3(sys.argv[2], [open(name, 'rb').read() for name in sys.argv[4:]], sys.argv[3])
    if started is None:
        sys.exit(3)
    if started is False:
        sys.exit(4)
    plain, tls, cert, stop = started
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    open(os.path.join(sys.argv[2], 'ports.tmp'), 'w').write('%d %d %s' % (plain, tls, cert))
    os.rename(os.path.join(sys.argv[2], 'ports.tmp'), os.path.join(sys.argv[2], 'ports'))
    try:
        while True:
            time.sleep(3600)
    finally:
        stop()
