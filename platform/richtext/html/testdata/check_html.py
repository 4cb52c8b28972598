"""Checks an HTML file the writers made, independently of them.

usage: check_html.py HTML EXPECTED_TEXT HREFS [--page]
Prints problems one a line and exits 1 when there are any. Checks: every tag
closed in order (void elements aside); the text (white space normalised)
equals EXPECTED_TEXT; every href is one of HREFS (one a line) and each of them
is used; every img src is a file beside HTML that PIL opens at the written
width and height; with --page, a head with a title and a UTF-8 charset.
"""
import html.parser
import os
import sys
import urllib.parse

from PIL import Image

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problems = []
        self.text = []
        self.hrefs = []
        self.images = []
        self.tags = set()
        self.in_head = 0

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        a = dict(attrs)
        if tag == "a" and "href" in a:
            self.hrefs.append(a["href"])
        if tag == "img":
            self.images.append(a)
        if tag in ("head", "title", "style"):
            self.in_head += 1
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if tag in ("head", "title", "style"):
            self.in_head -= 1
        if not self.stack or self.stack[-1] != tag:
            self.problems.append("end tag %s does not close %s" % (tag, self.stack[-1] if self.stack else "nothing"))
        else:
            self.stack.pop()

    def handle_data(self, data):
        if self.in_head == 0:
            self.text.append(data)


def main():
    path, expected_path, hrefs_path = sys.argv[1:4]
    page = "--page" in sys.argv
    with open(path, encoding="utf-8") as f:
        source = f.read()
    c = Checker()
    c.feed(source)
    c.close()
    if c.stack:
        c.problems.append("left open: %s" % c.stack)
    with open(expected_path, encoding="utf-8", errors="surrogatepass") as f:
        expected = " ".join(f.read().split())
    got = " ".join("".join(c.text).split())
    if got != expected:
        c.problems.append("text differs:\n got %r\nwant %r" % (got, expected))
    with open(hrefs_path, encoding="utf-8") as f:
        want_hrefs = [line.rstrip("\n") for line in f if line.rstrip("\n")]
    if sorted(c.hrefs) != sorted(want_hrefs):
        c.problems.append("hrefs %r, want %r" % (c.hrefs, want_hrefs))
    folder = os.path.dirname(os.path.abspath(path))
    for a in c.images:
        name = urllib.parse.unquote(a.get("src", ""))
        if "/" in name or name in ("", ".", ".."):
            c.problems.append("img src %r is not a file beside the page" % name)
            continue
        try:
            with Image.open(os.path.join(folder, name)) as im:
                size = im.size
        except Exception as e:  # noqa: BLE001
            c.problems.append("img %s: %s" % (name, e))
            continue
        want = (int(a.get("width", -1)), int(a.get("height", -1)))
        if size != want:
            c.problems.append("img %s is %r, written %r" % (name, size, want))
    if page:
        for tag in ("html", "head", "title", "meta", "body"):
            if tag not in c.tags:
                c.problems.append("no %s element" % tag)
        if "charset=utf-8" not in source:
            c.problems.append("no UTF-8 charset")
    else:
        for tag in ("html", "head", "body", "title"):
            if tag in c.tags:
                c.problems.append("content holds %s" % tag)
    print("images %d" % len(c.images))
    for p in c.problems:
        print(p)
    sys.exit(1 if c.problems else 0)


main()
