# What python3-xlrd (with formatting info) reads from a workbook beyond the
# lines of xlrd_dump.py: the defined names, the fonts, fills and borders of
# the cells' XF records and the formats' strings.
#   NAME <name> <page> <A1:B2>
#   XF <page> <ref> font=<name>,<twips>,<weight>,<italic>,<underline>,<struck>,<colour>
#      fill=<pattern>,<fore>,<back> border=<l>/<lc>,<r>/<rc>,<t>/<tc>,<b>/<bc> format=<string> locked=<0|1> shrink=<0|1>
import sys
import xlrd

from cell_names import ref


book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for name in book.name_obj_list:
    sheet, rlo, rhi, clo, chi = name.area2d()
    out.append('NAME %s %d %s:%s' % (name.name, sheet.number, ref(clo, rlo), ref(chi - 1, rhi - 1)))
for index, sheet in enumerate(book.sheets()):
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            b = xf.border
            fmt = book.format_map[xf.format_key].format_str
            out.append('XF %d %s font=%s,%d,%d,%d,%d,%d,%d fill=%d,%d,%d border=%d/%d,%d/%d,%d/%d,%d/%d format=%s locked=%d shrink=%d' % (
                index, ref(col, row), font.name, font.height, font.weight, font.italic, font.underline_type,
                font.struck_out, font.colour_index, xf.background.fill_pattern, xf.background.pattern_colour_index,
                xf.background.background_colour_index, b.left_line_style, b.left_colour_index, b.right_line_style,
                b.right_colour_index, b.top_line_style, b.top_colour_index, b.bottom_line_style, b.bottom_colour_index,
                fmt, xf.protection.cell_locked, xf.alignment.shrink_to_fit))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
