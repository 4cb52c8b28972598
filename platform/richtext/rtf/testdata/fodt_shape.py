# Prints the shape of a flat ODF text document (.fodt) as LibreOffice wrote
# it: one line per paragraph ("P align text"), picture ("I widthxheight", in
# pixels at 96 to the inch) and table ("T rowsxcolumns"), in document order,
# each table's cells row by row one level deeper (two spaces). Covered cells
# of a merge and paragraphs without text or pictures are left out.
#
#   fodt_shape.py FILE.fodt
import re
import sys
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
    'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
}


def q(prefix, name):
    return '{%s}%s' % (NS[prefix], name)


def local(element):
    return element.tag.split('}')[-1]


root = ET.parse(sys.argv[1]).getroot()

# Paragraph styles: their own alignment, else their parent's, else the
# default paragraph style's.
styles = {}
default_align = None
for holder in ('styles', 'automatic-styles'):
    for block in root.iter(q('office', holder)):
        for style in block:
            props = style.find(q('style', 'paragraph-properties'))
            align = props.get(q('fo', 'text-align')) if props is not None else None
            if local(style) == 'default-style' and style.get(q('style', 'family')) == 'paragraph':
                default_align = align or default_align
            elif local(style) == 'style' and style.get(q('style', 'family')) == 'paragraph':
                styles[style.get(q('style', 'name'))] = (align, style.get(q('style', 'parent-style-name')))


def alignment(name):
    seen = set()
    while name in styles and name not in seen:
        seen.add(name)
        align, parent = styles[name]
        if align:
            return align
        name = parent
    return default_align


ALIGN = {None: 'left', 'start': 'left', 'left': 'left', 'end': 'right', 'right': 'right',
         'center': 'center', 'justify': 'justify'}


def pixels(length):
    match = re.match(r'([0-9.]+)([a-z]*)', length or '')
    if not match:
        return 0
    value, unit = float(match.group(1)), match.group(2)
    per_inch = {'in': 1, 'cm': 2.54, 'mm': 25.4, 'pt': 72, 'pc': 6, 'px': 96}.get(unit, 96)
    return int(round(value / per_inch * 96))


out = []


def paragraph(element, depth):
    texts, pictures = [], []

    def walk(node):
        if node.text:
            texts.append(node.text)
        for child in node:
            name = local(child)
            if name == 'frame':
                if child.find(q('draw', 'image')) is not None:
                    pictures.append('%dx%d' % (pixels(child.get(q('svg', 'width'))),
                                               pixels(child.get(q('svg', 'height')))))
            elif name == 's':
                texts.append(' ' * int(child.get(q('text', 'c'), '1')))
            elif name in ('tab', 'line-break'):
                texts.append(' ')
            elif name not in ('note', 'annotation', 'bookmark', 'bookmark-start', 'bookmark-end'):
                walk(child)
            if child.tail:
                texts.append(child.tail)

    walk(element)
    text = ' '.join(''.join(texts).split())
    if not text and not pictures:
        return
    out.append('  ' * depth + 'P %s %s' % (ALIGN.get(alignment(element.get(q('text', 'style-name'))), 'left'), text))
    for picture in pictures:
        out.append('  ' * depth + 'I ' + picture)


def rows_of(table):
    rows = []
    for child in table:
        if local(child) == 'table-row':
            rows.append(child)
        elif local(child) in ('table-header-rows', 'table-rows', 'table-row-group'):
            rows += rows_of(child)
    return rows


def columns_of(table):
    count = 0
    for child in table:
        if local(child) == 'table-column':
            count += int(child.get(q('table', 'number-columns-repeated'), '1'))
        elif local(child) in ('table-columns', 'table-header-columns', 'table-column-group'):
            count += columns_of(child)
    return count


def blocks(container, depth):
    for child in container:
        name = local(child)
        if name in ('p', 'h'):
            paragraph(child, depth)
        elif name == 'table':
            rows = rows_of(child)
            out.append('  ' * depth + 'T %dx%d' % (len(rows), columns_of(child)))
            for row in rows:
                for cell in row:
                    if local(cell) == 'table-cell':
                        blocks(cell, depth + 1)
        elif name in ('list', 'list-item', 'list-header', 'section'):
            blocks(child, depth)


blocks(root.find('.//' + q('office', 'text')), 0)
print('\n'.join(out))
