#!/usr/bin/env python3
"""An independent reader of the native binary form, written from
native_format.md with the struct module.

Usage: read_native.py FILE
Prints JSON: {"mark": first two bytes, "textstyles": [...], "parastyles":
[...], "liststyles": [...], "items": [[depth, kind, text, tag, picture bytes,
width, height], ...], "controls": [[class name, name, [[property name, value
bytes, the value's first 4 bytes as a little-endian number or -1], ...]],
...], "properties": [the document's property lines]} with items
depth-first, table cells in file order.
"""
import json
import struct
import sys

CONTROLS = []
KINDS = ["text", "line", "picture", "hot-picture", "bullet", "hotspot", "control", "table", "list-marker"]


class In:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short data")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def string(self):
        n = self.u32()
        return self.take(2 * n).decode("utf-16-le", errors="surrogatepass")

    def bytes(self):
        return self.take(self.u32())

    def picture(self):
        return self.string(), self.bytes()

    def record(self):
        return In(self.take(self.u32()))


def read_items(inp, depth, out):
    for _ in range(inp.u32()):
        body = inp.record()
        kind = KINDS[body.u8()]
        flags = body.u8()
        body.i32()  # text style
        body.i32()  # paragraph style
        tag = body.string()
        if flags & 8:
            body.string()  # checkpoint
        entry = [depth, kind, "", tag, 0, 0, 0]
        if kind == "text":
            entry[2] = body.string()
        elif kind in ("picture", "hot-picture"):
            _, data = body.picture()
            entry[4] = len(data)
            entry[5] = body.i32()
            entry[6] = body.i32()
        elif kind == "control":
            class_name = body.string()
            name = body.string()
            body.take(2 * 4 + 2)  # width, height, resizable, alignment
            properties = []
            for _ in range(body.u32()):
                key = body.string()
                value = body.bytes()
                first = struct.unpack("<I", value[:4])[0] if len(value) >= 4 else -1
                properties.append([key, len(value), first])
            CONTROLS.append([class_name, name, properties])
        out.append(entry)
        if kind == "table":
            body.take(2 * 4)  # rows, columns
            body.take(5 * 4 + 1 + 3 * 4 + 1 + 5 * 4)  # widths, colours, styles, padding, spacing
            body.picture()
            body.u8()
            for _ in range(body.u32()):
                cell = body.record()
                cell.take(4 * 4 + 4 + 4 * 2 + 1 + 4 * 2 + 1)
                cell.picture()
                cell.u8()
                read_items(cell, depth + 1, out)


def main():
    data = open(sys.argv[1], "rb").read()
    assert data[2:6] == b"ZTRD"
    inp = In(data)
    mark = inp.take(2).decode("ascii")
    inp.take(4)
    assert inp.u16() == 1
    inp.u16()
    sheet = inp.record()
    names = {"textstyles": [], "parastyles": [], "liststyles": []}
    for key in ("textstyles", "parastyles", "liststyles"):
        for _ in range(sheet.u32()):
            names[key].append(sheet.record().string())
    fields = inp.record()
    fields.u32()  # background colour
    fields.picture()
    fields.u8()
    for _ in range(4):
        fields.i32()  # margins
    properties = []
    if fields.at < len(fields.data):
        properties = [fields.string() for _ in range(fields.u32())]
    items = []
    read_items(inp, 0, items)
    result = {"mark": mark, "items": items, "controls": CONTROLS, "properties": properties}
    result.update(names)
    sys.stdout.write(json.dumps(result, ensure_ascii=True))


main()
