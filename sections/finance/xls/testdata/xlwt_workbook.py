# Writes a workbook with python3-xlwt: values of every kind, texts in
# several scripts, formulas (some given as raw tokens where the writer has no
# syntax for them), merged cells, widths, hidden rows and a hidden page.
import xlwt, sys, struct

class Tokens(xlwt.Formula):
    def __init__(self, tokens):
        xlwt.Formula.__init__(self, '0')
        self.tokens = tokens
    def rpn(self):
        return struct.pack('<H', len(self.tokens)) + self.tokens

def ref(col, row): return struct.pack('<BHH', 0x44, row, col | 0xC000)
wb = xlwt.Workbook(encoding='utf-8')
a = wb.add_sheet('Values')
m = wb.add_sheet('My Sheet')
h = wb.add_sheet('Hidden')
h.visibility = 1
a.write(0, 0, 1.5); a.write(0, 1, 2); a.write(0, 2, 1e-300); a.write(0,3, 0.1+0.2); a.write(0,4,-123456789012)
a.write(1, 0, 'Привет мир'); a.write(1, 1, '日本語のテキスト'); a.write(1,2,'tab\there\nnew\\')
a.write(2, 0, True); a.write(2, 1, False)
a.write(3, 0, xlwt.Formula('SUM(A1:B1)'))
a.write(3, 1, Tokens(ref(0,0) + b'\x1e\x01\x00' + b'\x0d' + b'\x17\x03\x00big' + b'\x19\x02\x00\x00' + b'\x42\x02\x01\x00'))
a.write(3, 2, xlwt.Formula('IF(A1>1,"big","small")'))
a.write(3, 3, Tokens(b'\x1e\x02\x00' + b'\x19\x04\x03\x00' + b'\x00\x00' * 4 + ref(0,0) + b'\x19\x08\x00\x00' + ref(1,0) + b'\x19\x08\x00\x00' + ref(2,0) + b'\x19\x08\x00\x00' + b'\x42\x04\x64\x00'))
a.write(3, 4, xlwt.Formula("'My Sheet'!A1*2"))
a.write(3, 5, xlwt.Formula('"abc"&"d"'))
a.write(3, 6, Tokens(b'\x1c\x2a'))
a.write(3, 9, Tokens(b'\x29\x05\x00' + ref(0,0) + b'\x15'))
a.write(3, 7, xlwt.Formula('-A1%+(B1^2)'))
a.write(3, 8, xlwt.Formula('$A$1+A$1+$A1'))
m.write(0, 0, 42)
m.write_merge(2, 3, 1, 4, 'merged')
a.col(0).width = 6000
a.col(2).hidden = True
a.row(5).hidden = True
a.write(5, 0, 7)
a.row(6).height_mismatch = True
a.row(6).height = 600
a.write(6,0,8)
h.write(0,0,'secret')
styles = [
    'font: name Times New Roman, height 280, bold on, italic on, colour red',
    'font: underline single, struck_out on, colour blue; pattern: pattern solid, fore_colour yellow',
    'pattern: pattern thick_forward_diag, fore_colour green, back_colour light_blue',
    'borders: left thin, top medium, right dashed, bottom double, left_colour red, bottom_colour blue',
    'alignment: horizontal center, vertical top, wrap on; protection: cell_locked false',
]
for i, text in enumerate(styles):
    a.write(8, i, i, xlwt.easyxf(text))
a.write(9, 0, 1234.5678, xlwt.easyxf(num_format_str='#,##0.00'))
a.write(9, 1, 45325, xlwt.easyxf(num_format_str='yyyy-mm-dd'))
a.write(9, 2, 0.25, xlwt.easyxf(num_format_str='0%'))
a.write(9, 3, 'Ячейка', xlwt.easyxf('font: name Arial Unicode MS, colour dark_green'))
wb.save(sys.argv[1])
