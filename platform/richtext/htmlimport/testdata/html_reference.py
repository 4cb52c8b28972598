"""An independent reading of HTML pages for the importer's tests.

usage: html_reference.py mails OUTDIR   writes HTML mails (an HTML and a plain
                                        part each) made with the email module
                                        as OUTDIR/NAME.eml
       html_reference.py read HTML...   prints one JSON object per page

What "read" gives, through html.parser only: "text", the page's text with
every block, cell and line break as a blank and blanks normalised; "tables",
[rows, columns] of every table in document order (columns: the widest row,
column spans counted); "bold", "italic" and "links": the normalised text of
each stretch under b/strong (and the headings and header cells, which
are bold), i/em and a href, in order, with "links" as
[text, href] pairs.
"""
import email.message
import email.policy
import html.parser
import json
import os
import re
import sys

BLOCKS = {"p", "div", "br", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
          "hr", "blockquote", "pre", "dl", "dt", "dd", "body", "center", "caption"}
SKIPPED = {"head", "style", "script", "title"}
BOLD_ITALIC = {"b": "bold", "strong": "bold", "th": "bold", "h1": "bold", "h2": "bold", "h3": "bold", "h4": "bold",
               "h5": "bold", "h6": "bold", "i": "italic", "em": "italic"}


def normalised(text):
    return re.sub(r"[\s\u00a0]+", " ", text).strip()


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0
        self.tables = []      # [rows, cols] in document order
        self.open_tables = []  # indexes into tables, with the current row's width
        self.depth = {"bold": 0, "italic": 0, "link": 0}
        self.runs = {"bold": [], "italic": [], "link": []}
        self.current = {"bold": None, "italic": None, "link": None}
        self.href = None

    def close_run(self, kind):
        run = self.current[kind]
        if run is not None:
            text = normalised("".join(run))
            if text:
                self.runs[kind].append([text, self.href] if kind == "link" else text)
        self.current[kind] = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in SKIPPED:
            self.skip += 1
            return
        if tag in BLOCKS:
            self.parts.append(" ")
            for kind in self.current:
                self.close_run(kind)
        if tag == "table":
            self.tables.append([0, 0])
            self.open_tables.append([len(self.tables) - 1, 0])
        elif tag == "tr" and self.open_tables:
            self.close_row()
            self.tables[self.open_tables[-1][0]][0] += 1
            self.open_tables[-1][1] = 0
        elif tag in ("td", "th") and self.open_tables:
            self.open_tables[-1][1] += int(attrs.get("colspan") or 1)
        kind = BOLD_ITALIC.get(tag)
        if tag == "a" and attrs.get("href"):
            kind = "link"
            self.href = attrs["href"]
        if kind:
            self.depth[kind] += 1

    def close_row(self):
        index, width = self.open_tables[-1]
        self.tables[index][1] = max(self.tables[index][1], width)

    def handle_endtag(self, tag):
        if tag in SKIPPED:
            self.skip = max(0, self.skip - 1)
            return
        if tag in BLOCKS:
            self.parts.append(" ")
            for kind in self.current:
                self.close_run(kind)
        if tag == "table" and self.open_tables:
            self.close_row()
            self.open_tables.pop()
        kind = "link" if tag == "a" else BOLD_ITALIC.get(tag)
        if kind and self.depth[kind] > 0:
            self.depth[kind] -= 1
            if self.depth[kind] == 0:
                self.close_run(kind)

    def handle_data(self, data):
        if self.skip:
            return
        self.parts.append(data)
        for kind in self.current:
            if self.depth[kind] > 0:
                if self.current[kind] is None:
                    self.current[kind] = []
                self.current[kind].append(data)
            elif data.strip(" \t\r\n\u00a0"):
                self.close_run(kind)

    def result(self):
        for kind in self.current:
            self.close_run(kind)
        return {"text": normalised("".join(self.parts)), "tables": self.tables, "bold": self.runs["bold"],
                "italic": self.runs["italic"], "links": self.runs["link"]}


MAILS = {
    "newsletter": ("Plain newsletter text.",
                   "<html><body><h1>Monthly <em>news</em></h1><p>Hello &amp; welcome, this is <b>important</b> "
                   "and <strong>urgent</strong>.</p><p>Read <a href=\"https://example.org/more\">more here</a> "
                   "or <a href=\"mailto:desk@example.org\">write to us</a>.</p></body></html>"),
    "lists": ("Lists in plain.",
              "<p>Things:</p><ul><li>first <i>item</i></li><li>second</li></ul><ol start=\"3\"><li>three</li>"
              "<li>four</li></ol><p>Caf\u00e9 \u4e2d\u6587 &lt;tag&gt; &nbsp;end</p>"),
    "tables": ("Tables in plain.",
               "<table border=\"1\"><tr><th>Name</th><th>Qty</th></tr><tr><td>Apples</td><td>3</td><td>extra</td></tr>"
               "<tr><td colspan=\"2\">Total <b>3</b></td></tr></table><p>between</p>"
               "<table><tr><td>inner <table><tr><td>x</td><td>y</td></tr></table></td></tr></table>"),
    "layout": ("Layout in plain.",
               "<div style=\"margin-left:20px\"><p align=\"center\">Centred <u>under</u></p>"
               "<blockquote>Quoted <i>words <b>both</b></i> here</blockquote><p>one<br>two<br>three</p>"
               "<pre>fixed text</pre><hr><p>after the rule</p></div>"),
}


def write_mails(folder):
    for name, (plain, page) in MAILS.items():
        message = email.message.EmailMessage(policy=email.policy.SMTP)
        message["From"] = "Sender <sender@example.org>"
        message["To"] = "reader@example.org"
        message["Subject"] = "Mail " + name
        message.set_content(plain)
        message.add_alternative(page, subtype="html")
        with open(os.path.join(folder, name + ".eml"), "wb") as out:
            out.write(message.as_bytes())


def main():
    if sys.argv[1] == "mails":
        write_mails(sys.argv[2])
        return
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as page:
            reader = Reader()
            reader.feed(page.read())
            reader.close()
            print(json.dumps(reader.result()))


main()
