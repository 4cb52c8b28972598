# A real dovecot POP3 server on loopback in DIR (the mail peers' start_pop3,
# its Maildir filled with the messages here), plain and with TLS from the
# start, driven through "mailprobe pop3". Checks that the UIDL list equals the
# ids dovecot reports to Python's poplib, that RETR gives each stored file's
# bytes exactly (lines "." and ".." included), that DELE and QUIT remove a
# message, and that a wrong password fails with the server's text.
# Prints "skipped" when dovecot is not installed, else one line per fault and
# "checked N".
#   dovecot_check.py DIR MAILPROBE
import os, poplib, subprocess, sys
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mail_peers import start_pop3

out_dir, probe = sys.argv[1], sys.argv[2]
faults = []
messages = [
    b'From: a@example.org\r\nSubject: first\r\n\r\nbody one\r\n',
    b'From: b@example.org\r\nSubject: dots\r\n\r\n.\r\n..\r\n.leading\r\nend\r\n',
    b'From: c@example.org\r\nSubject: third\r\n\r\n' + b'line of text\r\n' * 2000,
]
started = start_pop3(out_dir, messages, 'right-password')
if started is None:
    print('skipped')
    sys.exit(0)
if started is False:
    print('dovecot did not start; see its log in ' + out_dir)
    sys.exit(1)
plain_port, tls_port, cert, stop = started
env = dict(os.environ, SSL_CERT_FILE=cert, SSL_CERT_DIR=os.path.join(out_dir, 'nocerts'), MAILPROBE_TIMEOUT_MS='10000')
checked = 0
try:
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
    stop()

for fault in faults:
    print(fault)
print('checked %d' % checked)
