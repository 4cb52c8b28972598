#!/usr/bin/python3
"""Writes e-books of the older note product for tests, from the published
layout of the stream (not from the program's reader).

  makebook.py sample OUT --version V [--password P] [--no-options]
                         [--levels 0,1,1,0,2] [--start-id N] [--no-tail]
  makebook.py book OUT --layout LAYOUT.json


writes OUT, a book of version V (1.0, 1.5, 2.1, 2.5, 3.0, 3.6 or 4.0) with
every note kind and content kind, options, pictures, bookmarks and flags as
the version allows, and OUT.expected.jsonl: the lines `booktool OUT` prints.
--levels gives the tree levels of the notes (default: the sample's own);
--no-tail leaves out the 8 bytes a stand-alone book ends with, so that the
last note's content reaches into them; --start-id sets the start note id.

"book" writes a book described by a JSON file (for the reader's window tests
and the notes import): {"version": V (default 4.0; the older versions write
124-byte or 320-byte note records, no options, bookmarks or flags),
"file_password": P, "start_id": N, "title": T, "switches": [8 values], "logo": HEX,
"tree_background": [width, height, 0xRRGGBB],
"bookmarks": [[owner, note_id, name, top_row], ...], "notes": [NOTE, ...]}.
A NOTE holds "level", "id", "title", "kind" and optionally "image_index",
"content_kind", "picture_type", "password", "font_name", "font_size",
"font_color", "style" [b, i, u, s], "row_color", "cell_left", "cell_top",
"cell_width", "cell_height", "description", "expanded", "flow", and its
content as one of "content_text" (UTF-8), "content_hex", "content_file" (a
path, read as bytes) or "content_png" [width, height, 0xAARRGGBB] (a PNG of
one colour); "picture_png" likewise gives the cell picture (a BMP);
"compress": true stores the content block-compressed (content kind 25).
"""

import argparse
import hashlib
import json
import struct
import sys
import zlib

HEADERS = {
    "1.0": (b"Velm - Plennick v1.0 - ", 10),
    "1.5": (b"Velm - Plennick v1.5 - ", 20),
    "2.1": (b"Velm - Plennick v2.1 - ", 21),
    "2.5": (b"Velm - Plennick v2.5 - ", 25),
    "3.0": (b"Velm - Plennick v3.0 - ", 30),
    "3.6": (b"Velm - Plennick v3.6 - ", 36),
    "4.0": (b"Velm - Plennick v4.0 - ", 40),
}

# The program's scrambler: key, multiplier and addend.
PASSWORD_KEY = 0x6E2B
MULTIPLIER = 52845
ADDEND = 22719

WINDOW_TEXT = struct.unpack("<i", struct.pack("<I", 0xFF000008))[0]
WINDOW = struct.unpack("<i", struct.pack("<I", 0xFF000005))[0]
FIRST_BOOK_ICON = 187
DEFAULT_CELL = [100, 75, 0xFFFFFF00, 0xFFFFFFFF, 0xFF000000, 2, 1, 0, 0xFF7F7F7F, 15, 15, 10, 128]


def scramble(data, key=PASSWORD_KEY):
    out = bytearray()
    running = key
    for byte in data:
        o = byte ^ (running >> 8)
        out.append(o)
        running = ((running + o) * MULTIPLIER + ADDEND) & 0xFFFF
    return bytes(out)


def i32(value):
    return struct.pack("<i", value)


def u32(value):
    return struct.pack("<I", value)


def short_string(data, width):
    """A length byte, the characters, zero filling to the field's width."""
    assert len(data) < width
    return (bytes([len(data)]) + data).ljust(width, b"\0")


def ansi(text):
    return text.encode("cp1252")


def utf16_block(text):
    raw = text.encode("utf-16-le")
    return i32(len(raw)) + raw


def block(data):
    return i32(len(data)) + data


def compressed_body(data):
    """Bodies of content kind 25: 64 KiB blocks, each an int32 length and a zlib stream."""
    out = b""
    for start in range(0, len(data), 65536):
        piece = zlib.compress(data[start:start + 65536])
        out += i32(len(piece)) + piece
    return out


def sha(data):
    return hashlib.sha256(data).hexdigest() if data else ""


