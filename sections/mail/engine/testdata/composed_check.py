# Reads composed messages with Python's email package (policy default) and
# checks each against what its case expects. Argument: a JSON file holding a
# list of cases; each names its message file and the expected facts:
#   tree         the content types as "type(child,child,...)"
#   type_param   the top's "type" parameter, or null for none
#   charset      the charset of every text part
#   texts        strings every text part (after decoding) must contain
#   inline       the inline parts' file names, in order; their Content-IDs
#                must differ and appear as "cid:" locations in the HTML
#   attachments  file name -> the bytes as hex
#   priority     the X-Priority value, or null for none
#   subject, from_name  the decoded subject and the sender's display name
# Prints "ok NAME" or "FAIL NAME: reason" per case.
import email
import email.policy
import json
import sys


def tree(part):
    kind = part.get_content_type()
    if part.is_multipart():
        return kind + '(' + ','.join(tree(child) for child in part.iter_parts()) + ')'
    return kind


def check(case):
    data = open(case['file'], 'rb').read()
    message = email.message_from_bytes(data, policy=email.policy.default)
    for part in message.walk():
        if part.defects:
            return 'defects %r in %s' % (part.defects, part.get_content_type())
    if tree(message) != case['tree']:
        return 'tree %s' % tree(message)
    if message.get_param('type') != case.get('type_param'):
        return 'type parameter %r' % message.get_param('type')
    if message['X-Mailer'] != 'Velm Zentavo v3.1 Mailer':
        return 'X-Mailer %r' % message['X-Mailer']
    if message['X-Priority'] != case.get('priority'):
        return 'X-Priority %r' % message['X-Priority']
    if 'subject' in case and message['Subject'] != case['subject']:
        return 'subject %r' % message['Subject']
    if 'from_name' in case and message['From'].addresses[0].display_name != case['from_name']:
        return 'from %r' % message['From']
    html = ''
    for part in message.walk():
        if part.get_content_maintype() == 'text' and part.get_content_disposition() is None:
            if part.get_content_charset() != case['charset']:
                return 'charset %r of %s' % (part.get_content_charset(), part.get_content_type())
            text = part.get_content()
            for wanted in case.get('texts', []):
                if wanted not in text:
                    return '%r not in the %s part: %r' % (wanted, part.get_content_type(), text[:200])
            if part.get_content_type() == 'text/html':
                html = text
    inline = [p for p in message.walk() if p.get_content_disposition() == 'inline']
    names = [p.get_filename() for p in inline]
    if names != case.get('inline', []):
        return 'inline parts %r' % names
    ids = [p['Content-ID'].strip('<>') for p in inline]
    if len(set(ids)) != len(ids):
        return 'Content-IDs repeat: %r' % ids
    for cid in ids:
        if ('cid:' + cid) not in html:
            return 'cid:%s not in the HTML' % cid
    attached = {p.get_filename(): p.get_content().hex() for p in message.walk()
                if p.get_content_disposition() == 'attachment'}
    if attached != case.get('attachments', {}):
        return 'attachments %r' % sorted(attached)
    return None


failures = 0
for case in json.load(open(sys.argv[1], encoding='utf-8')):
    reason = check(case)
    if reason:
        failures += 1
        print('FAIL %s: %s' % (case['name'], reason))
    else:
        print('ok %s' % case['name'])
sys.exit(1 if failures else 0)
