# Builds messages with "mimetool build" for every structure the message window
# makes (a rich body with or without pictures, attachments and a plain
# alternative; a plain body with or without attachments) in three charsets,
# then reads each with Python's email package (policy default) and checks:
# no defects, the expected tree, content types, charsets, file names,
# Content-IDs, decoded payloads, header texts, the "type" parameter, line
# lengths and CR LF line ends. Prints one line per fault and "checked N".
import base64, email, json, os, subprocess, sys
from email import policy

out_dir, tool = sys.argv[1], sys.argv[2]
faults = []
PNG = bytes(range(256)) * 4 + b'\x89PNG\r\n\x1a\n'
GIF = b'GIF89a' + bytes(range(200))
PDF = b'%PDF-1.4\n' + bytes((i * 13) % 256 for i in range(5000))

TEXTS = {
    'utf-8': ('Grüße, Привет, 日本語 — ünïcödé', 'Grüße aus Köln — Привет мир 日本語\nSecond line with = sign\n' + 'long ' * 30 + '\n'),
    'windows-1251': ('Привет из Windows-1251, съешь ещё этих булок', 'Привет, мир!\nЭто письмо в Windows-1251.\n'),
    'iso-2022-jp': ('日本語の件名です、テスト', '日本語の本文です。\n二行目。\n'),
}
NAMES = {'utf-8': 'Jürgen Groß', 'windows-1251': 'Иван Петров', 'iso-2022-jp': '山田太郎'}
FILE_NAMES = {'utf-8': 'Résumé ñ 文件 with a rather long name to need sections.pdf', 'windows-1251': 'Отчёт.pdf',
              'iso-2022-jp': '報告書.pdf'}


def part(kind, parent=-1, **fields):
    d = {'kind': kind, 'parent': parent}
    d.update(fields)
    return d


def picture(n, parent):
    data = PNG if n == 1 else GIF
    ext = 'png' if n == 1 else 'gif'
    return part('attachment', parent, type='image/' + ext, dataBase64=base64.b64encode(data).decode(),
                fileName='image%d.%s' % (n, ext), cid='<pic%d-3f2a@zentavo>' % n, disposition='inline')


def attachment(charset, parent=-1):
    return part('attachment', parent, type='application/pdf', dataBase64=base64.b64encode(PDF).decode(),
                fileName=FILE_NAMES[charset], disposition='attachment')


def rows(charset):
    subject, text = TEXTS[charset]
    html = '<p>' + text.replace('\n', '<br>') + '</p>\n'
    h = lambda parent=-1: part('text', parent, type='text/html', charset=charset, text=html)
    p = lambda parent=-1: part('text', parent, type='text/plain', charset=charset, text=text)
    alt = lambda parent=-1: part('container', parent, type='multipart/alternative')
    return {
        # name: (content type, params, parts, single body)
        'html_only': ('text/html', {}, [h()], None),
        'attachments_only': ('multipart/mixed', {}, [h(), attachment(charset)], None),
        'pictures_only': ('multipart/related', {'type': 'text/html'}, [h(), picture(1, -1), picture(2, -1)], None),
        'pictures_plain': ('multipart/related', {'type': 'multipart/alternative'},
                           [alt(), p(0), h(0), picture(1, -1), picture(2, -1)], None),
        'attachments_plain': ('multipart/mixed', {}, [alt(), p(0), h(0), attachment(charset)], None),
        'both_plain': ('multipart/mixed', {},
                       [part('container', -1, type='multipart/related', params={'type': 'multipart/alternative'}),
                        alt(0), p(1), h(1), picture(1, 0), picture(2, 0), attachment(charset)], None),
        'plain_body': ('text/plain', {}, [], text),
        'plain_body_attachment': ('multipart/mixed', {}, [attachment(charset)], text),
    }


def tree(msg):
    out = []
    def visit(m, parent):
        index = len(out)
        out.append((m.get_content_type(), parent, m))
        if m.is_multipart():
            for child in m.get_payload():
                visit(child, index)
    visit(msg, -1)
    return out


def expected_tree(ctype, parts, body):
    """(content type, parent) rows as the message must come out."""
    if body is not None and parts:
        parts = [part('text', -1, type='text/plain')] + [dict(q, parent=q['parent'] + 1 if q['parent'] >= 0 else -1)
                                                         for q in parts]
    if not parts:
        return [(ctype, -1)], [None]
    top_level = [i for i, q in enumerate(parts) if q['parent'] < 0]
    rows_, source = [], []
    def visit(i, parent):
        index = len(rows_)
        rows_.append((parts[i]['type'], parent)); source.append(parts[i])
        for j, q in enumerate(parts):
            if q['parent'] == i:
                visit(j, index)
    if not ctype.startswith('multipart/') and len(top_level) == 1:
        visit(top_level[0], -1)
    else:
        rows_.append((ctype, -1)); source.append(None)
        for i in top_level:
            visit(i, 0)
    return rows_, source


