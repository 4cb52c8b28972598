#!/usr/bin/python3
"""The tree a bookmark HTML file describes, read with Python's html.parser:
one line per folder and bookmark, as bookmarkprobe prints an import of it.

    bookmark_tree.py FILE.html

Folders nest by their DL lists below the import's own folder "Netscape/
Mozilla Bookmarks" (depth 0); a bookmark is one deeper than its folder (as
deep as the lists open around it) and is listed only for the schemes http,
https and ftp.
"""
import sys
from html.parser import HTMLParser

TAKEN = ("http://", "https://", "ftp://")


class Tree(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = ["FOLDER 0 Netscape/Mozilla Bookmarks"]
        self.depth = 0  # open DL lists
        self.text = None
        self.kind = None
        self.href = None

    def handle_starttag(self, tag, attrs):
        if tag == "dl":
            self.depth += 1
        elif tag in ("h3", "a"):
            self.kind = tag
            self.text = ""
            self.href = dict(attrs).get("href", "")

    def handle_endtag(self, tag):
        if tag == "dl":
            self.depth -= 1
        elif tag == self.kind:
            text = self.text.replace("\xa0", " ").strip()
            if tag == "h3":
                self.lines.append("FOLDER %d %s" % (self.depth, text))
            elif self.href.strip().lower().startswith(TAKEN):
                self.lines.append("BOOKMARK %d %s\t%s" % (self.depth, self.href.strip(), text))
            self.kind = None

    def handle_data(self, data):
        if self.kind:
            self.text += data


parser = Tree()
parser.feed(open(sys.argv[1], encoding="utf-8").read())
sys.stdout.write("".join(line + "\n" for line in parser.lines))
