# Compares the feed items a check stored with Debian's feedparser on the same
# fixtures. The dump (one JSON object a line: "fixture", "url" and the
# stored "items" in feed order, each with its headers, date and body) comes
# from the test. Prints one line per difference and a last line "checked N".
#   feed_store_compare.py DUMP FEEDS_FOLDER
import calendar, datetime, html, json, os, re, sys
import feedparser

dump, feeds = sys.argv[1], sys.argv[2]


def norm(text):
    return re.sub(r'\s+', ' ', html.unescape(text or '')).strip()


def uid(text):
    out = ''
    for ch in text:
        try:
            ch.encode('cp1252')
            out += ch
        except UnicodeEncodeError:
            out += ''.join('%%%02X' % b for b in ch.encode('utf-8'))
    return out[:127]


def item_uid(e):
    return uid(e.get('link', '') or e.get('id', '') or e.get('title', '').strip() or
               ' '.join(e.get('summary', '').split()))


checked = 0
seen = set()  # unique ids are one table: an item met in an earlier feed is not stored again
for line in open(dump, encoding='utf-8'):
    stored = json.loads(line)
    path = os.path.join(feeds, stored['fixture'])
    d = feedparser.parse(open(path, 'rb').read(), response_headers={'content-location': stored['url']},
                         sanitize_html=False, resolve_relative_uris=False)
    items = stored['items']
    where = stored['fixture']
    entries = []
    for e in d.entries:
        key = item_uid(e)
        if key not in seen:
            seen.add(key)
            entries.append(e)

    def check(n, key, ours, theirs):
        if ours != theirs:
            print('%s item %d %s: ours %r, feedparser %r' % (where, n, key, ours, theirs))

    if len(items) != len(entries):
        print('%s: %d items stored, feedparser %d' % (where, len(items), len(entries)))
    for n, (ours, e) in enumerate(zip(items, entries)):
        link = e.get('link', '')
        check(n, 'X-ArticleLink', ours['X-ArticleLink'], link)
        check(n, 'id', ours['uid'], item_uid(e))
        check(n, 'Subject', ours['Subject'], e.get('title', '').strip())
        detail = e.get('author_detail', {})
        name, email = detail.get('name', ''), detail.get('email', '')
        check(n, 'X-AuthorName', ours['X-AuthorName'], name)
        check(n, 'X-AuthorEMail', ours['X-AuthorEMail'], email)
        check(n, 'From', ours['From'], email or name)
        check(n, 'X-Category', ours['X-Category'], ', '.join(t.get('term') or t.get('label') for t in e.get('tags', [])))
        enc = (e.get('enclosures') or [{}])[0]
        check(n, 'X-EnclosureURL', ours['X-EnclosureURL'], enc.get('href', ''))
        length = int(enc.get('length') or 0)
        check(n, 'X-EnclosureLength', ours['X-EnclosureLength'], str(length) if length > 0 else '')
        check(n, 'X-EnclosureType', ours['X-EnclosureType'], enc.get('type', ''))
        parsed = e.get('published_parsed') or e.get('updated_parsed')
        if parsed:
            date = datetime.datetime.utcfromtimestamp(calendar.timegm(parsed)).strftime('%Y-%m-%dT%H:%M:%SZ')
            check(n, 'EmailSentDate', ours['EmailSentDate'], date)
        content = e.get('content', [{}])[0].get('value', '') if e.get('content') else ''
        check(n, 'body', norm(ours['body']), norm(content or e.get('summary', '')))
    checked += 1
print('checked', checked)
