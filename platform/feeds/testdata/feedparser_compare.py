# Compares "feedtool FILE" with Debian's feedparser on every fixture given:
# link, id, title, author, categories, enclosure and date of every item, and
# description and content after white space is normalised. Prints one line
# per difference and a last line "checked N".
import calendar, html, json, re, subprocess, sys
import feedparser

tool, paths = sys.argv[1], sys.argv[2:]

def norm(text):
    return re.sub(r'\s+', ' ', html.unescape(text or '')).strip()

checked = 0
for path in paths:
    # Both read the fixture as if it came from this address, the last base
    # of its relative addresses.
    base = 'http://fixtures.example/feeds/' + path.split('/')[-1]
    d = feedparser.parse(open(path, 'rb').read(), response_headers={'content-location': base},
                         sanitize_html=False, resolve_relative_uris=False)
    result = subprocess.run([tool, path, base], capture_output=True)
    lines = [json.loads(l) for l in result.stdout.decode('utf-8').splitlines()]
    if result.returncode != 0 or not lines:
        print('%s: feedtool failed: %s' % (path, result.stderr.decode()))
        continue
    feed, items = lines[0], lines[1:]
    def check(where, key, ours, theirs):
        if ours != theirs:
            print('%s %s %s: ours %r, feedparser %r' % (path, where, key, ours, theirs))
    check('feed', 'title', feed['title'], d.feed.get('title', '').strip())
    check('feed', 'link', feed['link'], d.feed.get('link', ''))
    check('feed', 'items', len(items), len(d.entries))
    for n, (ours, e) in enumerate(zip(items, d.entries)):
        w = 'item %d' % n
        check(w, 'link', ours['link'], e.get('link', ''))
        check(w, 'id', ours['guid'], e.get('id', ''))
        check(w, 'title', ours['title'], e.get('title', '').strip())
        detail = e.get('author_detail', {})
        check(w, 'author', ours['author'], detail.get('name', ''))
        check(w, 'email', ours['email'], detail.get('email', ''))
        check(w, 'authorurl', ours['authorurl'], detail.get('href', ''))
        check(w, 'categories', ours['categories'], [t.get('term') or t.get('label') for t in e.get('tags', [])])
        enc = (e.get('enclosures') or [{}])[0]
        check(w, 'enclosure_url', ours['enclosure_url'], enc.get('href', ''))
        check(w, 'enclosure_length', ours['enclosure_length'], int(enc.get('length') or 0))
        check(w, 'enclosure_type', ours['enclosure_type'], enc.get('type', ''))
        parsed = e.get('published_parsed') or e.get('updated_parsed')
        date = ''
        if parsed:
            date = __import__('datetime').datetime.utcfromtimestamp(calendar.timegm(parsed)).strftime('%Y-%m-%dT%H:%M:%SZ')
        check(w, 'date', ours['date'], date)
        check(w, 'description', norm(ours['description']), norm(e.get('summary', '')))
        content = e.get('content', [{}])[0].get('value', '') if e.get('content') else ''
        check(w, 'content', norm(ours['content']), norm(content))
    checked += 1
print('checked', checked)