# The sample's notes: kind, content kind, picture type, content, level.
RTF = b"{\\rtf1\\ansi Plain {\\b bold} text.}"
NATIVE = b"-8 native rich text " + bytes(range(256))
SAMPLE = [
    dict(kind=0, content_kind=0, picture_type=0, content=b"\x89PNG\r\n\x1a\nbackground", level=0),
    dict(kind=2, content_kind=0, picture_type=0, content=NATIVE, level=1),
    dict(kind=2, content_kind=25, picture_type=0, content=compressed_body(b"compressed page " * 5000), level=1),
    dict(kind=2, content_kind=35, picture_type=0, content=RTF, level=2, password="inner"),
    dict(kind=3, content_kind=0, picture_type=101, content=b"\xff\xd8\xff\xe0 jpeg", level=1),
    dict(kind=3, content_kind=0, picture_type=100, content=b"BM bitmap", level=1),
    dict(kind=3, content_kind=0, picture_type=102, content=b"\x89PNG image", level=1),
    dict(kind=3, content_kind=0, picture_type=103, content=b"GIF89a", level=1),
    dict(kind=3, content_kind=0, picture_type=110, content=b"8BPS", level=1),
    dict(kind=3, content_kind=0, picture_type=111, content=b"Paint Shop Pro", level=1),
    dict(kind=4, content_kind=0, picture_type=0, content=b"\x89PNG doodle", level=0),
    dict(kind=5, content_kind=0, picture_type=0, content=b"", level=1),
    dict(kind=2, content_kind=7, picture_type=0, content=b"other kind of body", level=1),
    dict(kind=9, content_kind=0, picture_type=0, content=b"unknown kind", level=0),
    dict(kind=2, content_kind=0, picture_type=0, content=b"-8 last page", level=0),
]


def make_notes(levels):
    notes = []
    for i, level in enumerate(levels):
        base = dict(SAMPLE[i % len(SAMPLE)])
        base["level"] = level
        base["id"] = 100 + 7 * i
        base["title"] = "Caf\u00e9 note %d" % i if i % 3 else "Note %d" % i
        base["expanded"] = i % 2
        base["image_index"] = 3 + i
        base["font_name"] = "Arial" if i % 2 else "Courier New"
        base["font_size"] = 9 + i
        base["font_color"] = 0x102030 + i
        base["style"] = [i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1]
        base["dates"] = (45000.25 + i, 45100.5 + i, 45200.75 + i)
        notes.append(base)
    return notes


def old_header(note, level, width):
    h = bytearray(width)
    h[0] = note["expanded"]
    h[4:8] = i32(note["id"])
    h[8:92] = short_string(ansi(note["title"]), 84)
    h[92:96] = i32(note["level"])
    h[104:108] = i32(note["kind"])
    h[108:112] = i32(note["image_index"])
    if width == 320:
        h[112:116] = i32(-5)  # S1
        h[116:120] = i32(6)   # S2
        h[120:124] = i32(note["kind"] % 4)
        h[140:208] = short_string(ansi(note["font_name"]), 68)
        h[208:212] = i32(note["font_color"])
        h[212:216] = i32(note["font_size"])
        h[216], h[217], h[218] = note["style"][0], note["style"][1], note["style"][2]
        if note.get("password"):
            h[219:288] = short_string(scramble(ansi(note["password"])), 69)
        h[288:312] = struct.pack("<3d", *note["dates"])
        h[312:316] = i32(note["content_kind"])
        h[316] = note["style"][3]
    return bytes(h)


def record40(note, icon, picture):
    r = i32(note["level"])
    r += bytes([note["expanded"]]) + i32(note["id"]) + i32(11) + i32(note["kind"])
    r += i32(note["image_index"]) + i32(12) + i32(13) + i32(14) + i32(15)
    r += i32(0x00FFEEDD) + i32(note["id"] % 2)  # notebook background, flow layout
    cell = note["cell"]
    r += i32(cell[0]) + i32(cell[1]) + u32(cell[2]) + u32(cell[3]) + u32(cell[4]) + i32(cell[5])
    r += bytes([cell[6], cell[7]])
    r += u32(cell[8]) + i32(cell[9]) + i32(cell[10]) + i32(cell[11]) + i32(cell[12])
    r += i32(250)                      # tree row colour
    r += i32(16) + i32(17)             # V6, V7
    r += bytes([1, 2, 3, 4])           # B1..B4
    r += i32(-7) + i32(18) + i32(8)    # S1, V8, S2
    r += i32(2) + i32(40 + note["id"]) + i32(50 + note["id"])  # draw mode, cell left, top
    r += i32(9999)                     # ordinal, replaced on load
    r += i32(19) + i32(20)             # V9, V10
    r += i32(note["font_color"]) + i32(note["font_size"])
    r += bytes(note["style"])
    r += struct.pack("<3d", *note["dates"])
    r += i32(note["content_kind"]) + i32(note["picture_type"])
    r += block(ansi(note["text_a"])) + block(ansi(note["font_name"]))
    r += block(scramble(ansi(note["password"])) if note.get("password") else b"")
    for text in (note["title"], note["text2"], note["text3"], note["description"]):
        r += utf16_block(text)
    r += block(icon) + block(picture) + block(note["content"])
    return r


