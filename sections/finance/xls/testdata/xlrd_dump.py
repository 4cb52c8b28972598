# Prints what python3-xlrd reads from a workbook in the lines of
# "xlsprobe dump" (formula texts aside, which xlrd does not give).
import sys
import xlrd

from cell_names import escaped, ref


def number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith('.0') else text


def colour(icv, zero_is_automatic):
    if icv == 0 and zero_is_automatic:
        return 57
    if 8 <= icv < 64:
        return icv - 8
    if icv == 0x40:
        return 56
    if 0 <= icv < 8:
        return icv
    return 57


PATTERNS = [1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]


def style(xf):
    font = book.font_list[xf.font_index]
    flags = ('b' if font.weight != 400 else '-') + ('i' if font.italic else '-') + \
        ('u' if font.underline_type else '-') + ('s' if font.struck_out else '-')
    fill = xf.background
    brush, fore, back = 0, 57, 57
    if fill.fill_pattern:
        brush = PATTERNS.index(fill.fill_pattern) if fill.fill_pattern in PATTERNS else 0
        fore = colour(fill.pattern_colour_index, False)
        back = colour(fill.background_colour_index, False)
        if brush == 0:
            fore, back = back, fore
    b = xf.border
    side = lambda style, icv: '%d/%d' % (style if style <= 13 else 0, colour(icv, True))
    align = xf.alignment
    hor = 2 if align.hor_align == 7 else align.hor_align
    vert = align.vert_align if align.vert_align <= 3 else 2
    locked = 1 if xf.protection.cell_locked else 0
    shrink = 12 if align.shrink_to_fit else 0
    return 'font=%s,%d,%s,%d fill=%d,%d,%d border=%s,%s,%s,%s format=%d align=%d,%d,%d flags=%d' % (
        escaped(font.name), round(font.height / 20), flags, colour(font.colour_index, True), brush, fore, back,
        side(b.left_line_style, b.left_colour_index), side(b.top_line_style, b.top_colour_index),
        side(b.right_line_style, b.right_colour_index), side(b.bottom_line_style, b.bottom_colour_index),
        xf.format_key, hor, vert, 1 if align.text_wrapped else 0, locked | shrink)


book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for index, sheet in enumerate(book.sheets()):
    out.append('PAGE %d %s %s' % (index, escaped(sheet.name), 'hidden' if sheet.visibility else 'visible'))
for index, sheet in enumerate(book.sheets()):
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            kind = cell.ctype
            if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                value = 'number ' + number(cell.value)
            elif kind == xlrd.XL_CELL_TEXT:
                value = 'text ' + escaped(cell.value)
            elif kind == xlrd.XL_CELL_BOOLEAN:
                value = 'boolean ' + ('TRUE' if cell.value else 'FALSE')
            elif kind == xlrd.XL_CELL_ERROR:
                value = 'error ' + xlrd.error_text_from_code[cell.value]
            else:
                continue
            out.append('CELL %d %s %s' % (index, ref(col, row), value))
            out.append('STYLE %d %s %s' % (index, ref(col, row), style(book.xf_list[cell.xf_index])))
    for rlo, rhi, clo, chi in sorted(sheet.merged_cells, key=lambda m: (m[0], m[2])):
        out.append('MERGE %d %s:%s' % (index, ref(clo, rlo), ref(chi - 1, rhi - 1)))
    for col in sorted(sheet.colinfo_map):
        info = sheet.colinfo_map[col]
        out.append('COLUMN %d %d %d %s' % (index, col, round(info.width / 36.6), 'hidden' if info.hidden else 'visible'))
    for row in sorted(sheet.rowinfo_map):
        info = sheet.rowinfo_map[row]
        if info.has_default_xf_index:
            continue
        out.append('ROW %d %d %d %s' % (index, row, round(info.height / 20 * 1.325), 'hidden' if info.hidden else 'visible'))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
