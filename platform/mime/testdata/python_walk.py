# Writes a corpus of messages with Python's email package (and a few damaged
# ones by hand) into DIR, then compares "mimetool tree" of each with a walk of
# Python's own parse (policy default). Prints one line per difference and a
# last line "checked N".
import base64, email, hashlib, json, os, subprocess, sys
from email import policy
from email.message import EmailMessage
from email.header import Header

out_dir, tool = sys.argv[1], sys.argv[2]
PNG = bytes(range(256)) * 3 + b'\x89PNG'
files = {}

def base(subject='Test', **headers):
    m = EmailMessage()
    m['From'] = headers.get('frm', '"Doe, John" <john.doe@example.com>')
    m['To'] = headers.get('to', 'Alice <alice@example.com>, bob@example.org')
    if 'cc' in headers: m['Cc'] = headers['cc']
    m['Subject'] = subject
    m['Date'] = headers.get('date', 'Tue, 01 Jul 2003 10:52:37 +0200')
    for k, v in headers.get('extra', {}).items(): m[k] = v
    return m

m = base('Plain text', extra={'X-Priority': '1 (Highest)'}); m.set_content('Hello\nWorld\n'); files['plain'] = m
m = base('Html', cc='Carol <carol@example.net>'); m.set_content('<p>Hi <b>there</b></p>\n', subtype='html'); files['html'] = m
m = base('Alternative'); m.set_content('plain body\n'); m.add_alternative('<p>html body</p>\n', subtype='html'); files['alternative'] = m
m = base('Related'); m.set_content('<p><img src="cid:img1@example"></p>\n', subtype='html')
m.add_related(PNG, 'image', 'png', cid='<img1@example>'); m.add_related(PNG[:100], 'image', 'gif', cid='<img2@example>'); files['related'] = m
m = base('Mixed', extra={'Importance': 'low'}); m.set_content('see attached\n')
m.add_attachment(PNG, maintype='application', subtype='pdf', filename='report.pdf')
m.add_attachment(b'col1,col2\n1,2\n', maintype='text', subtype='csv', filename='data.csv')
m.add_attachment(b'\x00\x01winmail', maintype='application', subtype='ms-tnef', filename='winmail.dat')
m.add_attachment(b'no name at all', maintype='application', subtype='octet-stream')
files['mixed'] = m
m = base('RFC 2231 name'); m.set_content('x\n')
m.add_attachment('Grüße aus Köln — ünïcödé\n'.encode('utf-8'), maintype='application', subtype='octet-stream', filename='Résumé ñ 文件.txt')
files['rfc2231'] = m
m = base('Приветствие по-русски'); m.set_content('Привет, мир! Это письмо в UTF-8.\n'); files['utf8'] = m
m = base('QP soft breaks'); m.set_content('A long line ' * 20 + 'with trailing words éàü.\nSecond line = equals\n', cte='quoted-printable'); files['qp'] = m
inner = base('Inner message'); inner.set_content('inner body\n')
m = base('Forwarded'); m.set_content('see below\n'); m.add_attachment(inner); files['rfc822'] = m
m = base('Display names', frm='Jörg Müller <joerg@example.de>', to='"O\'Brien, Pat" <pat@example.ie>, "Back\\\\slash \\"Q\\"" <q@example.com>, plain@example.org',
         cc='Zoë <zoe@example.net>'); m.set_content('names\n'); files['names'] = m
m = base('Forty'); m.replace_header('To', ', '.join('user%d@example.com' % i for i in range(40))); m.set_content('hi\n'); files['forty'] = m

for name, msg in files.items():
    with open(os.path.join(out_dir, name + '.eml'), 'wb') as f: f.write(msg.as_bytes(policy=policy.default))

def enc_subject(text, charset):
    return Header(text, charset).encode()

raw = {}
for cs, text in [('windows-1251', 'Привет из Windows-1251'), ('koi8-r', 'Привет из KOI8-R')]:
    raw[cs] = ('From: Ivan <ivan@example.ru>\nTo: olga@example.ru\nSubject: %s\nDate: Mon, 2 Feb 2015 08:00:00 +0300\n'
               'MIME-Version: 1.0\nContent-Type: text/plain; charset=%s\nContent-Transfer-Encoding: 8bit\n\n' %
               (enc_subject(text, cs), cs)).encode('ascii') + (text + '\nТекст письма.\n').encode(cs)
jp = '日本語の件名'
raw['iso-2022-jp'] = ('From: taro@example.jp\nTo: hanako@example.jp\nSubject: %s\nDate: Wed, 3 Mar 2021 12:00:00 +0900\n'
                      'Content-Type: text/plain; charset=ISO-2022-JP\nContent-Transfer-Encoding: 7bit\n\n' %
                      enc_subject(jp, 'iso-2022-jp')).encode('ascii') + '日本語の本文です。\n'.encode('iso-2022-jp')
data = bytes((i * 7) % 256 for i in range(1000))
b64 = base64.b64encode(data).decode()
lines, pos = [], 0
for width in [50, 73, 17, 76, 3, 1000]:
    lines.append(b64[pos:pos + width]); pos += width
raw['base64odd'] = ('From: a@example.com\nTo: b@example.com\nSubject: Odd base64\nContent-Type: multipart/mixed; boundary="b1"\n\n'
                    '--b1\nContent-Type: text/plain\n\nbody\n--b1\nContent-Type: application/octet-stream\n'
                    'Content-Disposition: attachment; filename="=?utf-8?b?%s?="\nContent-Transfer-Encoding: base64\n\n%s\n--b1--\n' %
                    (base64.b64encode('naïve файл.bin'.encode()).decode(), '\n'.join(l for l in lines if l))).encode()
