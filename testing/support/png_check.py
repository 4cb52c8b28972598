"""Independent PNG reader for tests: checks each file given on the command line
(or every *.png below a folder given with --tree) with nothing but zlib and
struct, and prints one line per file:
    <path> <width> <height> <colour type>
or  <path> ERROR <reason>
A file passes when its signature, chunk CRCs, IHDR and the inflated image data
length agree (8-bit samples, no interlace)."""
import os
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def check(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "ERROR signature"
    pos, ihdr, idat, seen_end = 8, None, b"", False
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            return "ERROR crc of " + kind.decode("latin-1")
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            seen_end = True
            break
        pos += 12 + length
    if ihdr is None or not seen_end:
        return "ERROR structure"
    width, height, depth, colour, _, _, interlace = ihdr
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        return "ERROR unsupported header %d %d %d" % (depth, colour, interlace)
    raw = zlib.decompress(idat)
    if len(raw) != height * (1 + width * CHANNELS[colour]):
        return "ERROR image data length"
    return "%d %d %d" % (width, height, colour)


def main(args):
    paths = []
    if args[:1] == ["--tree"]:
        for root, _, files in os.walk(args[1]):
            paths += [os.path.join(root, f) for f in files if f.endswith(".png")]
    else:
        paths = args
    for path in sorted(paths):
        print(path, check(path))


if __name__ == "__main__":
    main(sys.argv[1:])