def write_book(args):
    header, level = HEADERS[args.version]
    levels = [int(x) for x in args.levels.split(",")] if args.levels else [n["level"] for n in SAMPLE]
    notes = make_notes(levels)
    start_id = args.start_id if args.start_id is not None else notes[min(2, len(notes) - 1)]["id"]
    out = bytearray(header)
    if level >= 25:
        out += short_string(scramble(ansi(args.password)) if args.password else b"", 129)
    out += i32(start_id)

    book = dict(level=level, start_id=-1 if level == 10 else start_id, title="", author="", copyright="",
                web="", email="", options=False, option_values=[0] * 10, splash_size=0, logo_size=0,
                background_size=0,
                tree_font=dict(name="Verdana", size=8, color=WINDOW_TEXT, background=WINDOW, bold=False,
                               italic=False, underline=False, strikeout=False),
                bookmarks=[], flags=[], notes=len(notes), selected=-1, damaged=False)
    if level >= 30:
        with_options = not args.no_options
        out += i32(1 if with_options else 0)
        if with_options:
            options = bytearray(1056)
            options[12:93] = short_string(ansi("A B\u00f6\u00f6k Title"), 81)
            options[93:174] = short_string(ansi("An Author"), 81)
            options[174:430] = short_string(ansi("\u00a9 2026 Somebody"), 256)
            options[440:444] = i32(1)
            options[444:700] = short_string(b"www.example.org", 256)
            options[700:956] = short_string(b"help@example.org", 256)
            values = [1, 0, 1, 1, 0, 1, 1, 0]
            for n, value in enumerate(values):
                options[956 + 4 * n:960 + 4 * n] = i32(value)
            options[1024:1028] = i32(1)
            splash = b"\xff\xd8\xff splash" * 3
            logo = b"BM logo"
            out += options + block(splash) + block(logo)
            book.update(title="A B\u00f6\u00f6k Title", author="An Author", copyright="\u00a9 2026 Somebody",
                        web="www.example.org", email="help@example.org", options=True,
                        option_values=[1] + values + [1], splash_size=len(splash), logo_size=len(logo))
        font = bytearray(148)
        font[0:132] = short_string(b"Tahoma", 132)
        font[132:136] = i32(11)
        font[136:140] = i32(0x000080)
        font[140:144] = i32(0xF0F0F0)
        font[144], font[146] = 1, 1
        background = b"BM tree background"
        out += font + block(background)
        book.update(tree_font=dict(name="Tahoma", size=11, color=0x80, background=0xF0F0F0, bold=True,
                                   italic=False, underline=True, strikeout=False),
                    background_size=len(background))
        marks = [(0, 2, notes[min(1, len(notes) - 1)]["id"], "First mark"), (1, 1, notes[-1]["id"], "M\u00e9 mark")]
        out += i32(len(marks))
        for marker, owner, note_id, name in marks:
            record = bytearray(144)
            record[0] = marker
            record[4:8] = i32(owner)
            record[8:12] = i32(note_id)
            record[12:93] = short_string(ansi(name), 81)
            values = [v * 3 + owner for v in range(12)]
            for n, value in enumerate(values):
                record[96 + 4 * n:100 + 4 * n] = i32(value)
            out += record
            book["bookmarks"].append(dict(marker=marker, owner=owner, note_id=note_id, name=name, values=values))
        flags = [(1, 2, "Important"), (-3, 4, "\u2691 flag")]
        out += i32(len(flags))
        for a, b, text in flags:
            out += i32(a) + i32(b) + utf16_block(text)
            book["flags"].append(dict(a=a, b=b, text=text))

    lines = []
    stack = []  # (level, id) of the open ancestors
    note_count = 0
    icon_count = 0
    previous_level = None
    for n, note in enumerate(notes):
        # The tree level a record takes: never below 0, and at most one below
        # the record before it (a deeper jump makes a child of that record).
        tree_level = max(note["level"], 0)
        if previous_level is not None:
            tree_level = min(tree_level, previous_level + 1)
        previous_level = tree_level
        note["cell"] = [120 + n, 80 + n, 0xFF112233, 0xFF445566, 0xFF778899, 3, 1, 1, 0xFF101010, 4, 5, 6, 200]
        note["text_a"] = "text a %d" % n
        note["text2"], note["text3"] = "second \u00fc %d" % n, "third %d" % n
        note["description"] = "Descr\u00eeption \u2603 %d" % n
        icon = b"\0\0\1\0 icon %d" % n if level == 40 and n % 2 == 0 else b""
        picture = b"BM cell picture %d" % n if level == 40 and note["kind"] in (0, 3) else b""
        if level == 40:
            out += record40(note, icon, picture)
        else:
            width = 124 if level < 21 else 320
            out += old_header(note, level, width) + block(note["content"])

        while stack and stack[-1][0] >= tree_level:
            stack.pop()
        parent = stack[-1][1] if stack else -1
        note_id = n if level == 10 else note["id"]
        stack.append((tree_level, note_id))
        if note["kind"] == 2:
            note_count += 1
        line = dict(id=note_id, parent=parent, level=tree_level, title=note["title"], kind=note["kind"],
                    content_kind=0, picture_type=0, content_size=0, content_sha256="",
                    expanded=note["expanded"], image_index=note["image_index"], font_name="", font_size=8,
                    font_color=WINDOW_TEXT, style=[0, 0, 0, 0], note_password="", date2=0.0, text_a="",
                    text2="", text3="", description="", icon_size=0, picture_size=0, ordinal=note_count,
                    cell=DEFAULT_CELL)
        if level == 10 and note["kind"] in (0, 2):
            line["image_index"] = 0 if note["kind"] == 0 else 16
        if level >= 21:
            content = note["content"]
            last = n == len(notes) - 1
            if level == 40 and last and args.no_tail:
                content = b""
            line.update(content_kind=note["content_kind"], content_size=len(content), content_sha256=sha(content),
                        font_name=note["font_name"], font_size=note["font_size"], font_color=note["font_color"],
                        style=note["style"],
                        note_password=scramble(ansi(note["password"])).hex() if note.get("password") else "",
                        date2=note["dates"][1])
        if level == 40:
            if icon:
                line["image_index"] = FIRST_BOOK_ICON + icon_count
                icon_count += 1
            line.update(picture_type=note["picture_type"], text_a=note["text_a"], text2=note["text2"],
                        text3=note["text3"], description=note["description"], icon_size=len(icon),
                        picture_size=len(picture), cell=note["cell"])
        lines.append(line)
        if note_id == book["start_id"]:
            book["selected"] = note_id

    if not args.no_tail:
        out += bytes(8)
    with open(args.out, "wb") as f:
        f.write(out)
    with open(args.out + ".expected.jsonl", "w", encoding="utf-8") as f:
        for line in [book] + lines:
            f.write(json.dumps(line) + "\n")