raw['crlf'] = (b'From: x@example.com\r\nTo: y@example.com\r\nSubject: CRLF\r\n =?iso-8859-1?q?caf=E9?=\r\n'
               b'Content-Type: multipart/alternative; boundary=zz\r\n\r\n--zz\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n'
               b'line 1\r\n.\r\n..dot\r\n--zz\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--zz--\r\n')
raw['mixed_ends'] = b'From: x@example.com\r\nSubject: mixed\nContent-Type: text/plain\r\n\nline\r\nline2\nline3\r\n'
# Damaged ones.
raw['no_close'] = (b'From: a@example.com\nSubject: no close\nContent-Type: multipart/mixed; boundary="q"\n\n--q\n'
                   b'Content-Type: text/plain\n\npart one\n--q\nContent-Type: text/html\n\n<b>two</b>\n')
raw['never_boundary'] = b'From: a@example.com\nSubject: never\nContent-Type: multipart/mixed; boundary="nope"\n\nsome text\nmore\n'
raw['bad_base64'] = (b'From: a@example.com\nSubject: bad b64\nContent-Type: application/octet-stream; name=x.bin\n'
                     b'Content-Transfer-Encoding: base64\n\nAAEC!!*Aw==\nBA\n')
raw['unterminated_word'] = b'From: a@example.com\nSubject: =?utf-8?q?never_ends\nX-Priority: 5\n\nbody\n'
raw['bad_date'] = b'From: a@example.com\nDate: yesterday at noon\nSubject: bad date\n\nbody\n'
raw['zones'] = b'From: a@example.com\nDate: Fri, 21 Nov 1997 09:55:06 EST\nSubject: zones\n\nbody\n'
raw['huge_declared'] = (b'From: a@example.com\nSubject: declares 2 GB\nContent-Type: multipart/mixed; boundary=b\n\n--b\n'
                        b'Content-Type: application/octet-stream\nContent-Length: 2147483648\n'
                        b'Content-Disposition: attachment; filename="big.bin"; size=2147483648\n\nsmall\n--b--\n')
raw['no_colon'] = b'From: a@example.com\nSubject: no colon\nThis line is not a header\nX-After: 1\n\nbody\n'
raw['nested'] = (b'From: a@example.com\nSubject: nested\nContent-Type: multipart/mixed; boundary=o\n\n--o\n'
                 b'Content-Type: multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain\n\nin\n--i\n'
                 b'Content-Type: text/html\n\n<i>in</i>\n--i--\n--o\nContent-Type: image/png\nContent-ID: <p@x>\n'
                 b'Content-Disposition: INLINE\n\nPNG\n--o--\n')
for name, data in raw.items():
    with open(os.path.join(out_dir, name + '.eml'), 'wb') as f: f.write(data)

def priority(msg):
    xp = (msg.get('x-priority') or '').strip()
    if xp and xp[0] in '12345': return ['highest', 'high', 'normal', 'low', 'lowest'][int(xp[0]) - 1]
    for h in ('importance', 'x-msmail-priority'):
        v = (msg.get(h) or '').strip().lower()
        for word in ('high', 'low', 'normal'):
            if v.startswith(word): return word
    return 'normal'

def addrs(msg, name):
    h = msg[name]
    return ', '.join(str(a) for a in h.addresses) if h is not None else ''

def walk(msg):
    rows = []
    def visit(part, parent):
        index = len(rows)
        ctype = part.get_content_type()
        container = part.is_multipart() and ctype != 'message/rfc822'
        filename = part.get_filename() or ''
        disp = part.get_content_disposition() or ''
        if container: kind = 'container'
        elif part.get_content_maintype() == 'text' and not filename and disp != 'attachment': kind = 'text'
        else: kind = 'attachment'
        row = {'index': index, 'parent': parent, 'kind': kind, 'type': ctype,
               'charset': part.get_content_charset() or '', 'filename': filename,
               'cid': str(part.get('content-id', '')).strip(), 'disposition': disp}
        if container: row.update(size=0, sha256='')
        elif ctype == 'message/rfc822': row.update(size=None, sha256=None)
        else:
            body = part.get_payload(decode=True) or b''
            row.update(size=len(body), sha256=hashlib.sha256(body).hexdigest())
        rows.append(row)
        if container:
            for child in part.get_payload(): visit(child, index)
    visit(msg, -1)
    return rows

checked = 0
for name in sorted(os.listdir(out_dir)):
    if not name.endswith('.eml'): continue
    path = os.path.join(out_dir, name)
    msg = email.message_from_bytes(open(path, 'rb').read(), policy=policy.default)
    d = msg['date'].datetime if msg['date'] is not None else None
    if d is not None:
        if d.tzinfo is not None: d = d.astimezone(__import__('datetime').timezone.utc)
        date = d.strftime('%Y-%m-%dT%H:%M:%SZ')
    else: date = ''
    frm = str(msg['from'].addresses[0]) if msg['from'] is not None and msg['from'].addresses else ''
    expected = [{'subject': str(msg['subject'] or ''), 'from': frm, 'to': addrs(msg, 'to'), 'cc': addrs(msg, 'cc'),
                 'bcc': addrs(msg, 'bcc'), 'date': date, 'priority': priority(msg),
                 'charset': msg.get_content_charset() or ''}] + walk(msg)
    result = subprocess.run([tool, 'tree', path], capture_output=True)
    ours = [json.loads(line) for line in result.stdout.decode().splitlines()]
    if len(ours) != len(expected):
        print('%s: %d lines, Python %d' % (name, len(ours), len(expected)))
    for a, b in zip(ours, expected):
        for key, value in b.items():
            if value is None: continue
            if a.get(key) != value:
                print('%s: part %s key %s: ours %r, Python %r' % (name, b.get('index', 'message'), key, a.get(key), value))
    checked += 1
print('checked', checked)
