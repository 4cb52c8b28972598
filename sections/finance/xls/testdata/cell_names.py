# The names the workbook tests print cells by, as xlsprobe dump does: "A1",
# "AB12", and texts with backslash, tab and line feed escaped.


def ref(col, row):
    letters = ''
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(65 + rest) + letters
    return '%s%d' % (letters, row + 1)


def escaped(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')
