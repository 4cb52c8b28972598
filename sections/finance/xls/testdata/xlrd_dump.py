# Prints what python3-xlrd reads from a workbook in the lines of
# "xlsprobe dump" (formula texts aside, which xlrd does not give).
import sys
import xlrd


def escaped(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')


def number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith('.0') else text


def ref(col, row):
    letters = ''
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(65 + rest) + letters
    return '%s%d' % (letters, row + 1)


book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for index, sheet in enumerate(book.sheets()):
    out.append('PAGE %d %s %s' % (index, escaped(sheet.name), 'hidden' if sheet.visibility else 'visible'))
for index, sheet in enumerate(book.sheets()):
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            kind = cell.ctype
            if kind == xlrd.XL_CELL_NUMBER:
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
