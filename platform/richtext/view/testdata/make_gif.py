#!/usr/bin/env python3
"""Writes a GIF89a file of solid frames, for the tests of animated pictures.

    make_gif.py OUT WIDTH HEIGHT DELAY_CS RRGGBB [RRGGBB...]

One frame per colour, each shown DELAY_CS hundredths of a second, looping
for ever when there is more than one. The image data is LZW with a clear
code after every two pixels, so every code stays three bits wide.
"""
import struct
import sys


def lzw_solid(index, count):
    clear, end = 4, 5
    codes = []
    for i in range(count):
        if i % 2 == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    bits = 0
    nbits = 0
    out = bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([2])  # minimum code size
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def main():
    out, width, height, delay = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    colours = [bytes.fromhex(c) for c in sys.argv[5:]]
    palette = b"".join(colours + [b"\0\0\0"] * (4 - len(colours)))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | 0x01, 0, 0)  # a global table of 4 colours
    data += palette[:12]
    if len(colours) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for index in range(len(colours)):
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, delay, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += lzw_solid(index, width * height)
    data += b"\x3B"
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
