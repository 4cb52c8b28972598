#!/usr/bin/python3
"""Writes a Tidelo bookmark file (".tdb") with Python's struct module, field
by field as the format lays it out, for the bookmark import tests.

    tidelo_writer.py CONTENT.json OUT.tdb

CONTENT: {"password_hex": scrambled password bytes in hex ("" none),
       "folders": [{"name": text, "level": n, "entries": [ENTRY...]}],
       "cut": keep only this many bytes (optional)}
ENTRY: url, title, email, keywords, username, reference, password,
       otherref1, otherref2 (texts, Windows-1252), submit, visit, check
       (day counts), flags (five integers), status, comments (a text, or
       {"fill": character, "length": n}), thumbnail_hex.
"""
import json
import struct
import sys

HEADER = b"Velm - Marrowin v1.4 - "


def short_string(text, field):
    data = text if isinstance(text, bytes) else text.encode("cp1252")
    data = data[: field - 1]
    return struct.pack("<B", len(data)) + data + b"\0" * (field - 1 - len(data))


def bookmark_record(e):
    record = b"\0" * 8
    record += short_string(e.get("url", ""), 256)
    record += short_string(e.get("title", ""), 256)
    record += struct.pack("<ddd", e.get("submit", 0.0), e.get("visit", 0.0), e.get("check", 0.0))
    record += struct.pack("<5i", *e.get("flags", [0, 0, 0, 0, 0]))
    record += short_string(e.get("email", ""), 129)
    for key in ("keywords", "username", "reference", "password", "otherref1", "otherref2"):
        record += short_string(e.get(key, ""), 65)
    record += b"\0"
    record += struct.pack("<i", e.get("status", 0))
    record += b"\0" * 40
    assert len(record) == 1128, len(record)
    return record


def entry(e):
    out = bookmark_record(e)
    comments = e.get("comments", "")
    if isinstance(comments, dict):
        data = comments["fill"].encode("cp1252") * comments["length"]
    else:
        data = comments.encode("cp1252")
    out += struct.pack("<i", len(data)) + data
    picture = bytes.fromhex(e.get("thumbnail_hex", ""))
    out += struct.pack("<i", len(picture)) + picture
    # The two blocks the reader skips.
    out += struct.pack("<i", 4) + b"skip" + struct.pack("<i", 0)
    return out


def main():
    content = json.load(open(sys.argv[1], encoding="utf-8"))
    out = HEADER
    out += short_string(bytes.fromhex(content.get("password_hex", "")), 129)
    out += struct.pack("<i", 0)
    assert len(out) == 156
    for folder in content["folders"]:
        record = b"\0" * 12 + short_string(folder["name"], 84) + struct.pack("<i", folder.get("level", 0))
        record += b"\0" * (132 - len(record))
        entries = b"".join(entry(e) for e in folder.get("entries", []))
        out += record + struct.pack("<i", len(entries)) + entries
    if "cut" in content:
        out = out[: content["cut"]]
    open(sys.argv[2], "wb").write(out)


if __name__ == "__main__":
    main()
