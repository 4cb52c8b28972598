# Prints what a flat ODS spreadsheet (as LibreOffice converts a workbook to
# it) holds, read with xml.etree:
#   TABLE <name> visible|hidden
#   CELL <table> <ref> <value type> <value>   (float, string, boolean; the
#        text of a string cell with its paragraphs joined by \n)
#   FORMULA <table> <ref> <formula in LibreOffice's notation>
#   MERGE <table> <A1:B2>
#   LOOK <table> <ref> font=<name>,<size>,<weight>,<style>,<colour>
#        underline=<style> strike=<style> fill=<colour> border=<l>|<r>|<t>|<b>
#        shrink=<true|false> protect=<...> wrap=<...>   (cells with a style)
import sys
import xml.etree.ElementTree as ET

from cell_names import escaped, ref

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
}


def q(prefix, name):
    return '{%s}%s' % (NS[prefix], name)


root = ET.parse(sys.argv[1]).getroot()
hidden_styles = set()
for style in root.iter(q('style', 'style')):
    props = style.find(q('style', 'table-properties'))
    if props is not None and props.get(q('table', 'display')) == 'false':
        hidden_styles.add(style.get(q('style', 'name')))

cell_styles = {}
for style in root.iter(q('style', 'style')):
    if style.get(q('style', 'family')) == 'table-cell':
        cell_styles[style.get(q('style', 'name'))] = style


def look(name):
    style = cell_styles.get(name)
    if style is None:
        return None
    text = style.find(q('style', 'text-properties'))
    cell = style.find(q('style', 'table-cell-properties'))
    t = (lambda key, default='-': text.get(key, default)) if text is not None else (lambda key, default='-': default)
    c = (lambda key, default='-': cell.get(key, default)) if cell is not None else (lambda key, default='-': default)
    if c(q('fo', 'border')) != '-':
        border = c(q('fo', 'border'))
    else:
        border = '|'.join(c(q('fo', 'border-' + side)) for side in ('left', 'right', 'top', 'bottom'))
    return 'font=%s,%s,%s,%s,%s underline=%s strike=%s fill=%s border=%s shrink=%s protect=%s wrap=%s' % (
        t(q('style', 'font-name')), t(q('fo', 'font-size')), t(q('fo', 'font-weight'), 'normal'),
        t(q('fo', 'font-style'), 'normal'), t(q('fo', 'color')), t(q('style', 'text-underline-style'), 'none'),
        t(q('style', 'text-line-through-style'), 'none'), c(q('fo', 'background-color')), border,
        c(q('style', 'shrink-to-fit')), c(q('style', 'cell-protect')), c(q('fo', 'wrap-option')))


out = []
for table in root.iter(q('table', 'table')):
    name = table.get(q('table', 'name'))
    out.append('TABLE %s %s' % (name, 'hidden' if table.get(q('table', 'style-name')) in hidden_styles else 'visible'))
    row = 0
    for row_element in table.iter(q('table', 'table-row')):
        rows = int(row_element.get(q('table', 'number-rows-repeated'), '1'))
        col = 0
        for cell in row_element:
            if cell.tag not in (q('table', 'table-cell'), q('table', 'covered-table-cell')):
                continue
            cols = int(cell.get(q('table', 'number-columns-repeated'), '1'))
            kind = cell.get(q('office', 'value-type'))
            if cell.tag == q('table', 'table-cell') and rows == 1 and cols < 100:
                where = ref(col, row)
                if kind == 'float' or kind == 'percentage' or kind == 'currency' or kind == 'date':
                    value = cell.get(q('office', 'value')) or cell.get(q('office', 'date-value'))
                    out.append('CELL %s %s %s %s' % (name, where, kind, value))
                elif kind == 'string':
                    value = cell.get(q('office', 'string-value'))
                    if value is None:
                        value = '\n'.join(''.join(p.itertext()) for p in cell.findall(q('text', 'p')))
                    out.append('CELL %s %s string %s' % (name, where, escaped(value)))
                elif kind == 'boolean':
                    out.append('CELL %s %s boolean %s' % (name, where, cell.get(q('office', 'boolean-value'))))
                elif cell.findall(q('text', 'p')):
                    text = '\n'.join(''.join(p.itertext()) for p in cell.findall(q('text', 'p')))
                    out.append('CELL %s %s text %s' % (name, where, escaped(text)))
                formula = cell.get(q('table', 'formula'))
                if formula:
                    out.append('FORMULA %s %s %s' % (name, where, formula))
                shown = look(cell.get(q('table', 'style-name')))
                if shown and (kind or cell.findall(q('text', 'p'))):
                    out.append('LOOK %s %s %s' % (name, where, shown))
                across = int(cell.get(q('table', 'number-columns-spanned'), '1'))
                down = int(cell.get(q('table', 'number-rows-spanned'), '1'))
                if across > 1 or down > 1:
                    out.append('MERGE %s %s:%s' % (name, where, ref(col + across - 1, row + down - 1)))
            col += cols
        row += rows
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
