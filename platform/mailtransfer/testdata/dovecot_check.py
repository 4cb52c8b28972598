# A real dovecot POP3 server on loopback with its own configuration in DIR
# (a passwd-file user and a Maildir filled here), plain and with TLS from the
# start, driven through "mailprobe pop3". Checks that the UIDL list equals the
# ids dovecot reports to Python's poplib, that RETR gives each stored file's
# bytes exactly (lines "." and ".." included), that DELE and QUIT remove a
# message, and that a wrong password fails with the server's text.
# Prints "skipped" when dovecot is not installed, else one line per fault and
# "checked N".
#   dovecot_check.py DIR MAILPROBE
import os, poplib, pwd, grp, signal, socket, ssl, subprocess, sys, time
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import free_port, make_cert

out_dir, probe = sys.argv[1], sys.argv[2]
DOVECOT = '/usr/sbin/dovecot'
if not os.path.exists(DOVECOT):
    print('skipped')
    sys.exit(0)
faults = []
cert, key = make_cert(out_dir)



plain_port, tls_port = free_port(), free_port()
uid, gid = os.getuid(), os.getgid()
me = pwd.getpwuid(uid).pw_name
if uid == 0:
    login_user, internal_user = 'dovenull', 'dovecot'
else:
    login_user = internal_user = me
home = os.path.join(out_dir, 'home')
maildir = os.path.join(home, 'Maildir')
for sub in ('cur', 'new', 'tmp'):
    os.makedirs(os.path.join(maildir, sub))
messages = [
    b'From: a@example.org\r\nSubject: first\r\n\r\nbody one\r\n',
    b'From: b@example.org\r\nSubject: dots\r\n\r\n.\r\n..\r\n.leading\r\nend\r\n',
    b'From: c@example.org\r\nSubject: third\r\n\r\n' + b'line of text\r\n' * 2000,
]
for i, data in enumerate(messages):
    path = os.path.join(maildir, 'cur', '%d.M%dP1.zt,S=%d:2,' % (1700000000 + i, i, len(data)))
    open(path, 'wb').write(data)
if uid == 0:  # dovecot never runs mail processes as root: the mailbox belongs to nobody
    nobody = pwd.getpwnam('nobody')
    uid, gid = nobody.pw_uid, nobody.pw_gid
    for root, dirs, files in os.walk(home):
        for name in dirs + files + ['.']:
            os.chown(os.path.join(root, name), uid, gid)
open(os.path.join(out_dir, 'passwd'), 'w').write('mailuser:{PLAIN}right-password:%d:%d::%s\n' % (uid, gid, home))
for folder in ('run', 'state'):
    os.makedirs(os.path.join(out_dir, folder))
os.chmod(out_dir, 0o755)
config = os.path.join(out_dir, 'dovecot.conf')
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
'''.format(d=out_dir, cert=cert, key=key, login=login_user, internal=internal_user, plain=plain_port, tls=tls_port))

server = subprocess.Popen([DOVECOT, '-F', '-c', config], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
env = dict(os.environ, SSL_CERT_FILE=cert, SSL_CERT_DIR=os.path.join(out_dir, 'nocerts'), MAILPROBE_TIMEOUT_MS='10000')
checked = 0
try:
    for _ in range(100):
        try:
            socket.create_connection(('127.0.0.1', plain_port), timeout=1).close()
            socket.create_connection(('127.0.0.1', tls_port), timeout=1).close()
            break
        except OSError:
            if server.poll() is not None:
                break
            time.sleep(0.1)
    if server.poll() is not None:
        log = open(os.path.join(out_dir, 'dovecot.log')).read() if os.path.exists(os.path.join(out_dir, 'dovecot.log')) else ''
        print('dovecot did not start: %s %s' % (server.stderr.read().decode()[-500:], log[-500:]))
        sys.exit(0)

    pop = poplib.POP3('127.0.0.1', plain_port, timeout=10)
    pop.user('mailuser')
    pop.pass_('right-password')
    their_ids = [line.decode() for line in pop.uidl()[1]]
    pop.quit()

    def run(port, code, *extra, password='right-password'):
        return subprocess.run([probe, 'pop3', 'localhost', str(port), 'mailuser', str(code)] + list(extra),
                              input=(password + '\n').encode(), capture_output=True, env=env, timeout=60)

    for port, code in ((plain_port, 0), (tls_port, 1)):
        outs = [os.path.join(out_dir, 'retr%d-%d.eml' % (code, n)) for n in (1, 2, 3)]
        extra = []
        for n, out in zip((1, 2, 3), outs):
            extra += ['--retr', str(n), out]
        result = run(port, code, *extra)
        checked += 1
        if result.returncode != 0:
            faults.append('code %d: exit %d %r' % (code, result.returncode, result.stderr))
            continue
        lines = result.stdout.decode().splitlines()
        if lines[0] != '3' or lines[1:] != their_ids:
            faults.append('code %d: listing %r, dovecot %r' % (code, lines, their_ids))
        for out, data in zip(outs, messages):
            if open(out, 'rb').read() != data:
                faults.append('code %d: %s differs from the stored file' % (code, out))

    result = run(plain_port, 0, password='wrong-password')
    checked += 1
    if result.returncode != 1 or b'-ERR' not in result.stderr or b'wrong-password' in result.stderr:
        faults.append('wrong password: exit %d %r' % (result.returncode, result.stderr))

    result = run(plain_port, 0, '--dele', '2')
    checked += 1
    after = run(plain_port, 0)
    lines = after.stdout.decode().splitlines()
    if result.returncode != 0 or lines[0] != '2' or [l.split()[1] for l in lines[1:]] != [their_ids[0].split()[1], their_ids[2].split()[1]]:
        faults.append('delete: %r %r' % (result.stderr, lines))
finally:
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()

for fault in faults:
    print(fault)
print('checked %d' % checked)
