# Raw write-back and mbox files against Python's email and mailbox packages.
# DIR holds the parsing corpus (*.eml, made by python_walk.py); more messages
# with Received headers are added here. For each message:
#   "mimetool raw" gives the input's bytes exactly;
#   "mimetool edit --remove Received" gives the input less exactly the
#   Received header lines, and Python's email finds every other header as
#   before.
# Then an mbox written by mimetool is read by mailbox.mbox, and one written by
# mailbox.mbox is read by mimetool. Prints one line per fault and "checked N".
import email, mailbox, os, re, subprocess, sys
from email import policy

out_dir, tool = sys.argv[1], sys.argv[2]
faults = []

extra = {
    'received_crlf': (b'Received: from a.example.org (a [10.0.0.1])\r\n\tby b.example.org; Tue, 1 Jul 2003 10:52:37 +0200\r\n'
                      b'From: x@example.com\r\nReceived: from c by d;\r\n Tue, 1 Jul 2003 10:52:36 +0200\r\n'
                      b'Subject: =?utf-8?q?caf=C3=A9?=\r\nreceived: lower case one\r\nX-Keep: yes\r\n\r\nbody\r\nReceived: not a header\r\n'),
    'received_lf': (b'From sender@example.org Tue Jul  1 10:52:37 2003\nReturn-Path: <s@example.org>\n'
                    b'Received: by host; Tue, 1 Jul 2003\nFrom: s@example.org\nTo: t@example.org\nSubject: lf\n\nbody\n'),
    'received_no_body': b'Received: x\r\nSubject: no body\r\nX-Last: no line end',
}
for name, data in extra.items():
    open(os.path.join(out_dir, name + '.eml'), 'wb').write(data)


def without_received(data):
    """The bytes less every Received header line (with its folds)."""
    head_end = len(data)
    for sep in (b'\r\n\r\n', b'\n\n'):
        at = data.find(sep)
        if at >= 0:
            head_end = min(head_end, at + len(sep) // 2)
    head, body = data[:head_end], data[head_end:]
    lines = re.split(b'(?<=\n)', head)
    out, skipping = [], False
    for line in lines:
        if line[:1] in (b' ', b'\t') and skipping:
            continue
        skipping = line.lower().startswith(b'received:')
        if not skipping:
            out.append(line)
    return b''.join(out) + body


def headers(data):
    msg = email.message_from_bytes(data, policy=policy.compat32)
    return [(k.lower(), v) for k, v in msg.items() if k.lower() != 'received']


checked = 0
for name in sorted(os.listdir(out_dir)):
    if not name.endswith('.eml'):
        continue
    path = os.path.join(out_dir, name)
    data = open(path, 'rb').read()
    raw_out = os.path.join(out_dir, name + '.raw')
    subprocess.run([tool, 'raw', path, raw_out], check=True)
    if open(raw_out, 'rb').read() != data:
        faults.append('%s: raw write-back differs' % name)
    edit_out = os.path.join(out_dir, name + '.edit')
    subprocess.run([tool, 'edit', path, edit_out, '--remove', 'Received'], check=True)
    edited = open(edit_out, 'rb').read()
    if edited != without_received(data):
        faults.append('%s: --remove Received changed more than those lines' % name)
    if headers(edited) != headers(data):
        faults.append('%s: the other headers differ' % name)
    checked += 1

# An mbox written by us, read by Python.
messages = [
    b'From: a@example.org\r\nSubject: one\r\n\r\nfirst body\r\n',
    b'From: b@example.org\r\nSubject: two\r\n\r\nFrom here on the line is quoted\r\n>From already quoted\r\nend\r\n',
    b'From: c@example.org\r\nSubject: three\r\n\r\nno final line end',
]
files = []
for i, m in enumerate(messages):
    files.append(os.path.join(out_dir, 'm%d.msg' % i))
    open(files[-1], 'wb').write(m)
ours = os.path.join(out_dir, 'ours.mbox')
subprocess.run([tool, 'mbox-write', ours] + files, check=True)
box = mailbox.mbox(ours, create=False)
keys = box.keys()
if len(keys) != 3:
    faults.append('python finds %d messages in our mbox' % len(keys))
else:
    for key, original in zip(keys, messages):
        got = box.get_bytes(key)
        # Python's reader leaves mboxrd quoting in place; undo it as readers do.
        got = re.sub(rb'(?m)^>(>*From )', rb'\1', got)
        if got.rstrip(b'\r\n') != original.rstrip(b'\r\n'):
            faults.append('python reads %r for %r' % (got, original))
        if box.get_message(key)['subject'] is None:
            faults.append('python finds no subject in message %s' % key)
    if not box.get_message(keys[0]).get_from().startswith('- '):
        faults.append('from line %r' % box.get_message(keys[0]).get_from())
checked += 1

# An mbox written by Python, read by us.
theirs = os.path.join(out_dir, 'theirs.mbox')
box = mailbox.mbox(theirs)
python_messages = [b'From: p%d@example.org\nSubject: python %d\n\nbody %d\nFrom here too\nlast\n' % (i, i, i)
                   for i in range(3)]
for m in python_messages:
    box.add(m)
box.flush()
box.close()
read_dir = os.path.join(out_dir, 'read')
os.mkdir(read_dir)
result = subprocess.run([tool, 'mbox-read', theirs, read_dir], check=True, capture_output=True)
from_lines = result.stdout.decode().splitlines()
if len(from_lines) != 3 or not all(l.startswith('From MAILER-DAEMON ') for l in from_lines):
    faults.append('our reader finds %r' % from_lines)
for i, m in enumerate(python_messages):
    path = os.path.join(read_dir, '%d.eml' % (i + 1))
    if not os.path.exists(path) or open(path, 'rb').read() != m:
        faults.append('our reader reads message %d as %r' % (i, open(path, 'rb').read() if os.path.exists(path) else None))
checked += 1

for fault in faults:
    print(fault)
print('checked %d' % checked)
