# The MiniBar definition format read and written again from its description,
# with the three mended rules (caption/hint lines act alone, quotes doubled,
# bad button colours read as Auto), independent of the program's reader.
# For each file argument prints the dump of the definition, then the bytes
# that writing it gives, each CR LF shown as "\\n" and a line break, then "--".
import sys, re
NAMES = {'clnone': 0x1FFFFFFF, 'clnavy': 0x800000, 'clbtnface': 0xFF00000F, 'clred': 0x0000FF}
WRITE = {0x1FFFFFFF: 'clNone', 0x800000: 'clNavy', 0xFF00000F: 'clBtnFace', 0x0000FF: 'clRed'}
def num(v, d):
    m = re.fullmatch(r'[ \t]*([+-]?)(\$[0-9A-Fa-f]+|[0-9]+)', v)
    if not m: return d
    n = int(m.group(2)[1:], 16) if m.group(2).startswith('$') else int(m.group(2))
    if n > 0xFFFFFFFF: return d
    n = -n if m.group(1) == '-' else n
    return n - (1 << 32) if n >= 1 << 31 else n
def color(v):
    v = v.strip()
    if v.lower() in NAMES: return NAMES[v.lower()]
    n = num(v, None)
    return None if n is None else n & 0xFFFFFFFF
def quoted(v):
    a, b = v.find("'"), v.rfind("'")
    return v.strip() if a < 0 or a == b else v[a + 1:b].replace("''", "'")
def fresh(): return dict(name='', cap='', hint='', l=0, t=0, w=0, h=0, b=1, a=0, m=0, bc=0x1FFFFFFF, tc=0x1FFFFFFF)
def read(text):
    bar = [750, 30, 'Raised3D', 0x1FFFFFFF]; out = []; p = fresh()
    for line in re.split(r'\r\n|\r|\n', text):
        v = line.split('=', 1)[1] if '=' in line else ''
        s = line.strip()
        if s.startswith('Caption ='): p['cap'] = quoted(v); continue
        if s.startswith('Hint ='): p['hint'] = quoted(v); continue
        if 'MiniBarColor =' in line: c = color(v); bar[3] = 0x1FFFFFFF if c is None else c
        if 'MiniBarWidth =' in line: bar[0] = num(v, 500)
        if 'MiniBarHeight =' in line: bar[1] = num(v, 64)
        if 'MiniBarBorderStyle =' in line: bar[2] = v.strip()
        if 'oButton' in line:
            p = fresh(); p['name'] = re.sub(r'(?i)object |: oButton', '', line).strip()
        if 'BorderStyle =' in line: p['b'] = {'None': 0, 'Button': 1}.get(v.strip(), p['b'])
        for key, k in (('ButtonTextColor =', 'tc'), ('ButtonColor =', 'bc')):
            if key in line: c = None if v.strip() == 'Auto' else color(v); p[k] = 0x1FFFFFFF if c is None else c
        if 'Alignment =' in line: p['a'] = {'Left': 1, 'Center': 0}.get(v.strip(), p['a'])
        if 'DisplayMode =' in line:
            p['m'] = {'None': -1, 'CaptionOnly': 0, 'IconOnly': 1, 'CaptionAndIcon': 2}.get(v.strip(), p['m'])
        for key, k, d in (('Left =', 'l', 0), ('Top =', 't', 0), ('Width =', 'w', 10), ('Height =', 'h', 10)):
            if key in line: p[k] = num(v, d)
        if 'Hint =' in line: p['hint'] = quoted(v)
        if 'Caption =' in line: p['cap'] = quoted(v)
        if '  end' in line:
            if p['name']: out.append(p)
            p = fresh()
    bar[0], bar[1] = max(bar[0], 8), max(bar[1], 8)
    return bar, out
def ctext(c, auto): return auto if auto and c == 0x1FFFFFFF else WRITE.get(c, '$%08X' % c)
def write(bar, out):
    L = ['object MiniBarWin: mbDef', '\tMiniBarWidth = %d' % bar[0], '\tMiniBarHeight = %d' % bar[1],
         '\tMiniBarBackgroundImage = 0', '\tMiniBarBorderStyle = Raised3D', '\tMiniBarColor = ' + ctext(bar[3], None)]
    for p in out:
        L += ['  object %s: oButton' % p['name']] + ['    %s = %d' % (k, p[x]) for k, x in
              (('Left', 'l'), ('Top', 't'), ('Width', 'w'), ('Height', 'h'))]
        L += ["    Caption = '%s'" % p['cap'].replace("'", "''"), "    Hint = '%s'" % p['hint'].replace("'", "''"),
              '    BorderStyle = ' + ('None' if p['b'] == 0 else 'Button'), '    Alignment = ' + ('Left' if p['a'] == 1 else 'Center'),
              '    DisplayMode = ' + {-1: 'None', 1: 'IconOnly', 2: 'CaptionAndIcon'}.get(p['m'], 'CaptionOnly'),
              '    ButtonColor = ' + ctext(p['bc'], 'Auto'), '    ButtonTextColor = ' + ctext(p['tc'], 'Auto'), '    Action = Auto', '  end']
    return '\r\n'.join(L + ['end']) + '\r\n'
for path in sys.argv[1:]:
    bar, out = read(open(path, 'rb').read().decode('cp1252'))
    sys.stdout.write('bar %d %d %s %08x\n' % (bar[0], bar[1], bar[2], bar[3] & 0xFFFFFFFF))
    for p in out:
        sys.stdout.write('%s|%s|%s|%d|%d|%d|%d|%d|%d|%d|%08x|%08x\n' % (p['name'], p['cap'], p['hint'], p['l'], p['t'],
                         p['w'], p['h'], p['b'], p['a'], p['m'], p['bc'] & 0xFFFFFFFF, p['tc'] & 0xFFFFFFFF))
    sys.stdout.write(write(bar, out).replace('\r\n', '\\n\n') + '--\n')
