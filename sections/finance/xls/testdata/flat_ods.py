# Writes flat ODS spreadsheets for LibreOffice to convert: "small" (a few
# cells, well under the container's small-stream size) or "large" (several
# pages, 2,000 distinct texts, a 10,000-character text, a hidden page, merged
# ranges and formulas over other pages).
import sys
from xml.sax.saxutils import escape

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="hide" style:family="table"><style:table-properties table:display="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
'''
TAIL = '</office:spreadsheet></office:body></office:document>\n'


def text(value, span=None):
    extra = ' table:number-columns-spanned="%d" table:number-rows-spanned="%d"' % span if span else ''
    return '<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (extra, escape(value))


def number(value):
    return '<table:table-cell office:value-type="float" office:value="%r"/>' % value


def formula(of, value):
    return '<table:table-cell table:formula="of:=%s" office:value-type="float" office:value="%r"/>' % (escape(of), value)


def table(name, rows, hidden=False):
    style = ' table:style-name="hide"' if hidden else ''
    body = ''.join('<table:table-row>%s</table:table-row>' % ''.join(row) for row in rows)
    return '<table:table table:name="%s"%s>%s</table:table>' % (escape(name), style, body)


def small():
    return table('Small', [[number(1.25), text('Ёлка')], [text('東京'), number(-3)]])


def large():
    data = [[text('text %d ünïcødé' % (r * 4 + c)) for c in range(4)] for r in range(500)]
    data[0].append(text('x' * 10000))
    data[1].append(text('merged', (2, 2)))
    figures = [[number(r + 0.5), formula('[Texts.A1]&[.A%d]' % (r + 1), 0)] for r in range(20)]
    figures[0].append(formula('SUM([.A1:.A20])+[Secret.A1]', 0))
    return (table('Texts', data) + table('Figures', figures) + table('Secret', [[number(7)]], hidden=True))


sys.stdout.write(HEAD + (small() if sys.argv[1] == 'small' else large()) + TAIL)