def png(width, height, argb):
    """A PNG of one colour (8-bit RGBA)."""
    pixel = bytes([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255])
    raw = b"".join(b"\0" + pixel * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(width, height, argb):
    """A 24-bit Windows bitmap of one colour."""
    row = (bytes([argb & 255, (argb >> 8) & 255, (argb >> 16) & 255]) * width).ljust((width * 3 + 3) // 4 * 4, b"\0")
    pixels = row * height
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


def layout_content(note, name):
    if name + "_text" in note:
        return note[name + "_text"].encode("utf-8")
    if name + "_hex" in note:
        return bytes.fromhex(note[name + "_hex"])
    if name + "_file" in note:
        with open(note[name + "_file"], "rb") as f:
            return f.read()
    if name + "_png" in note:
        return png(*note[name + "_png"])
    return b""


def layout_note(note):
    """A NOTE of a layout with every field the record writers take."""
    return dict(expanded=note.get("expanded", 1), image_index=note.get("image_index", 16 if note["kind"] == 2 else 0),
                font_color=note.get("font_color", 0), font_size=note.get("font_size", 0),
                style=note.get("style", [0, 0, 0, 0]), dates=(45000.0, 45000.0, 45000.0),
                content_kind=note.get("content_kind", 0), picture_type=note.get("picture_type", 0),
                text_a="", font_name=note.get("font_name", ""), password=note.get("password", ""),
                text2="", text3="", description=note.get("description", ""),
                content=(compressed_body(layout_content(note, "content")) if note.get("compress")
                         else layout_content(note, "content")), level=note["level"], id=note["id"],
                kind=note["kind"], title=note["title"])


def write_old_layout_book(args, layout, version):
    """A book of a version before 4.0: header, password, start id, the
    settings of 3.0 and 3.6 without options, then the note records."""
    header, level = HEADERS[version]
    out = bytearray(header)
    if level >= 25:
        password = layout.get("file_password", "")
        out += short_string(scramble(ansi(password)) if password else b"", 129)
    out += i32(layout.get("start_id", -1))
    if level >= 30:
        font = bytearray(148)
        font[0:132] = short_string(b"Verdana", 132)
        out += i32(0) + font + block(b"") + i32(0) + i32(0)
    width = 124 if level < 21 else 320
    for note in layout["notes"]:
        full = layout_note(note)
        out += old_header(full, level, width) + block(full["content"])
    out += bytes(8)
    with open(args.out, "wb") as f:
        f.write(out)


def write_layout_book(args):
    with open(args.layout, encoding="utf-8") as f:
        layout = json.load(f)
    version = layout.get("version", "4.0")
    if version != "4.0":
        return write_old_layout_book(args, layout, version)
    out = bytearray(HEADERS["4.0"][0])
    password = layout.get("file_password", "")
    out += short_string(scramble(ansi(password)) if password else b"", 129)
    out += i32(layout.get("start_id", -1))
    options = bytearray(1056)
    options[12:93] = short_string(ansi(layout.get("title", "")), 81)
    for n, value in enumerate(layout.get("switches", [1] * 8)):
        options[956 + 4 * n:960 + 4 * n] = i32(value)
    out += i32(1) + options + block(b"") + block(bytes.fromhex(layout.get("logo", "")))
    font = bytearray(148)
    font[0:132] = short_string(b"DejaVu Sans", 132)
    font[132:136] = i32(9)
    font[136:140] = i32(WINDOW_TEXT)
    font[140:144] = i32(WINDOW)
    background = bmp(*layout["tree_background"]) if "tree_background" in layout else b""
    out += font + block(background)
    marks = layout.get("bookmarks", [])
    out += i32(len(marks))
    for owner, note_id, name, top in marks:
        record = bytearray(144)
        record[4:8] = i32(owner)
        record[8:12] = i32(note_id)
        record[12:93] = short_string(ansi(name), 81)
        record[116:120] = i32(top)
        out += record
    out += i32(0)
    for note in layout["notes"]:
        full = layout_note(note)
        full["cell"] = [note.get("cell_width", 120), note.get("cell_height", 75), 0xFFFFFF00, 0xFFFFFFFF,
                        0xFF000000, 2, 1, 0, 0xFF7F7F7F, 15, 15, 10, 128]
        picture = b""
        if "picture_png" in note:
            picture = bmp(*note["picture_png"])
        record = bytearray(record40(full, b"", picture))
        # Fields record40 fills with fixed values: row colour, flow, cell place.
        fixed = 4 + 1 + 4 * 8
        record[fixed:fixed + 4] = i32(note.get("background", 0))
        record[fixed + 4:fixed + 8] = i32(note.get("flow", 0))
        row = fixed + 8 + 4 * 6 + 2 + 4 * 5
        record[row:row + 4] = i32(note.get("row_color", 0))
        place = row + 4 + 8 + 4 + 12 + 4
        record[place:place + 4] = i32(note.get("cell_left", 0))
        record[place + 4:place + 8] = i32(note.get("cell_top", 0))
        out += record
    out += bytes(8)
    with open(args.out, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["sample", "book"])
    parser.add_argument("out")
    parser.add_argument("--version", choices=sorted(HEADERS))
    parser.add_argument("--layout")
    parser.add_argument("--password", default="")
    parser.add_argument("--no-options", action="store_true")
    parser.add_argument("--levels")
    parser.add_argument("--start-id", type=int)
    parser.add_argument("--no-tail", action="store_true")
    args = parser.parse_args()
    if args.what == "book":
        write_layout_book(args)
    else:
        if not args.version:
            parser.error("--version is needed")
        write_book(args)


if __name__ == "__main__":
    sys.exit(main())
