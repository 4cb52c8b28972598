#!/usr/bin/python3
"""Writes Outlook Express folder files (".dbx") for tests, from the
published layout of the format (not from the program's reader).

  makedbx.py OUT LAYOUT.json

LAYOUT: {"count": N (the message count at 196; default the number of
messages), "index": "tree" (default: two nodes, the second a child of the
first) or "loops" (the nodes' links and a child entry point back at nodes
already visited), "messages": [MESSAGE, ...]}.
A MESSAGE holds "text" (the message's bytes as Latin-1 text) or
"text_file" (a path read as bytes), optionally "subject", and "chain": one
of "plain" (default), "loop" (the last block leads back to the first),
"count5000" (the second block claims 5,000 bytes), "past_end" (the first
block's next offset lies past the end of the file), "none" (data offset 0).
Writes OUT and prints, one a line, the hex of the bytes each message's
chain holds up to where a careful reader must stop.
"""

import json
import struct
import sys

HEAD = 0x24BC
BLOCK_TEXT = 512
NODE_BYTES = 0x27C


def main():
    out, layout_path = sys.argv[1], sys.argv[2]
    layout = json.load(open(layout_path))
    messages = layout.get("messages", [])
    data = bytearray(HEAD)
    expected = []

    def place(size):
        at = len(data)
        data.extend(bytes(size))
        return at

    def put32(at, value):
        struct.pack_into("<I", data, at, value & 0xFFFFFFFF)

    infos = []
    for index, message in enumerate(messages):
        if "text_file" in message:
            text = open(message["text_file"], "rb").read()
        else:
            text = message["text"].encode("latin-1")
        chain = message.get("chain", "plain")
        pieces = [text[i:i + BLOCK_TEXT] for i in range(0, len(text), BLOCK_TEXT)] or [b""]
        blocks = [place(16 + BLOCK_TEXT) for _ in pieces]
        for n, (at, piece) in enumerate(zip(blocks, pieces)):
            put32(at, at)
            put32(at + 4, 16 + BLOCK_TEXT)
            put32(at + 8, len(piece))
            put32(at + 12, blocks[n + 1] if n + 1 < len(blocks) else 0)
            data[at + 16:at + 16 + len(piece)] = piece
        held = text
        if chain == "loop":
            put32(blocks[-1] + 12, blocks[0])
        elif chain == "count5000":
            assert len(blocks) >= 2
            put32(blocks[1] + 8, 5000)
            held = pieces[0]
        elif chain == "past_end":
            put32(blocks[0] + 12, 0x7FFFFF00)
            held = pieces[0]
        first = 0 if chain == "none" else blocks[0]
        if chain == "none":
            held = b""
        expected.append(held.hex())

        subject = message.get("subject", "Message %d" % index).encode("latin-1") + b"\0"
        area = bytearray()
        area += struct.pack("<Q", 0x01D0000000000000 + index)   # 0x02 sent time
        area += struct.pack("<I", 0x81)[:3]                     # 0x01 flags, three bytes
        subject_at = len(area)
        area += subject
        props = [(0x80, index + 1), (0x02, 0), (0x01, 8), (0x08, subject_at), (0x84, first)]
        body = bytearray()
        for ident, value in props:
            body += struct.pack("<I", ident | (value << 8))
        body += area
        at = place(12 + len(body))
        put32(at, at)
        put32(at + 4, len(body))
        struct.pack_into("<H", data, at + 8, 0)
        data[at + 10] = len(props)
        data[at + 12:at + 12 + len(body)] = body
        infos.append(at)

    half = (len(infos) + 1) // 2
    first_node = place(NODE_BYTES)
    second_node = place(NODE_BYTES)

    def node(at, entries, link8=0, link12=0):
        put32(at, at)
        put32(at + 8, link8)
        put32(at + 12, link12)
        put32(at + 16, len(entries) << 8)
        for n, (info, child) in enumerate(entries):
            put32(at + 24 + 12 * n, info)
            put32(at + 24 + 12 * n + 4, child)

    if layout.get("index", "tree") == "loops":
        # The second node's links lead to itself and to the first; its
        # entries and the first's name the other as a child.
        node(first_node, [(i, second_node) for i in infos[:half]], link8=second_node, link12=second_node)
        node(second_node, [(i, first_node) for i in infos[half:]], link8=first_node, link12=second_node)
    else:
        node(first_node, [(i, 0) for i in infos[:half]] + [(0, second_node)])
        node(second_node, [(i, 0) for i in infos[half:]])
    put32(48, first_node)
    put32(196, layout.get("count", len(messages)))
    open(out, "wb").write(bytes(data))
    for line in expected:
        print(line)


if __name__ == "__main__":
    main()