checked = 0
for charset in TEXTS:
    subject, text = TEXTS[charset]
    for name, (ctype, params, parts, body) in rows(charset).items():
        tag = '%s/%s' % (charset, name)
        description = {
            'from': '"%s" <sender@example.org>' % NAMES[charset],
            'to': '%s <to1@example.org>, "Doe, John" <john@example.com>, plain@example.net' % NAMES[charset],
            'cc': 'Ströme <cc@example.org>', 'bcc': 'hidden@example.org',
            'replyTo': 'sender@example.org',
            'subject': subject, 'date': 1700000000, 'priority': 1, 'charset': charset,
            'contentType': ctype, 'contentTypeParams': params, 'parts': parts,
            'headers': [['X-Mailer', 'Zentavo Mailer'], ['X-FeedURL', 'https://example.org/feed?a=1&b=2'],
                        ['X-Category', 'Новости, Технологии']],
        }
        if body is not None:
            description['body'] = body
        description_path = os.path.join(out_dir, name + '.json')
        out_path = os.path.join(out_dir, '%s-%s.eml' % (charset, name))
        json.dump(description, open(description_path, 'w'))
        result = subprocess.run([tool, 'build', description_path, out_path])
        if result.returncode != 0:
            faults.append('%s: build failed' % tag); continue
        data = open(out_path, 'rb').read()
        checked += 1
        head = data.split(b'\r\n\r\n', 1)[0]
        if b'\n' in data.replace(b'\r\n', b''):
            faults.append('%s: a line end that is not CR LF' % tag)
        for line in data.split(b'\r\n'):
            if len(line) > 78 and line in head.split(b'\r\n'):
                faults.append('%s: header line of %d characters' % (tag, len(line)))
            if len(line) > 998 or any(c > 127 for c in line):
                faults.append('%s: line not 7-bit or too long: %r' % (tag, line[:60]))
        msg = email.message_from_bytes(data, policy=policy.default)
        for (_, _, m) in tree(msg):
            if m.defects:
                faults.append('%s: defects %r' % (tag, m.defects))
        if str(msg['subject']) != subject:
            faults.append('%s: subject %r' % (tag, str(msg['subject'])))
        to = msg['to'].addresses
        if [(a.display_name, a.addr_spec) for a in to] != [(NAMES[charset], 'to1@example.org'), ('Doe, John', 'john@example.com'), ('', 'plain@example.net')]:
            faults.append('%s: to %r' % (tag, to))
        if msg['from'].addresses[0].display_name != NAMES[charset] or str(msg['cc']) != 'Ströme <cc@example.org>':
            faults.append('%s: from/cc %r %r' % (tag, str(msg['from']), str(msg['cc'])))
        if str(msg['x-category']) != 'Новости, Технологии' or msg['x-priority'] != '2' or msg['mime-version'] != '1.0':
            faults.append('%s: extra headers' % tag)
        if msg['date'].datetime.timestamp() != 1700000000 or not msg['message-id']:
            faults.append('%s: date or message id' % tag)
        got = tree(msg)
        want, source = expected_tree(ctype, parts, body)
        if [(t, p) for (t, p, _) in got] != want:
            faults.append('%s: tree %r, wanted %r' % (tag, [(t, p) for (t, p, _) in got], want)); continue
        for (t, _, m), src in zip(got, source):
            if src is None:
                if t.startswith('multipart/') and params and m.get_param('type') != params.get('type'):
                    faults.append('%s: type parameter %r' % (tag, m.get_param('type')))
                if not t.startswith('multipart/'):
                    if m.get_content_charset() != charset or m.get_content().replace('\r\n', '\n') != text:
                        faults.append('%s: single body' % tag)
                continue
            if src['kind'] == 'container':
                if src.get('params') and m.get_param('type') != src['params']['type']:
                    faults.append('%s: inner type parameter' % tag)
            elif src['kind'] == 'text':
                want_text = src.get('text', text)
                if m.get_content_charset() != charset or m.get_content().replace('\r\n', '\n') != want_text:
                    faults.append('%s: text part %s %r' % (tag, t, m.get_content()[:80]))
            else:
                if m.get_payload(decode=True) != base64.b64decode(src['dataBase64']):
                    faults.append('%s: payload of %s' % (tag, src['fileName']))
                if m.get_filename() != src['fileName']:
                    faults.append('%s: file name %r' % (tag, m.get_filename()))
                if src.get('cid') and m['content-id'] != src['cid']:
                    faults.append('%s: content id %r' % (tag, m['content-id']))
                if m.get_content_disposition() != src['disposition']:
                    faults.append('%s: disposition %r' % (tag, m.get_content_disposition()))
                # The RFC 2047 form older readers use sits beside the RFC 2231 one.
                if m.get_param('name') != src['fileName']:
                    faults.append('%s: name parameter %r' % (tag, m.get_param('name')))

for fault in faults:
    print(fault)
print('checked %d' % checked)
