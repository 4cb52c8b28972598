#!/usr/bin/python3
"""Reads the HTML page LibreOffice made of our RTF with html.parser and checks
it against a JSON file of expectations:
  bold, italic: words that must stand inside <b>/<strong> and <i>/<em>;
  links: link targets that must appear as <a href> (each exactly once);
  spans: [rows, cols] of merged cells that must appear as rowspan/colspan;
  images: the least number of <img> elements.
Prints "ok" and exits 0, or prints each failure and exits 1."""
import html.parser
import json
import sys


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.depth = {"b": 0, "i": 0}
        self.bold, self.italic = set(), set()
        self.hrefs, self.spans, self.images = [], [], 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("b", "strong"):
            self.depth["b"] += 1
        if tag in ("i", "em"):
            self.depth["i"] += 1
        if tag == "a" and attrs.get("href"):
            self.hrefs.append(attrs["href"])
        if tag in ("td", "th"):
            self.spans.append([int(attrs.get("rowspan", 1)), int(attrs.get("colspan", 1))])
        if tag == "img":
            self.images += 1

    def handle_endtag(self, tag):
        if tag in ("b", "strong"):
            self.depth["b"] -= 1
        if tag in ("i", "em"):
            self.depth["i"] -= 1

    def handle_data(self, data):
        for word in data.split():
            if self.depth["b"] > 0:
                self.bold.add(word)
            if self.depth["i"] > 0:
                self.italic.add(word)


page = Page()
page.feed(open(sys.argv[1], encoding="utf-8", errors="replace").read())
expect = json.load(open(sys.argv[2], encoding="utf-8"))
failures = []
for word in expect.get("bold", []):
    if word not in page.bold:
        failures.append(f"not bold: {word}")
for word in expect.get("italic", []):
    if word not in page.italic:
        failures.append(f"not italic: {word}")
for target in expect.get("links", []):
    if page.hrefs.count(target) != 1:
        failures.append(f"link {target!r} found {page.hrefs.count(target)} times in {page.hrefs}")
for span in expect.get("spans", []):
    if span not in page.spans:
        failures.append(f"no cell spanning {span} in {page.spans}")
if page.images < expect.get("images", 0):
    failures.append(f"{page.images} images, expected at least {expect['images']}")
print("\n".join(failures) if failures else "ok")
sys.exit(1 if failures else 0)
