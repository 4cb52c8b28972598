#!/usr/bin/python3
"""Writer and reader of the older database formats, written from their
byte layouts alone, as an independent check of the engine's readers.

  oldformats.py selftest
  oldformats.py container OUT [--page-size N] [--extent N] [--part-size N]
                [--prefix N] [--password-file F] [--data-pages N]
                [--tree TREE.json] [--forge-password-file F] [FILE...]
  oldformats.py dump CONTAINER [--password-file F]
  oldformats.py files CONTAINER [--password-file F] [--file-password PATH=F]
  oldformats.py sample OUT --layout folder|container [--password-file F]
  oldformats.py read STORE [--password-file F]
  oldformats.py pim OUT [--password-file F]

`container` writes a single-file container: its 256-byte header, and with
--data-pages N as many user-data pages whose payload byte i of page n is
(n * 31 + i * 7) mod 256, enciphered under the page key when a password is
given; --part-size splits the logical file into a chain of part files and
--prefix puts N bytes of other data in front of the first part. The FILEs
go into the root under their base names; --tree names a JSON list of
entries {"path": "Data/T.dat", "file": SOURCE, "password": "...",
"dir": true, "deleted": true} for directories, files with their own
password and deleted items. Files come with their page maps, directory
pages and free-space pages. --forge-password-file stores in the password
record the key checksum that this other password deciphers, so that it
passes the 16-bit test although it is wrong. `dump` prints the header's
fields and, for every user-data page of --data-pages, its page header and
the CRC-32 of its deciphered payload, as JSON; `files` lists every live
user file with its size and CRC-32 as JSON.

`sample` writes a small database of older-engine tables (record files of
both layouts and of versions 1.2, 2.1, 2.2 and 4.5 with every field type,
NULLs and, with a password, encrypted tables; index files current, stale,
damaged, empty and missing) into the folder OUT or the container OUT, and
OUT.expected.jsonl with what a reader must show, in the line form of
`legacydump table`; `read` reads every table of a store with the reader
here and prints the same lines. `pim` writes a container OUT holding a
version-1 Zentavo database: the 18 tables of that version with their
columns (fixed-length wide text, 8-bit text BLOBs), a few rows each with
every column filled, a folder tree, DayViewEvents with appointments and
tasks, and OUT.expected.jsonl as `sample` does.

Rijndael blocks come from the `cryptography` package; the chaining (the
engine's cipher-text stealing mode), the key derivation through RIPEMD-256
and the checksums are written here.
"""

import argparse
import json
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

# --- RIPEMD-256 -------------------------------------------------------------

_R_LEFT = [
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
]
_R_RIGHT = [
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
]
_S_LEFT = [
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
]
_S_RIGHT = [
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
]
_K_LEFT = [0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC]
_K_RIGHT = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000]
_MASK = 0xFFFFFFFF


def _rol(x, n):
    return ((x << n) | (x >> (32 - n))) & _MASK


def _f(j, x, y, z):
    if j == 0:
        return x ^ y ^ z
    if j == 1:
        return (x & y) | (~x & z & _MASK)
    if j == 2:
        return ((x | (~y & _MASK)) ^ z) & _MASK
    return (x & z) | (y & ~z & _MASK)


def ripemd256(data):
    """RIPEMD-256 digest of data (bytes)."""
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
         0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567]
    message = bytes(data) + b"\x80"
    message += b"\0" * ((56 - len(message) % 64) % 64)
    message += struct.pack("<Q", (len(data) * 8) & 0xFFFFFFFFFFFFFFFF)
    for block in range(0, len(message), 64):
        x = struct.unpack("<16I", message[block:block + 64])
        a, b, c, d = h[0:4]
        aa, bb, cc, dd = h[4:8]
        for j in range(64):
            rnd = j // 16
            t = _rol((a + _f(rnd, b, c, d) + x[_R_LEFT[j]] + _K_LEFT[rnd]) & _MASK, _S_LEFT[j])
            a, d, c, b = d, c, b, t
            t = _rol((aa + _f(3 - rnd, bb, cc, dd) + x[_R_RIGHT[j]] + _K_RIGHT[rnd]) & _MASK, _S_RIGHT[j])
            aa, dd, cc, bb = dd, cc, bb, t
            if j == 15:
                a, aa = aa, a
            elif j == 31:
                b, bb = bb, b
            elif j == 47:
                c, cc = cc, c
            elif j == 63:
                d, dd = dd, d
        h = [(v + w) & _MASK for v, w in zip(h, [a, b, c, d, aa, bb, cc, dd])]
    return struct.pack("<8I", *h)


# The algorithm authors' published test vectors.
RIPEMD256_VECTORS = [
    (b"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"),
    (b"a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"),
    (b"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"),
    (b"message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"),
    (b"abcdefghijklmnopqrstuvwxyz", "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"),
    (b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"),
    (b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"),
    (b"1234567890" * 8, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"),
]


# --- The engine's cipher: Rijndael keyed from a text, cipher-text stealing --

def _xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


class KeyTextCipher:
    """Rijndael with the key = RIPEMD-256 of the key text's bytes; each
    coding call starts from the chain value E(16 x 0xFF)."""

    def __init__(self, key_text):
        cipher = Cipher(algorithms.AES(ripemd256(key_text)[:32]), modes.ECB())
        self._encrypt_block = cipher.encryptor().update
        self._decrypt_block = cipher.decryptor().update
        self._start = self._encrypt_block(b"\xff" * 16)

    def encode(self, data):
        chain, out = self._start, bytearray()
        whole = len(data) // 16 * 16
        for i in range(0, whole, 16):
            block = self._encrypt_block(_xor(data[i:i + 16], chain))
            out += block
            chain = _xor(block, chain)
        if whole < len(data):
            out += _xor(data[whole:], self._encrypt_block(chain))
        return bytes(out)

    def decode(self, data):
        chain, out = self._start, bytearray()
        whole = len(data) // 16 * 16
        for i in range(0, whole, 16):
            block = data[i:i + 16]
            out += _xor(self._decrypt_block(block), chain)
            chain = _xor(block, chain)
        if whole < len(data):
            out += _xor(data[whole:], self._encrypt_block(chain))
        return bytes(out)


# --- Checksums and the password record --------------------------------------

def crc16_arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def xor32(data):
    value = 0
    for i in range(0, len(data) // 4 * 4, 4):
        value ^= struct.unpack_from("<I", data, i)[0]
    return value


def checksum(kind, data):
    if kind == 0:
        return xor32(data)
    if kind == 1:
        return crc16_arc(data)
    return None


def make_password_record(password):
    """The 172-byte record (no hint) and the 33-byte page key."""
    key = bytearray()
    while len(key) < 32:
        key += bytes(b for b in os.urandom(64) if 1 <= b <= 254)
    key = bytes(key[:32])
    record = bytearray(172)
    record[0:32] = KeyTextCipher(password).encode(key)
    struct.pack_into("<I", record, 64, crc16_arc(key))
    return bytes(record), key + b"\0"


def open_password_record(record, password):
    """The page key when password opens the record, else None."""
    key = KeyTextCipher(password).decode(record[0:32])
    if crc16_arc(key) != struct.unpack_from("<I", record, 64)[0]:
        return None
    return key + b"\0"


# --- Part files --------------------------------------------------------------

PART_HEADER = 280
PART_SIGNATURE = b"QZRLFSIG"
CONTAINER_SIGNATURE = b"QZBFSSGN"
LARGEST_PART = 9223372036854775806


def part_header(max_part_size, next_name):
    header = bytearray(PART_HEADER)
    header[0:8] = PART_SIGNATURE
    struct.pack_into("<q", header, 8, max_part_size)
    name = next_name.encode("cp1252")
    header[16:16 + len(name)] = name
    return bytes(header)


def write_parts(path, logical, max_part_size, prefix):
    """Splits the logical bytes over the chain of part files of path."""
    data_size = max_part_size - PART_HEADER
    if len(prefix) >= data_size:
        raise SystemExit("the prefix must be shorter than a part's data")
    names = [os.path.basename(path)]
    pieces = [logical[:data_size - len(prefix)]]
    rest = logical[data_size - len(prefix):]
    while rest:
        names.append(os.path.basename(path) + str(len(names)))
        pieces.append(rest[:data_size])
        rest = rest[data_size:]
    folder = os.path.dirname(path)
    for index, (name, piece) in enumerate(zip(names, pieces)):
        next_name = names[index + 1] if index + 1 < len(names) else ""
        with open(os.path.join(folder, name), "wb") as out:
            if index == 0:
                out.write(prefix)
            out.write(part_header(max_part_size, next_name))
            out.write(piece)
    return [os.path.join(folder, name) for name in names]


def find_start_offset(data):
    at = data.find(PART_SIGNATURE[:4])
    while at >= 0:
        if (len(data) - at >= PART_HEADER + 8 and data[at:at + 8] == PART_SIGNATURE
                and data[at + PART_HEADER:at + PART_HEADER + 8] == CONTAINER_SIGNATURE):
            return at
        at = data.find(PART_SIGNATURE[:4], at + 1)
    return 0


def read_parts(path):
    """The logical bytes of the chain that begins at path."""
    folder = os.path.dirname(path)
    with open(path, "rb") as first:
        data = first.read()
    start = find_start_offset(data)
    logical = bytearray()
    seen = set()
    while True:
        header = data[start:start + PART_HEADER]
        if header[0:8] != PART_SIGNATURE:
            raise ValueError("part without its signature")
        logical += data[start + PART_HEADER:]
        next_name = header[16:16 + 261].split(b"\0")[0].decode("cp1252")
        if not next_name:
            return bytes(logical)
        if next_name in seen or "/" in next_name or next_name in (".", ".."):
            raise ValueError("damaged part chain")
        seen.add(next_name)
        with open(os.path.join(folder, next_name), "rb") as part:
            data = part.read()
        start = 0


# --- The container -----------------------------------------------------------

HEADER_FIELDS = ["page_size", "extent_page_count", "first_data_page_no", "gam_page_count", "pfs_page_count",
                 "dir_page_count", "first_dir_page_no", "dir_item_count", "page_count"]
PAGE_HEADER = 32
USER_DATA_PAGE = 6


def pattern_payload(page_no, size):
    return bytes((page_no * 31 + i * 7) & 0xFF for i in range(size))


def build_header(fields, record, encrypted):
    header = bytearray(256)
    header[0:8] = CONTAINER_SIGNATURE
    struct.pack_into("<f", header, 12, 2.11)
    struct.pack_into("<9i", header, 16, *[fields[name] for name in HEADER_FIELDS])
    header[52:224] = record
    header[224] = 1 if encrypted else 0
    struct.pack_into("<I", header, 8, xor32(header[12:256]))
    return bytes(header)


def page_bytes(page_no, page_size, page_key):
    payload = pattern_payload(page_no, page_size - PAGE_HEADER)
    cipher_kind = 1 if page_key else 0
    stored = KeyTextCipher(page_key).encode(payload) if page_key else payload
    return struct.pack("<iIBBB", -1, xor32(stored), USER_DATA_PAGE, cipher_kind, 0) + bytes(21) + stored


def write_container(path, page_size, extent, part_size, prefix, password, data_pages):
    record, page_key = (make_password_record(password) if password else (bytes(172), b""))
    fields = dict.fromkeys(HEADER_FIELDS, 0)
    fields.update(page_size=page_size, extent_page_count=extent, first_data_page_no=1, page_count=1 + data_pages)
    logical = bytearray(build_header(fields, record, bool(password)))
    if data_pages:
        logical += bytes(page_size - len(logical))
        for page_no in range(1, 1 + data_pages):
            logical += page_bytes(page_no, page_size, page_key)
    return write_parts(path, bytes(logical), part_size, os.urandom(prefix) if prefix else b"")


def dump_container(path, password):
    logical = read_parts(path)
    header = logical[0:256]
    if header[0:8] != CONTAINER_SIGNATURE or struct.unpack_from("<I", header, 8)[0] != xor32(header[12:256]):
        raise ValueError("damaged header")
    fields = dict(zip(HEADER_FIELDS, struct.unpack_from("<9i", header, 16)))
    encrypted = header[224] != 0
    page_key = b""
    if encrypted:
        page_key = open_password_record(header[52:224], password or b"") if password else None
        if page_key is None:
            raise PermissionError("wrong password")
    page_size = fields["page_size"]
    pages = []
    for page_no in range(1, fields["page_count"]):
        raw = logical[page_no * page_size:(page_no + 1) * page_size]
        next_page, stored_sum, kind, cipher_kind, sum_kind = struct.unpack_from("<iIBBB", raw, 0)
        entry = {"no": page_no, "kind": kind, "cipher": cipher_kind, "next": next_page}
        if kind == USER_DATA_PAGE:
            stored = raw[PAGE_HEADER:]
            entry["checksum_ok"] = checksum(sum_kind, stored) in (None, stored_sum)
            plain = KeyTextCipher(page_key).decode(stored) if cipher_kind == 1 else stored
            entry["crc32"] = zlib.crc32(plain)
        pages.append(entry)
    result = {"signature_ok": True, "version": round(struct.unpack_from("<f", header, 12)[0], 2),
              "encrypted": encrypted, "length": len(logical), "pages": pages}
    result.update(fields)
    return result


# --- The file system inside the container ----------------------------------

ITEM_SIZE = 512
DIRECTORY_PAGE, GAM_PAGE, SGAM_PAGE, PFS_PAGE, MAP_PAGE = 1, 2, 3, 4, 5
FILETIME_EPOCH = 11644473600


class Sizes:
    """The free-space and map sizes of a page size and an extent size."""

    def __init__(self, page_size, extent):
        self.payload = page_size - PAGE_HEADER
        self.extent = extent
        bits = 8 * self.payload
        self.pfs_bytes = (bits - bits % extent) // 8
        self.extents_per_pfs = 8 * self.pfs_bytes // extent
        self.gam_bytes = (bits - bits % self.extents_per_pfs) // 8
        self.extents_per_gam = 8 * self.gam_bytes
        self.map_entries = self.payload // 4
        self.items_per_page = self.payload // ITEM_SIZE


def now_filetime():
    import time
    seconds = int(time.time())
    return (seconds - seconds % 2 + FILETIME_EPOCH) * 10000000


def make_item(first_map, size, is_dir, parent, name, record, deleted):
    item = bytearray(ITEM_SIZE)
    stamp = now_filetime()
    struct.pack_into("<iqQQQIi", item, 0, first_map, size, stamp, stamp, stamp, 16 if is_dir else 0, parent)
    if record:
        item[48:220] = record
    item[220] = 1 if is_dir else 0
    item[221] = 1 if deleted else 0
    item[222] = 1 if record else 0
    encoded = name.encode("cp1252")[:259]
    item[224:224 + len(encoded)] = encoded
    return bytes(item)


def page(next_page, kind, payload, key):
    """A page header and payload, enciphered under key when there is one."""
    stored = KeyTextCipher(key).encode(payload) if key else payload
    return struct.pack("<iIBBB", next_page, xor32(stored), kind, 1 if key else 0, 0) + bytes(21) + stored


def set_bit(bits, n, value):
    if value:
        bits[n // 8] |= 1 << (n % 8)
    else:
        bits[n // 8] &= ~(1 << (n % 8)) & 0xFF


def build_tree(entries, page_size, extent, password, forge):
    """The logical bytes of a container holding the entries."""
    sizes = Sizes(page_size, extent)
    record, page_key = (make_password_record(password) if password else (bytes(172), b""))
    if forge:
        forged = bytearray(record)
        struct.pack_into("<I", forged, 64, crc16_arc(KeyTextCipher(forge).decode(record[0:32])))
        record = bytes(forged)

    # Items in the order given; a directory must come before its contents.
    items, numbers = [], {}
    for entry in entries:
        path = entry["path"].replace("\\", "/").strip("/")
        parent_path, _, name = path.rpartition("/")
        parent = numbers[parent_path] if parent_path else -1
        data = b""
        if entry.get("file"):
            with open(entry["file"], "rb") as source:
                data = source.read()
        own = entry.get("password", "").encode("cp1252")
        own_record, own_key = make_password_record(own) if own else (b"", b"")
        items.append({"name": name, "parent": parent, "dir": bool(entry.get("dir")),
                      "deleted": bool(entry.get("deleted")), "data": b"" if entry.get("deleted") else data,
                      "record": own_record, "key": own_key or page_key})
        if not entry.get("deleted"):
            numbers[path] = len(items) - 1

    # Pages by number: free-space pages where they fall due, the rest in order.
    reserved = set()

    def is_reserved(page_no):
        extent_no = (page_no - 1) // extent
        index = (page_no - 1) % extent
        if extent_no % sizes.extents_per_pfs == 0 and index == 0:
            return True
        start = (page_no - 1) - (page_no - 1) % (sizes.extents_per_gam * extent)
        return (page_no - 1) - start in (1, 2) and (start // extent) % sizes.extents_per_gam == 0

    next_free = [1]

    def take():
        while is_reserved(next_free[0]):
            reserved.add(next_free[0])
            next_free[0] += 1
        next_free[0] += 1
        return next_free[0] - 1

    pages = {}
    dir_pages = [take() for _ in range(-(-len(items) // sizes.items_per_page))]
    for item in items:
        count = -(-len(item["data"]) // sizes.payload)
        map_pages = [take() for _ in range(-(-count // sizes.map_entries))]
        data_pages = [take() for _ in range(count)]
        item["first_map"] = map_pages[0] if map_pages else -1
        for i, map_page in enumerate(map_pages):
            entries_here = data_pages[i * sizes.map_entries:(i + 1) * sizes.map_entries]
            payload = struct.pack("<%di" % len(entries_here), *entries_here)
            payload += bytes(sizes.payload - len(payload))
            pages[map_page] = page(map_pages[i + 1] if i + 1 < len(map_pages) else -1, MAP_PAGE, payload, b"")
        for i, data_page in enumerate(data_pages):
            chunk = item["data"][i * sizes.payload:(i + 1) * sizes.payload]
            pages[data_page] = page(-1, USER_DATA_PAGE, chunk + bytes(sizes.payload - len(chunk)), item["key"])

    used = set(pages) | set(dir_pages)
    last = max(used | {0})
    extents = -(-last // extent) if last else 0
    for page_no in range(1, 1 + extents * extent):
        if is_reserved(page_no):
            reserved.add(page_no)
    page_count = 1 + extents * extent
    pfs_count = -(-extents // sizes.extents_per_pfs)
    gam_count = -(-extents // sizes.extents_per_gam)

    # Bitmaps: a set bit is a free page (PFS), a wholly free extent (GAM) or
    # a mixed extent (SGAM).
    pfs = bytearray(b"\xff" * (pfs_count * sizes.pfs_bytes))
    gam = bytearray(b"\xff" * (gam_count * sizes.gam_bytes))
    sgam = bytearray(gam_count * sizes.gam_bytes)
    taken = used | reserved
    for page_no in taken:
        set_bit(pfs, page_no - 1, False)
    for extent_no in range(extents):
        busy = sum(1 for r in range(extent) if 1 + extent_no * extent + r in taken)
        set_bit(gam, extent_no, busy == 0)
        set_bit(sgam, extent_no, 0 < busy < extent)
    for k in range(pfs_count):
        pfs_page = 1 + k * sizes.extents_per_pfs * extent
        pages[pfs_page] = page(-1, PFS_PAGE, bytes(pfs[k * sizes.pfs_bytes:(k + 1) * sizes.pfs_bytes]), b"")
    for k in range(gam_count):
        gam_page = 2 + k * sizes.extents_per_gam * extent
        piece = slice(k * sizes.gam_bytes, (k + 1) * sizes.gam_bytes)
        pages[gam_page] = page(-1, GAM_PAGE, bytes(gam[piece]), b"")
        pages[gam_page + 1] = page(-1, SGAM_PAGE, bytes(sgam[piece]), b"")

    slots = b"".join(make_item(item["first_map"], len(item["data"]), item["dir"], item["parent"], item["name"],
                               item["record"], item["deleted"]) for item in items)
    per_page = sizes.items_per_page * ITEM_SIZE
    for i, dir_page in enumerate(dir_pages):
        chunk = slots[i * per_page:(i + 1) * per_page]
        pages[dir_page] = page(dir_pages[i + 1] if i + 1 < len(dir_pages) else -1, DIRECTORY_PAGE,
                               chunk + bytes(per_page - len(chunk)), page_key)

    fields = dict.fromkeys(HEADER_FIELDS, 0)
    fields.update(page_size=page_size, extent_page_count=extent, first_data_page_no=1, page_count=page_count,
                  gam_page_count=gam_count, pfs_page_count=pfs_count, dir_page_count=len(dir_pages),
                  first_dir_page_no=dir_pages[0] if dir_pages else 0, dir_item_count=len(items))
    logical = bytearray(build_header(fields, record, bool(password)))
    if page_count > 1:
        logical += bytes(page_size - len(logical))
        for page_no in range(1, page_count):
            stored = pages.get(page_no, b"")
            logical += stored + bytes(page_size - len(stored))
    return bytes(logical)


def read_tree(path, password, file_passwords, with_data=False):
    """Every live user file of the container: {path: {size, crc32}} (and
    its "data" with with_data)."""
    logical = read_parts(path)
    header = logical[0:256]
    fields = dict(zip(HEADER_FIELDS, struct.unpack_from("<9i", header, 16)))
    page_size = fields["page_size"]
    sizes = Sizes(page_size, fields["extent_page_count"])
    page_key = b""
    if header[224]:
        page_key = open_password_record(header[52:224], password) if password else None
        if page_key is None:
            raise PermissionError("wrong password")

    def read_page(page_no, length, key):
        raw = logical[page_no * page_size:(page_no + 1) * page_size]
        next_page, stored_sum, kind, cipher_kind, sum_kind = struct.unpack_from("<iIBBB", raw, 0)
        stored = raw[PAGE_HEADER:PAGE_HEADER + length]
        if checksum(sum_kind, stored) not in (None, stored_sum):
            raise ValueError("page %d fails its checksum" % page_no)
        return next_page, (KeyTextCipher(key).decode(stored) if cipher_kind == 1 else stored)

    slots, page_no = b"", fields["first_dir_page_no"]
    for _ in range(fields["dir_page_count"]):
        page_no, payload = read_page(page_no, sizes.items_per_page * ITEM_SIZE, page_key)
        slots += payload
    items = []
    for n in range(fields["dir_item_count"]):
        raw = slots[n * ITEM_SIZE:(n + 1) * ITEM_SIZE]
        first_map, size = struct.unpack_from("<iq", raw, 0)
        parent = struct.unpack_from("<i", raw, 40)[0]
        name = raw[224:484].split(b"\0")[0].decode("cp1252")
        items.append({"first_map": first_map, "size": size, "parent": parent, "name": name,
                      "dir": raw[220] == 1, "deleted": raw[221] == 1, "record": raw[48:220],
                      "has_password": raw[222] == 1})

    def full_path(n):
        parts = []
        while n != -1:
            parts.append(items[n]["name"])
            n = items[n]["parent"]
        return "/".join(reversed(parts))

    files = {}
    for n, item in enumerate(items):
        if item["dir"] or item["deleted"]:
            continue
        name = full_path(n)
        key = page_key
        if item["has_password"]:
            key = open_password_record(item["record"], file_passwords.get(name, b""))
            if key is None:
                raise PermissionError("wrong password of " + name)
        count = -(-item["size"] // sizes.payload)
        data_pages, map_page = [], item["first_map"]
        while len(data_pages) < count:
            map_page, payload = read_page(map_page, sizes.payload, b"")
            data_pages += struct.unpack_from("<%di" % sizes.map_entries, payload)[:count - len(data_pages)]
        data = b"".join(read_page(p, sizes.payload, key)[1] for p in data_pages)[:item["size"]]
        files[name] = {"size": item["size"], "crc32": zlib.crc32(data)}
        if with_data:
            files[name]["data"] = data
    return files


# --- Tables: the record file (.dat) and the index file (.idx) ---------------

FIXED_SIZES = {2: 2, 3: 4, 4: 2, 5: 2, 6: 8, 7: 8, 8: 8, 9: 8, 10: 8, 11: 8, 15: 0, 16: 0, 17: 0, 18: 0, 25: 8}
BLOB_TYPES = (15, 16, 17, 18)
MS_PER_DAY = 86400000


def stored_size(field_type, declared):
    if field_type == 1:
        return declared + 1
    if field_type == 12:
        return declared
    if field_type == 24:
        return declared + 2
    return FIXED_SIZES[field_type]


def iso_of_day(day):
    """The proleptic Gregorian date of a day number (day 1 = 0001-01-01)."""
    z = day - 1 + 306
    era = (z if z >= 0 else z - 146096) // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    y = yoe + era * 400 + (1 if m <= 2 else 0)
    return ("%05d-%02d-%02d" if y < 0 else "%04d-%02d-%02d") % (y, m, d)


def day_of_iso(text):
    import datetime
    if text == "0000-12-31":
        return 0
    return datetime.date.fromisoformat(text).toordinal()


def iso_of_ms(ms):
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def ms_of_iso(text):
    hours, minutes, rest = text.split(":")
    seconds, _, millis = rest.partition(".")
    return ((int(hours) * 60 + int(minutes)) * 60 + int(seconds)) * 1000 + int(millis or 0)


class TableLayout:
    """The derived sizes of a table (D, B, T, R, H and the field offsets)."""

    def __init__(self, version, fields):
        self.wide_header = version >= 4.49
        self.wide_names = version > 4.499
        self.first = 284 if self.wide_header else 56
        self.field_header = 267 if self.wide_names else 32
        self.name_width = 256 if self.wide_names else 21
        self.offsets, offset = [], 0
        for field in fields:
            self.offsets.append(offset)
            offset += field["size"]
        self.data = offset
        self.bitmap = 8 if version < 1.24 else (len(fields) + 7) // 8
        self.tail = max(self.bitmap + 17, 32)
        self.record = self.data + self.tail
        self.header = self.first + self.field_header * len(fields)


def short_string(text, width):
    data = text.encode("cp1252")[:width - 1]
    return bytes([len(data)]) + data + bytes(width - 1 - len(data))


def encode_value(field, value):
    kind, size = field["type"], field["size"]
    if kind == 1:
        data = value.encode("cp1252")
        return data + bytes(size - len(data))
    if kind == 24:
        data = value.encode("utf-16-le")
        return data + bytes(size - len(data))
    if kind in (2,):
        return struct.pack("<h", value)
    if kind == 3:
        return struct.pack("<i", value)
    if kind == 4:
        return struct.pack("<H", value)
    if kind == 5:
        return b"\x01\x00" if value else b"\x00\x00"
    if kind in (6, 7):
        return struct.pack("<d", value)
    if kind in (8, 12):
        return bytes.fromhex(value)
    if kind == 9:
        return struct.pack("<i", day_of_iso(value)) + bytes(4)
    if kind == 10:
        return struct.pack("<i", ms_of_iso(value)) + bytes(4)
    if kind == 11:
        date, _, time = value.partition("T")
        return struct.pack("<d", float(day_of_iso(date) * MS_PER_DAY + ms_of_iso(time)))
    if kind == 25:
        return struct.pack("<q", value)
    return b""


def decode_value(field, data):
    kind, size = field["type"], field["size"]
    if kind == 1:
        return data[:size].split(b"\0")[0].decode("cp1252")
    if kind == 24:
        units = data[:size - size % 2]
        text = b""
        for i in range(0, len(units), 2):
            if units[i:i + 2] == b"\0\0":
                break
            text += units[i:i + 2]
        return text.decode("utf-16-le", "replace")
    if kind == 2:
        return struct.unpack_from("<h", data)[0]
    if kind == 3:
        return struct.unpack_from("<i", data)[0]
    if kind == 4:
        return struct.unpack_from("<H", data)[0]
    if kind == 5:
        return data[0] != 0
    if kind in (6, 7):
        return struct.unpack_from("<d", data)[0]
    if kind in (8, 12):
        return data[:size].hex()
    if kind == 9:
        return iso_of_day(struct.unpack_from("<i", data)[0])
    if kind == 10:
        return iso_of_ms(struct.unpack_from("<i", data)[0])
    if kind == 11:
        ms = round(struct.unpack_from("<d", data)[0])
        return iso_of_day(ms // MS_PER_DAY) + "T" + iso_of_ms(ms % MS_PER_DAY)
    if kind == 25:
        return struct.unpack_from("<q", data)[0]
    return None


def check_value(data):
    import base64
    return base64.b64encode(struct.pack("<I", zlib.crc32(data))).decode("ascii")


def make_field(name, field_type, declared=0, required=False):
    return {"name": name, "type": field_type, "size": stored_size(field_type, declared), "required": required}


def dat_bytes(table):
    """The .dat file of a table description (see sample_tables)."""
    version, fields = table["version"], table["fields"]
    layout = TableLayout(version, fields)
    out = bytearray(struct.pack("<i", table["last_id"]))
    out += short_string(table["id_field"], 256 if layout.wide_header else 24)
    out += struct.pack("<ii", len(fields), len(table["records"]))
    if not layout.wide_header:
        out += bytes(4)
    counter = table["change_counter"]
    out += struct.pack("<dBBBBi", version, table["id_kind"], table.get("compression", 0),
                       1 if table.get("password") else 0, counter & 0xFF, counter)
    for field in fields:
        out += short_string(field["name"], layout.name_width)
        out += bytes([field["type"]]) + bytes(2) + struct.pack("<iB", field["size"], 1 if field["required"] else 0)
        out += bytes(3)
    for record_id, values in table["records"]:
        data, bitmap = bytearray(layout.data), bytearray(layout.bitmap)
        for i, field in enumerate(fields):
            value = values.get(field["name"])
            if value is None:
                bitmap[i // 8] |= 1 << (i % 8)
            elif field["type"] not in BLOB_TYPES:
                at = layout.offsets[i]
                data[at:at + field["size"]] = encode_value(field, value)
        check = bytes(13)
        if table.get("password"):
            text = check_value(bytes(data)).encode("ascii")
            check = bytes([len(text)]) + text + bytes(12 - len(text))
            data = bytearray(KeyTextCipher(table["password"]).encode(bytes(data)))
        record = bytes(data) + struct.pack("<i", record_id) + bytes(bitmap) + check
        out += record + bytes(layout.record - len(record))
    return bytes(out) + table.get("trailing", b"")


# --- BLOB values: the information file (.bif) and the block file (.bdf) -----

def is_graphic_stream(data):
    return len(data) >= 10 and data[:4] == b"\x01\x00\x00\x01" and data[8:10] == b"BM"


def stored_blob(field, stream):
    """The value the engine keeps of a stream written to a field: a graphic
    field's bitmap loses the editor's 8-byte header."""
    return stream[8:] if field["type"] == 17 and is_graphic_stream(stream) else stream


def blob_files(table):
    """{".bif": bytes, ".bdf": bytes} of a table with BLOB fields. Values in
    the records are the streams written (bytes; b"" empty, None NULL).
    table["block_size"] (512), table["compression"] (0 or 1; 2 or 3 with
    table["packed"] giving each value's packed bytes), a password,
    table["free_runs"] (block counts of free runs after the values, in
    order), table["split"] (every block its own run, a foreign block after
    each) and table["blob_version"] (4.5) shape the files."""
    fields = [f for f in table["fields"] if f["type"] in BLOB_TYPES]
    k, n = len(fields), len(table["records"])
    bs = table.get("block_size", 512)
    mode = table.get("compression", 0)
    password = table.get("password")
    bdf, headers = bytearray(), []
    for _, values in table["records"]:
        for field in fields:
            stream = values.get(field["name"])
            if not stream:
                headers.append((0, 0, b"", []))
                continue
            value = stored_blob(field, stream)
            # Modes 2 and 3 (PPMd) take the packed bytes the caller made
            # with the engine: table["packed"] maps a value to them.
            data = zlib.compress(value, 1) if mode == 1 else table.get("packed", {}).get(value, value)
            if password:
                data = KeyTextCipher(password).encode(data)
            blocks = -(-len(data) // bs)
            padded = data + bytes(blocks * bs - len(data))
            runs = []
            if table.get("split"):
                for b in range(blocks):
                    runs.append((len(bdf) // bs, 1))
                    bdf += padded[b * bs:(b + 1) * bs] + b"\xA5" * bs
            else:
                runs.append((len(bdf) // bs, blocks))
                bdf += padded
            headers.append((len(data), len(value), check_value(value).encode("ascii"), runs))
    free = []
    for count in table.get("free_runs", []):
        free.append((len(bdf) // bs, count))
        bdf += b"\xEE" * (count * bs)
    image = bytearray(struct.pack("<iiiid", bs, len(free), k, n, table.get("blob_version", 4.5)))
    lists, at = bytearray(), 24 + 32 * k * n
    for stored, size, check, runs in headers:
        image += struct.pack("<iiii", len(runs), at, stored, size)
        image += (bytes([len(check)]) + check).ljust(16, b"\0")
        for run in runs:
            lists += struct.pack("<ii", *run)
        at += 8 * len(runs)
    image += lists
    for run in free:
        image += struct.pack("<ii", *run)
    if table["version"] < 1.249:
        bif = bytes(image)
    else:
        bif = struct.pack("<i", len(image)) + zlib.compress(bytes(image), 1)
    return {".bif": bif, ".bdf": bytes(bdf)}


def read_blobs(table, bif, bdf):
    """{(record number, field name): value bytes} of a table's BLOB files,
    read as the engine reads them."""
    fields = [f for f in table["fields"] if f["type"] in BLOB_TYPES]
    if table["version"] < 1.249:
        image = bif
    else:
        if table["version"] < 2.199:
            raise ValueError("Unsupported table format.")
        size = struct.unpack_from("<i", bif, 0)[0]
        image = zlib.decompress(bif[4:])
        if len(image) != size:
            raise ValueError("bif image size")
    bs, free_count, k, n = struct.unpack_from("<iiii", image, 0)
    if k != len(fields):
        raise ValueError("bif field count")
    mode = table.get("compression", 0)
    values = {}
    for rec in range(n):
        for f, field in enumerate(fields):
            at = 24 + 32 * (rec * k + f)
            count, offset, stored, size = struct.unpack_from("<iiii", image, at)
            check = image[at + 17:at + 17 + image[at + 16]].decode("ascii")
            if count <= 0:
                values[(rec, field["name"])] = b""
                continue
            data = b""
            for r in range(count):
                first, blocks = struct.unpack_from("<ii", image, offset + 8 * r)
                data += bdf[first * bs:(first + blocks) * bs]
            data = data[:stored]
            if table.get("password"):
                data = KeyTextCipher(table["password"]).decode(data)
            if mode == 1:
                if table["version"] < 2.199:
                    raise ValueError("table version too old")
                data = zlib.decompress(data)
            elif mode:
                raise ValueError("compression mode %d" % mode)
            data = data[:size]
            if check_value(data)[:len(check)] != check or not check:
                raise ValueError("crc error")
            values[(rec, field["name"])] = data
    return values


def blob_json(data):
    import hashlib
    return {"size": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def _order(a, b):
    return (a > b) - (a < b)


def compare_records(table, index, a, b):
    """The key order of two records (id, values) in an index: NULLs first,
    text by its characters (the engine's collation agrees on lower-case
    ASCII letters), record IDs unsigned and always ascending."""
    fields = table["fields"]
    for k, number in enumerate(index["fields"]):
        if number == -1:
            result = _order(a[0] & 0xFFFFFFFF, b[0] & 0xFFFFFFFF)
            if result:
                return result
            continue
        field = fields[number]
        va, vb = a[1].get(field["name"]), b[1].get(field["name"])
        if va is None or vb is None:
            result = _order(va is not None, vb is not None)
        else:
            if field["type"] in (1, 24) and (index["case_insensitive"] or index["case"][k]):
                va, vb = va.lower(), vb.lower()
            if field["type"] == 9 or field["type"] == 11:
                va, vb = encode_value(field, va), encode_value(field, vb)
                va = struct.unpack("<d" if field["type"] == 11 else "<i4x", va)[0]
                vb = struct.unpack("<d" if field["type"] == 11 else "<i4x", vb)[0]
            elif field["type"] == 10:
                va, vb = ms_of_iso(va), ms_of_iso(vb)
            elif field["type"] in (8, 12) or field["type"] in BLOB_TYPES:
                va = vb = 0
            result = _order(va, vb)
        if not index["ascending"][k] or index["descending"]:
            result = -result
        if result:
            return result
    return 0


def sorted_records(table, index):
    import functools
    records = table["records"]
    order = sorted(range(len(records)),
                   key=functools.cmp_to_key(lambda x, y: compare_records(table, index, records[x], records[y])))
    return order


def make_index(name, fields, ascending=None, case=None, case_insensitive=0, descending=0, options=0):
    return {"name": name, "fields": fields, "ascending": ascending or [True] * len(fields),
            "case": case or [False] * len(fields), "case_insensitive": case_insensitive, "descending": descending,
            "options": options}


def id_index(table):
    index = make_index("@" + table["id_field"], [-1], options=2)
    return index


def default_indexes(table, all_fields):
    """The indexes the engine makes when the index file cannot be used."""
    indexes = [id_index(table)]
    if not all_fields:
        return indexes
    limit = 20 if table["version"] <= 4.49 else 255
    for number, field in enumerate(table["fields"]):
        if field["type"] not in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24, 25) or not field["name"]:
            continue
        if field["type"] in (1, 24) and len(field["name"]) + 2 <= limit:
            indexes.append(make_index("@@" + field["name"], [number], case=[True], case_insensitive=1, options=8))
        if len(field["name"]) + 1 <= limit:
            indexes.append(make_index("@" + field["name"], [number]))
    return indexes


def upgraded_indexes(table, indexes):
    """The indexes a reader shows for a table below version 2.099: a
    case-insensitive "@@" index of every text field is added in memory."""
    if table["version"] >= 2.099:
        return indexes
    names = {index["name"].lower() for index in indexes}
    added = []
    for number, field in enumerate(table["fields"]):
        name = "@@" + field["name"]
        if field["type"] in (1, 24) and field["name"] and name.lower() not in names:
            added.append(make_index(name, [number], case=[True], case_insensitive=1, options=8))
            names.add(name.lower())
    return indexes + added


def idx_bytes(table, indexes, counter, arrays=None):
    """An .idx file: the header, the index headers in the table's version's
    form and, when the table has records, the arrays (sorted unless given)."""
    version = table["version"]
    width = 256 if version > 4.499 else 21
    out = bytearray(struct.pack("<iid", counter, len(indexes), version))
    for index in indexes:
        n = len(index["fields"])
        out += short_string(index["name"], width) + struct.pack("<i", n)
        out += struct.pack("<%di" % n, *index["fields"])
        for bits in (index["ascending"], index["case"]):
            packed = bytearray((n + 7) // 8)
            for i, bit in enumerate(bits):
                if bit or (bits is index["ascending"] and index["fields"][i] == -1):
                    packed[i // 8] |= 1 << (i % 8)
            out += packed
        out += bytes([index["case_insensitive"], index["descending"]])
        if version + 0.001 > 2.2:
            out += bytes([index["options"]])
    if table["records"]:
        for k, index in enumerate(indexes):
            order = arrays[k] if arrays is not None else sorted_records(table, index)
            out += struct.pack("<%di" % len(order), *order)
    return bytes(out)


def json_value(value):
    if isinstance(value, float) and value != value:
        return "NaN"
    return value


def table_lines(table, indexes):
    """The JSON lines legacydump prints for the table read with indexes
    (each with its "records" array)."""
    name = table["name"]
    lines = [{"kind": "table", "table": name, "version": table["version"], "field_count": len(table["fields"]),
              "record_count": len(table["records"]), "last_id": table["last_id"], "id_field": table["id_field"],
              "id_kind": table["id_kind"] if table["id_kind"] in (0xF0, 0xFC) else 0xF0,
              "encrypted": bool(table.get("password")), "change_counter": table["change_counter"]}]
    for field in table["fields"]:
        lines.append({"kind": "field", "table": name, "name": field["name"], "type": field["type"],
                      "size": field["size"], "required": field["required"]})
    for record_id, values in table["records"]:
        shown = {}
        for field in table["fields"]:
            value = values.get(field["name"])
            if field["type"] in BLOB_TYPES:
                if value is not None and not table.get("blobs_as_stored"):
                    value = stored_blob(field, value)
                shown[field["name"]] = None if value is None else blob_json(value)
            else:
                shown[field["name"]] = json_value(value)
        lines.append({"kind": "record", "table": name, "id": record_id, "values": shown})
    for index in indexes:
        n = len(index["fields"])
        ascending = [bool(index["ascending"][i]) or index["fields"][i] == -1 for i in range(n)]
        lines.append({"kind": "index", "table": name, "name": index["name"], "fields": index["fields"],
                      "ascending": ascending, "case": [bool(b) for b in index["case"]],
                      "case_insensitive": index["case_insensitive"], "descending": index["descending"],
                      "options": index["options"], "records": index["records"]})
    return lines


# --- The sample database ----------------------------------------------------

def all_types_fields():
    return [make_field("Name", 1, 30), make_field("Age", 3), make_field("Score", 6), make_field("Born", 9),
            make_field("Wakes", 10), make_field("Seen", 11), make_field("Active", 5), make_field("Small", 2),
            make_field("Count", 4), make_field("Money", 7), make_field("Big", 25), make_field("Code", 8),
            make_field("Raw", 12, 4), make_field("Title", 24, 20), make_field("Note", 16, required=True)]


def all_types_records():
    return [
        (1, {"Name": "anna", "Age": 41, "Score": 2.5, "Born": "1985-03-14", "Wakes": "06:30:00.000",
             "Seen": "2024-02-29T23:59:59.999", "Active": True, "Small": -7, "Count": 65535, "Money": 1234.56,
             "Big": -9007199254740993, "Code": "0102030405060708", "Raw": "deadbeef",
             "Title": "Gr\u00fc\u00dfe \u20ac \u4e2d", "Note": b"x"}),
        (2, {"Name": "", "Age": -3, "Score": -0.125, "Born": "0000-12-31", "Wakes": "00:00:00.000",
             "Seen": "0001-01-01T00:00:00.000", "Active": False, "Small": 32767, "Count": 0, "Money": 0.0,
             "Big": 9223372036854775807, "Code": "0000000000000000", "Raw": "00000000", "Title": ""}),
        (3, {}),
        (7, {"Name": "bert", "Age": 99, "Score": 1e300, "Born": "9999-12-31", "Wakes": "23:59:59.999",
             "Seen": "1899-12-30T12:00:00.000", "Active": True, "Small": -32768, "Count": 1, "Money": -5.0,
             "Big": 0, "Title": "caf\u00e9"}),
        (5, {"Name": "caf\u00e9 \u00e0 la carte", "Age": 7, "Score": 3.0, "Born": "2000-01-01",
             "Wakes": "12:00:00.000", "Active": False, "Count": 2}),
    ]


def sample_tables(password):
    """The tables of the sample database, each with its .idx plan: the
    indexes it holds, how the file is written and what a reader shows."""
    tables = []

    contacts = {"name": "Contacts", "version": 4.5, "id_field": "ContactID", "id_kind": 0xF0, "last_id": 7,
                "change_counter": 12, "fields": all_types_fields(), "records": all_types_records()}
    contacts["indexes"] = [id_index(contacts),
                           make_index("ByAge", [1]),
                           make_index("ByBorn", [3, -1], descending=1, options=4),
                           make_index("BySeenScore", [5, 2], ascending=[False, True]),
                           make_index("ByCount", [8, -1])]
    contacts["idx"] = "current"
    tables.append(contacts)

    # The worked example of the narrow layout: H = 120, R = 68.
    old22 = {"name": "Old22", "version": 2.2, "id_field": "id4711", "id_kind": 0xFC, "last_id": 4,
             "change_counter": 4, "fields": [make_field("Word", 1, 31), make_field("Number", 3)],
             "records": [(1, {"Word": "delta", "Number": 4}), (2, {"Word": "alpha", "Number": 1}),
                         (3, {"Word": "charlie", "Number": None}), (4, {"Word": "bravo", "Number": 2})]}
    old22["indexes"] = [id_index(old22), make_index("@Word", [0]), make_index("ByNumber", [1], descending=1)]
    old22["idx"] = "current"
    tables.append(old22)

    # Version 1.2: an 8-byte null bitmap; its index file is stale.
    old12 = {"name": "Old12", "version": 1.2, "id_field": "id5", "id_kind": 0xFC, "last_id": 3, "change_counter": 9,
             "fields": [make_field("A", 3), make_field("B", 1, 10), make_field("C", 9)],
             "records": [(1, {"A": 30, "B": "zulu", "C": "2001-02-03"}), (2, {"A": 10, "B": "yank"}),
                         (3, {"A": 20, "C": "1999-12-31"})]}
    old12["indexes"] = [id_index(old12), make_index("ByA", [0]), make_index("ByC", [2])]
    old12["idx"] = "stale"
    tables.append(old12)

    # Version 2.1: 21-byte index names and no options byte.
    old21 = {"name": "Old21", "version": 2.1, "id_field": "Key", "id_kind": 0xF0, "last_id": 3, "change_counter": 1,
             "fields": [make_field("When", 11), make_field("Flag", 5)],
             "records": [(3, {"When": "2020-05-05T05:05:05.005", "Flag": True}),
                         (1, {"When": "2019-01-01T00:00:00.000", "Flag": False}), (2, {"Flag": True})]}
    old21["indexes"] = [id_index(old21), make_index("ByWhen", [0])]
    old21["idx"] = "current"
    tables.append(old21)

    # Version 4.5 with its index file missing: only the ID index.
    lone = {"name": "Lone", "version": 4.5, "id_field": "id77", "id_kind": 0xFC, "last_id": 9, "change_counter": 3,
            "fields": [make_field("Value", 25)], "records": [(9, {"Value": 1}), (4, {"Value": 2}), (6, {})]}
    lone["indexes"] = [id_index(lone)]
    lone["idx"] = "missing"
    tables.append(lone)

    # An index header with n = 0: the default indexes of every field come
    # back (two headers read, the failing one included, begin with "@");
    # "Mine" is lost.
    broken = {"name": "Broken", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 2,
              "change_counter": 5, "fields": [make_field("Label", 1, 8), make_field("Rank", 3)],
              "records": [(1, {"Label": "bee", "Rank": 2}), (2, {"Label": "ant", "Rank": 1})]}
    broken["indexes"] = [id_index(broken), make_index("Mine", [1]), make_index("@Label", [0])]
    broken["idx"] = "damaged"
    tables.append(broken)

    # BLOB fields: a value of 1000 bytes in 512-byte blocks, an empty value,
    # NULLs, the graphic header on a graphic field (stripped) and on a plain
    # BLOB field (kept), and free runs of 3 and 5 blocks.
    bitmap = b"\x01\x00\x00\x01\x36\x00\x00\x00BM" + bytes(range(40))
    notes = {"name": "Notes", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 3, "change_counter": 2,
             "fields": [make_field("Title", 1, 20), make_field("Body", 16), make_field("Pic", 17),
                        make_field("Data", 15)],
             "records": [(1, {"Title": "big", "Body": bytes(i * 7 % 251 for i in range(1000)), "Pic": bitmap,
                              "Data": bitmap}),
                         (2, {"Title": "empty", "Body": b""}),
                         (3, {"Title": "nulls"})],
             "free_runs": [3, 5]}
    notes["indexes"] = [id_index(notes)]
    notes["idx"] = "current"
    tables.append(notes)

    # Mode 1 (zlib) values, K = 2 and N = 3, 256-byte blocks each its own run.
    import hashlib
    noise = b"".join(hashlib.sha256(bytes([i])).digest() for i in range(40))
    packed = {"name": "Packed", "version": 4.5, "id_field": "id2", "id_kind": 0xFC, "last_id": 3,
              "change_counter": 7, "compression": 1, "block_size": 256, "split": True,
              "fields": [make_field("Memo", 16), make_field("Label", 1, 10), make_field("Blob", 15)],
              "records": [(1, {"Memo": b"hello " * 700, "Label": "a", "Blob": noise}),
                          (2, {"Memo": b"x", "Label": "b", "Blob": None}),
                          (3, {"Memo": b"", "Label": "c", "Blob": b"\0" * 5000})]}
    packed["indexes"] = [id_index(packed)]
    packed["idx"] = "current"
    tables.append(packed)

    # Version 1.2: the BLOB image is stored as it is.
    memo12 = {"name": "Memo12", "version": 1.2, "id_field": "id3", "id_kind": 0xFC, "last_id": 2, "change_counter": 1,
              "fields": [make_field("N", 3), make_field("Text", 16)],
              "records": [(1, {"N": 1, "Text": b"old memo text"}), (2, {"N": 2, "Text": None})]}
    memo12["indexes"] = [id_index(memo12)]
    memo12["idx"] = "current"
    tables.append(memo12)

    if password:
        vault = {"name": "Vault", "version": 4.5, "id_field": "id4", "id_kind": 0xFC, "last_id": 2,
                 "change_counter": 3, "password": password, "compression": 1,
                 "fields": [make_field("Key", 1, 8), make_field("Memo", 16)],
                 "records": [(1, {"Key": "k1", "Memo": b"secret memo " * 100}), (2, {"Key": "k2", "Memo": b"z"})]}
        vault["indexes"] = [id_index(vault)]
        vault["idx"] = "current"
        tables.append(vault)
        sealed = {"name": "Sealed", "version": 4.5, "id_field": "id5", "id_kind": 0xFC, "last_id": 1,
                  "change_counter": 1, "password": password,
                  "fields": [make_field("Blob", 15)], "records": [(1, {"Blob": bytes(range(200))})]}
        sealed["indexes"] = [id_index(sealed)]
        sealed["idx"] = "current"
        tables.append(sealed)
        secret = {"name": "Secret", "version": 4.5, "id_field": "id9", "id_kind": 0xFC, "last_id": 3,
                  "change_counter": 6, "password": password,
                  "fields": [make_field("Text", 1, 20), make_field("N", 3)],
                  "records": [(1, {"Text": "abc", "N": 3}), (2, {"Text": "", "N": None}), (3, {"Text": "zz", "N": 1})]}
        secret["indexes"] = [id_index(secret), make_index("ByN", [1])]
        secret["idx"] = "current"
        tables.append(secret)
        void = {"name": "Void", "version": 4.5, "id_field": "id3", "id_kind": 0xFC, "last_id": 0,
                "change_counter": 0, "password": password, "fields": [make_field("Text", 1, 20)], "records": []}
        void["indexes"] = [id_index(void)]
        void["idx"] = "empty"
        tables.append(void)
    return tables


def table_files(table):
    """{file name: bytes} of a sample table and the indexes a reader shows."""
    files = {table["name"] + ".dat": dat_bytes(table)}
    if any(field["type"] in BLOB_TYPES for field in table["fields"]):
        for extension, data in blob_files(table).items():
            files[table["name"] + extension] = data
    plan = table["idx"]
    shown = [dict(index) for index in table["indexes"]]
    if table["version"] + 0.001 <= 2.2:
        # The index file of such a version holds no options.
        for index in shown:
            index["options"] = 0
    if plan == "current":
        files[table["name"] + ".idx"] = idx_bytes(table, table["indexes"], table["change_counter"])
    elif plan == "stale":
        # Arrays in record order under an older counter: a reader sorts again.
        files[table["name"] + ".idx"] = idx_bytes(table, table["indexes"], table["change_counter"] - 1,
                                                   [list(range(len(table["records"])))] * len(table["indexes"]))
    elif plan == "empty":
        files[table["name"] + ".idx"] = b""
        shown = default_indexes(table, False)
    elif plan == "missing":
        shown = default_indexes(table, False)
    elif plan == "damaged":
        good = idx_bytes(table, table["indexes"], table["change_counter"])
        damaged = bytearray(good)
        # n of the third header (of one field, as the two before it)
        # becomes 0.
        width = 256 if table["version"] > 4.499 else 21
        header = width + 4 + 4 + 1 + 1 + 2 + (1 if table["version"] + 0.001 > 2.2 else 0)
        struct.pack_into("<i", damaged, 16 + 2 * header + width, 0)
        files[table["name"] + ".idx"] = bytes(damaged)
        shown = default_indexes(table, True)
    shown = upgraded_indexes(table, shown)
    for index in shown:
        index["records"] = sorted_records(table, index)
    return files, shown


def write_sample(out, layout, password):
    tables = sample_tables(password)
    lines, files = [], {}
    for table in tables:
        table_bytes, shown = table_files(table)
        files.update(table_bytes)
        lines += table_lines(table, shown)
    if layout == "folder":
        os.makedirs(out, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(out, name), "wb") as target:
                target.write(data)
    else:
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            entries = []
            for name, data in files.items():
                path = os.path.join(folder, name)
                with open(path, "wb") as target:
                    target.write(data)
                entries.append({"path": name, "file": path})
            write_parts(out, build_tree(entries, 4096, 8, password, b""), LARGEST_PART, b"")
    with open(out + ".expected.jsonl", "w") as expected:
        for line in lines:
            expected.write(json.dumps(line) + "\n")
    return lines


PIM_TABLES = ["Resources", "PlannerProperties", "NoteProperties", "PlannerRecs", "MindMapRecs", "MindMapProperties",
              "DiaryProperties", "DayViewEvents", "Contacts", "Folders", "PlannerCategories", "TaskCategories",
              "TaskTypes", "AppTypes", "AppCategories", "FlagMarkers", "CellLinks", "Links"]

# The columns of each version-1 table with their kinds: W fixed-length wide
# text of that many characters, S 8-bit text, I integer, L logical, F float,
# T date and time, D date, M 8-bit text BLOB, B BLOB. The `id` of every table
# is its record id. Columns that the program's upgrade steps add at the first
# open (Resources' item columns, Folders' read counts, DayViewEvents' actual
# start and finish, the flags and index dates) are not there yet.
VERSION1_LAYOUT = {
    "Resources": "ResourceID:W40 Caption:W80 Notes:M TitleColor:I ImageIndex:I Visible:L Position:I Color:I ConflictingAppt:I ApptBufferTime:I customicon:B TimeBlockLinks:M CreationDate:T ModifiedDate:T DayBegins:S25 DayEnds:S25 Mon_IsWorkDay:L Tue_IsWorkDay:L Wed_IsWorkDay:L Thu_IsWorkDay:L Fri_IsWorkDay:L Sat_IsWorkDay:L Sun_IsWorkDay:L Mon_DayBegins:T Mon_DayEnds:T Tue_DayBegins:T Tue_DayEnds:T Wed_DayBegins:T Wed_DayEnds:T Thu_DayBegins:T Thu_DayEnds:T Fri_DayBegins:T Fri_DayEnds:T Sat_DayBegins:T Sat_DayEnds:T Sun_DayBegins:T Sun_DayEnds:T",
    "PlannerProperties": "FolderId:I PlannerId:I Name:W160 Author:W160 Notes:M CreationDate:T ModifiedDate:T PlannerBackColor:I EvenMonthColor:I OddMonthColor:I MonthBorderColor:I WeekEndColor:I WeekEndFontColor:I HeadingBackColor:I HeadingFontColor:I MonthBackColor:I MonthFontColor:I PlannerYear:I PlannerView:I et01Name:W40 et01FontColor:I et01BackColor:I et02Name:W40 et02FontColor:I et02BackColor:I et03Name:W40 et03FontColor:I et03BackColor:I et04Name:W40 et04FontColor:I et04BackColor:I et05Name:W40 et05FontColor:I et05BackColor:I et06Name:W40 et06FontColor:I et06BackColor:I et07Name:W40 et07FontColor:I et07BackColor:I et08Name:W40 et08FontColor:I et08BackColor:I et09Name:W40 et09FontColor:I et09BackColor:I et10Name:W40 et10FontColor:I et10BackColor:I et11Name:W40 et11FontColor:I et11BackColor:I et12Name:W40 et12FontColor:I et12BackColor:I et13Name:W40 et13FontColor:I et13BackColor:I et14Name:W40 et14FontColor:I et14BackColor:I et15Name:W40 et15FontColor:I et15BackColor:I",
    "NoteProperties": "FolderId:I NoteId:I Name:W160 Author:W160 Keywords:M Notes:M CreationDate:T ModifiedDate:T LastTopRow:I LastSelectedStartItem:I LastSelectedStartOffset:I LastSelectedEndItem:I LastSelectedEndOffset:I LastX:I LastY:I DocumentType:I DocumentSize:I Passwd:W40 DocumentBody:B",
    "PlannerRecs": "PlannerId:I EventID:W40 Description:W160 Notes:M StartDate:T EndDate:T EventTypeIndex:I ImageIndex:I EventCategory:W40 Confidential:L customicon:B",
    "MindMapRecs": "MindMapId:I CellID:W40 fBackImage:B InternalId:I Top:I Left:I Width:I Height:I Visible:L Locked:L ShadowVisible:L ShadowOffsetX:I ShadowOffsetY:I ShadowIntensity:I ShadowColor:I ShadowBlur:I TitleFontName:W40 TitleFontSize:I TitleFontStyle:W20 TitleFontCharSet:I TitleFontColor:I TitleText:W400 DescriptionFontName:W40 DescriptionFontSize:I DescriptionFontStyle:W20 DescriptionFontCharSet:I DescriptionFontColor:I DescriptionText:M CommentsText:M BackImageStyle:I ShowBackImage:L BorderColor:I BorderWidth:I BorderVisible:L DescriptionVisible:L TitleVisible:L FooterVisible:L IconImageIndex:I TitleBackground:I FooterBackground:I BodyBackground:I BodyBackgroundAlpha:I GroupIndex:I customicon:B",
    "MindMapProperties": "FolderId:I MindMapId:I Name:W160 Author:W160 Keywords:M Notes:M CreationDate:T ModifiedDate:T LastX:I LastY:I fCanvasBackColor:I fCanvasBackImage:B fCanvasBackDrawMode:I fCanvasBackDraw:L Passwd:W40",
    "DiaryProperties": "DiaryDate:D FolderId:I DiaryId:I Name:W160 Author:W160 Keywords:M Notes:M CreationDate:T ModifiedDate:T LastTopRow:I LastSelectedStartItem:I LastSelectedStartOffset:I LastSelectedEndItem:I LastSelectedEndOffset:I LastX:I LastY:I DocumentSize:I Passwd:W40 DocumentBody:B",
    "DayViewEvents": "FolderId:I flag1:I EventID:W40 ResourceID:W40 StartDate:T Subject:W200 Contact:W100 DueDate:T Private:L PercentComplete:F Status:W100 BackColor:F FontColor:I FontStyle:W40 FontSize:I Priority:W40 Notes:M IconIndex:I AlarmFileName:W200 Reminder:L ReminderTime:W40 ReminderDate:T EventTypeName:W40 Done:L EventKind:I CreatedBy:W40 OwnedBy:W40 CreatedOn:T RecurrenceID:W40 ExceptionFields:M ShareID:W40 Attachments:M CompletedDate:T WorkTime:W100 TimeSpent:W100 MileageRequired:W100 MileageOccurred:W100 Billing:W100 Companies:W100 Individuals:W100 GenericType:I GenericCategory:I StartTime:W40 EndDate:T EndTime:W40 Location:W100 AllDay:L AlarmLeadIndex:I ShowTimeAs:W40 ResourceIdNum:I RecurrenceInfo:B RecurrenceIdNum:I ParentID:I EventType:I Options:I State:I",
    "Contacts": "Folder:I EntryID:W40 FileAs:W40 FullName:W160 Title:W40 FirstName:W40 Initials:W20 LastName:W40 MiddleName:W40 Suffix:W20 JobTitle:W40 CompanyName:W40 PrimaryTelephoneNumber:W60 TelephoneNumbers:M PrimaryEmailAddress:W100 EmailAddresses:M PrimaryURL:W120 URLs:M ExtraFields:M Companies:W40 Mileage:W40 Account:W40 Anniversary:T Birthday:T Children:W40 Spouse:W40 ManagerName:W80 AssistantName:W80 Profession:W40 ReferredBy:W40 CustomerID:W40 Department:W40 Hobby:W40 OfficeLocation:W40 OrganizationalIDNumber:W40 Body:M ComputerNetworkName:W40 NetMeetingAlias:W40 NetMeetingServer:W40 NickName:W40 BusinessAddressStreet:W200 BusinessAddressCity:W40 BusinessAddressState:W40 BusinessAddressPostalCode:W40 BusinessAddressCountry:W40 HomeAddressStreet:W200 HomeAddressCity:W40 HomeAddressState:W40 HomeAddressPostalCode:W40 HomeAddressCountry:W40 MailingAddressStreet:W200 MailingAddressCity:W40 MailingAddressState:W40 MailingAddressPostalCode:W40 MailingAddressCountry:W40 OtherAddressStreet:W200 OtherAddressCity:W40 OtherAddressState:W40 OtherAddressPostalCode:W40 OtherAddressCountry:W40 CreationTime:T LastModificationTime:T flag1:I flag2:I flag3:I flag4:I flag5:I ContactImage:B",
    "Folders": "order:I ParentId:I FolderType:I Expanded:L Level:I Name:W160 Author:W160 Notes:M CreationDate:T ModifiedDate:T ImageIndex:I FlagImageIndex:I NumOfItems:I flag1:I flag2:I flag3:I flag4:I flag5:I fldrUseCustomColor:L fldrusecustomfont:L fldrfontname:W40 fldrfontcolor:I fldrfontsize:I fldrfontbold:L fldrfontitalic:L fldrfontunderline:L fldrfontstrikeout:L fldrfontCharSet:I customfoldericon:B",
    "PlannerCategories": "Position:I ShowOnHomePage:I ImageIndex:I Color:I Name:W100",
    "TaskCategories": "Position:I ShowOnHomePage:I ImageIndex:I Color:I Name:W100",
    "TaskTypes": "Position:I ShowOnHomePage:I ImageIndex:I Color:I Name:W100",
    "AppTypes": "Position:I ShowOnHomePage:I ImageIndex:I Color:I Name:W100",
    "AppCategories": "Position:I ShowOnHomePage:I ImageIndex:I Color:I Name:W100",
    "FlagMarkers": "Position:I ShowOnHomePage:I ImageIndex:I Name:W100 customicon:B",
    "CellLinks": "MindMapId:I OwnerCellID:W40 LinkToId:I LinkType:I LineColor:I LineWidth:I ConnectorType:I StaticFromPos:L iFromPos:I StaticToPos:L iToPos:I ToArrowHeadSize:I ToArrowHeadTailSize:I ToArrowHeadType:I ToArrowColor:I FromArrowHeadSize:I FromArrowHeadTailSize:I FromArrowHeadType:I FromArrowColor:I",
    "Links": "FromId:I ToId:I FromIdType:I ToIdType:I",
}
VERSION1_INDEXES = {
    "Resources": [("ByResourceID", "ResourceID", 0), ("ByPosition", "Position", 0)],
    "PlannerProperties": [("ByPlannerId", "PlannerId", 0), ("ByFolderId", "FolderId", 0)],
    "NoteProperties": [("ByNoteId", "NoteId", 0), ("ByFolderId", "FolderId", 0)],
    "PlannerRecs": [("ByPlannerId", "PlannerId", 0), ("ByEventID", "EventID", 0)],
    "MindMapRecs": [("ByMindMapId", "MindMapId", 0), ("ByCellID", "CellID", 0)],
    "MindMapProperties": [("ByMindMapId", "MindMapId", 0), ("ByFolderId", "FolderId", 0)],
    "DiaryProperties": [("ByDiaryId", "DiaryId", 0), ("ByDiaryDate", "DiaryDate", 0), ("ByFolderId", "FolderId", 0)],
    "DayViewEvents": [("ByEventID", "EventID", 0), ("ByResourceID", "ResourceID", 0), ("ByFolderId", "FolderId", 0), ("ByStartDate", "StartDate", 0), ("ByDueDate", "DueDate", 0), ("ByCreationDate", "CreatedOn", 0), ("Byflag1", "flag1", 0), ("ByReminderDate", "ReminderDate", 0)],
    "Contacts": [("ByFolder", "Folder", 0), ("ByEntryID", "EntryID", 0), ("ByFileAs", "FileAs", 1), ("ByLastName", "LastName", 1), ("Byflag1", "flag1", 0), ("ByCreationDate", "CreationTime", 0), ("ByBirthday", "Birthday", 0), ("ByAnniversary", "Anniversary", 0), ("ByPrimaryEmailAddress", "PrimaryEmailAddress", 0)],
    "Folders": [("ByParentId", "ParentId", 0), ("Byflag1", "flag1", 0), ("ByCreationDate", "CreationDate", 0)],
    "PlannerCategories": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "TaskCategories": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "TaskTypes": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "AppTypes": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "AppCategories": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "FlagMarkers": [("ByName", "Name", 0), ("ByPosition", "Position", 0)],
    "CellLinks": [("ByLinkToId", "LinkToId", 0), ("ByOwnerCellID", "OwnerCellID", 0), ("ByMindMapId", "MindMapId", 0)],
    "Links": [("ByFromId", "FromId", 0), ("ByToId", "ToId", 0)],
}


# The folder tree the items hang in: (id, parent, folder type, level, name).
PIM_FOLDERS = [(1, 0, 100, 0, "Journals"), (2, 1, 102, 1, "Holiday diary"), (3, 0, 200, 0, "Notes"),
               (4, 3, 202, 1, "Shopping list"), (5, 0, 300, 0, "Tasks"), (6, 0, 400, 0, "Mind maps"),
               (7, 6, 402, 1, "Garden plan"), (8, 0, 500, 0, "Planners"), (9, 8, 502, 1, "Year 2005"),
               (10, 0, 600, 0, "Contacts"), (11, 10, 601, 1, "Family")]

PIM_KINDS = {"W": 24, "S": 1, "I": 3, "L": 5, "F": 6, "T": 11, "D": 9, "M": 16, "B": 15}


def pim_fields(name):
    fields = []
    for column in VERSION1_LAYOUT[name].split():
        field, kind = column.split(":")
        width = int(kind[1:] or 0)
        # A wide column of n characters stores 2n bytes.
        declared = 2 * width - 2 if kind[0] == "W" else width
        fields.append(make_field(field, PIM_KINDS[kind[0]], declared))
    return fields


def pim_value(table, field, row):
    """A value for every column of a row: text that names its table, column
    and row (with letters beyond ASCII), numbers that differ per column."""
    kind = field["type"]
    if kind == 24:
        return ("%s %d \u00e9\u20ac" % (field["name"], row))[:max(1, field["size"] // 2 - 1)]
    if kind == 1:
        return ("%s %d" % (field["name"], row))[:field["size"] - 1]
    if kind == 3:
        # Colours as a user picks them: dark text on white.
        if "color" in field["name"].lower():
            return 0 if "font" in field["name"].lower() else 0xFFFFFF
        return row * 10 + len(field["name"])
    if kind == 5:
        return row % 2 == 1
    if kind == 6:
        return row + 0.25
    if kind == 11:
        return "2005-03-%02dT%02d:30:00.000" % (row, 8 + row)
    if kind == 9:
        return "2005-03-%02d" % row
    if kind == 16:
        return ("%s of %s %d, caf\u00e9" % (field["name"], table, row)).encode("cp1252")
    return None


def pim_tables():
    """The tables of a version-1 Zentavo database with the columns that
    version had, every column of every row filled; a folder tree for the
    sections, DayViewEvents with appointments (kind 0) and tasks (kind 1)."""
    tables = []
    for name in PIM_TABLES:
        fields = pim_fields(name)
        records = []
        if name == "Folders":
            for number, (record_id, parent, folder_type, level, caption) in enumerate(PIM_FOLDERS):
                values = {field["name"]: pim_value(name, field, record_id) for field in fields}
                values.update({"order": number, "ParentId": parent, "FolderType": folder_type, "Level": level,
                               "Name": caption, "NumOfItems": 0, "Expanded": True})
                records.append((record_id, values))
        elif name == "DayViewEvents":
            for record_id, subject, kind in [(1, "Dentist", 0), (2, "Write report", 1),
                                             (3, "Lunch \u00e0 deux", 0), (4, "Call back", 1)]:
                values = {field["name"]: pim_value(name, field, record_id) for field in fields}
                values.update({"Subject": subject, "EventKind": kind, "FolderId": 5 if kind else 0,
                               "ResourceID": "", "ResourceIdNum": 0, "RecurrenceIdNum": 0, "ParentID": 0,
                               "EventType": 0, "Options": 0, "State": 0, "AllDay": False, "Reminder": False,
                               "Done": False, "PercentComplete": 0.0, "flag1": 0})
                if kind:
                    del values["StartDate"]
                records.append((record_id, values))
        else:
            for row in (1, 2):
                values = {field["name"]: pim_value(name, field, row) for field in fields}
                item_folders = {"Contacts": ("Folder", 11), "DiaryProperties": ("FolderId", 2),
                                "NoteProperties": ("FolderId", 4), "MindMapProperties": ("FolderId", 7),
                                "MindMapRecs": ("FolderId", 7), "PlannerProperties": ("FolderId", 9),
                                "PlannerRecs": ("FolderId", 9)}
                if name in item_folders and row == 1:
                    values[item_folders[name][0]] = item_folders[name][1]
                records.append((row, values))
        # The record id is the shown AUTOINC column `id` (kind 0xF0).
        table = {"name": name, "version": 4.5, "id_field": "id", "id_kind": 0xF0,
                 "last_id": max(record_id for record_id, _ in records), "change_counter": len(records),
                 "fields": fields, "records": records, "idx": "current"}
        positions = {field["name"].lower(): number for number, field in enumerate(fields)}
        table["indexes"] = [id_index(table)] + [
            make_index(index, [positions[column.lower()]], case=[bool(nocase)], case_insensitive=nocase)
            for index, column, nocase in VERSION1_INDEXES[name] if column.lower() in positions]
        tables.append(table)
    return tables


def write_pim_sample(out, password):
    import tempfile
    lines, entries = [], []
    with tempfile.TemporaryDirectory() as folder:
        for table in pim_tables():
            table_bytes, shown = table_files(table)
            lines += table_lines(table, shown)
            for name, data in table_bytes.items():
                path = os.path.join(folder, name)
                with open(path, "wb") as target:
                    target.write(data)
                entries.append({"path": name, "file": path})
        write_parts(out, build_tree(entries, 4096, 8, password, b""), LARGEST_PART, b"")
    with open(out + ".expected.jsonl", "w") as expected:
        for line in lines:
            expected.write(json.dumps(line) + "\n")
    return lines


# --- The reader ------------------------------------------------------------

def store_files(store, password):
    """{file name: bytes} of a folder or a container."""
    if os.path.isdir(store):
        files = {}
        for name in sorted(os.listdir(store)):
            with open(os.path.join(store, name), "rb") as source:
                files[name] = source.read()
        return files
    return {name: entry["data"] for name, entry in read_tree(store, password, {}, True).items()}


def read_table(name, dat, idx, password, bif=None, bdf=None):
    """A table read from its bytes as the engine reads it read-only."""
    size = len(dat)
    version = struct.unpack_from("<d", dat, 40)[0]
    if not 1.11 < version < 4.501:
        version = 2.1
        if size > 272 and struct.unpack_from("<d", dat, 268)[0] >= 4.49:
            version = struct.unpack_from("<d", dat, 268)[0]
    if version > 4.5:
        raise ValueError("version %.2f" % version)
    wide = version >= 4.49
    last_id = struct.unpack_from("<i", dat, 0)[0]
    width = 256 if wide else 24
    id_field = dat[5:5 + min(dat[4], width - 1)].decode("cp1252")
    at = 4 + width
    count, record_count = struct.unpack_from("<ii", dat, at)
    at += 8 if wide else 12
    id_kind, encrypted, counter = dat[at + 8], dat[at + 10], struct.unpack_from("<i", dat, at + 12)[0]
    table = {"name": name, "version": version, "id_field": id_field, "id_kind": id_kind, "last_id": last_id,
             "change_counter": counter, "password": password if encrypted else b"", "fields": [], "records": [],
             "compression": dat[at + 9], "blobs_as_stored": True}
    probe = TableLayout(version, [])
    at = probe.first
    for _ in range(count):
        raw = dat[at:at + probe.field_header]
        nw = probe.name_width
        table["fields"].append({"name": raw[1:1 + min(raw[0], nw - 1)].decode("cp1252"), "type": raw[nw],
                                "size": struct.unpack_from("<i", raw, nw + 3)[0], "required": raw[nw + 7] != 0})
        at += probe.field_header
    layout = TableLayout(version, table["fields"])
    blobs = {}
    if any(field["type"] in BLOB_TYPES for field in table["fields"]):
        blobs = read_blobs(table, bif, bdf)
    for n in range(record_count):
        raw = dat[layout.header + n * layout.record:layout.header + (n + 1) * layout.record]
        data = raw[:layout.data]
        if encrypted:
            data = KeyTextCipher(password).decode(data)
            stored = raw[layout.data + 4 + layout.bitmap:]
            if stored[0] < 1 or check_value(data)[:stored[0]] != stored[1:1 + stored[0]].decode("latin-1"):
                raise PermissionError("wrong password")
        record_id = struct.unpack_from("<i", raw, layout.data)[0]
        values = {}
        for i, field in enumerate(table["fields"]):
            null = raw[layout.data + 4 + i // 8] >> (i % 8) & 1
            if null:
                continue
            if field["type"] in BLOB_TYPES:
                values[field["name"]] = blobs[(n, field["name"])]
                continue
            at = layout.offsets[i]
            values[field["name"]] = decode_value(field, data[at:at + field["size"]])
        table["records"].append((record_id, values))
    return table, read_indexes(table, idx)


def read_indexes(table, idx):
    version, count = table["version"], len(table["records"])
    width = 256 if version > 4.499 else 21
    headers, ok, at_names, at = [], False, 0, 16
    if idx is not None and len(idx) >= 16:
        stored_counter, index_count = struct.unpack_from("<ii", idx, 0)
        ok = index_count > 0
        for _ in range(index_count if ok else 0):
            try:
                name = idx[at + 1:at + 1 + min(idx[at], width - 1)].decode("cp1252")
                if at + width > len(idx) or not name:
                    raise ValueError
                if name.startswith("@"):
                    at_names += 1
                at += width
                n = struct.unpack_from("<i", idx, at)[0]
                at += 4
                if n <= 0 or n > (len(table["fields"]) + 1) ** 2 * 10:
                    raise ValueError
                fields = list(struct.unpack_from("<%di" % n, idx, at))
                at += 4 * n
                if any(f < -1 or f >= len(table["fields"]) for f in fields):
                    raise ValueError
                nb = (n + 7) // 8
                flags = 3 if version + 0.001 > 2.2 else 2
                if at + 2 * nb + flags > len(idx):
                    raise ValueError
                ascending = [bool(idx[at + i // 8] >> (i % 8) & 1) for i in range(n)]
                case = [bool(idx[at + nb + i // 8] >> (i % 8) & 1) for i in range(n)]
                at += 2 * nb
                index = make_index(name, fields, ascending, case, idx[at], idx[at + 1],
                                   idx[at + 2] if flags == 3 else 0)
                at += flags
                headers.append(index)
            except (ValueError, struct.error, IndexError):
                ok = False
                break
    if not ok:
        headers = upgraded_indexes(table, default_indexes(table, at_names > 1))
        for index in headers:
            index["records"] = sorted_records(table, index)
        return headers
    for index in headers:
        index["records"] = []
    if count and stored_counter == table["change_counter"] and len(idx) >= at + 4 * count * len(headers):
        for index in headers:
            entries = list(struct.unpack_from("<%di" % count, idx, at))
            at += 4 * count
            index["records"] = entries if sorted(entries) == list(range(count)) else sorted_records(table, index)
    elif count:
        for index in headers:
            index["records"] = sorted_records(table, index)
    # Below 2.199 the arrays of indexes over dates and times are sorted again.
    if table["version"] < 2.199:
        for index in headers:
            if any(f >= 0 and table["fields"][f]["type"] in (9, 10, 11) for f in index["fields"]):
                index["records"] = sorted_records(table, index)
    for index in upgraded_indexes(table, headers)[len(headers):]:
        index["records"] = sorted_records(table, index)
        headers.append(index)
    return headers


def read_store(store, password):
    files = store_files(store, password)
    lines = []
    for name in sorted(n[:-4] for n in files if n.endswith(".dat")):
        table, indexes = read_table(name, files[name + ".dat"], files.get(name + ".idx"), password,
                                    files.get(name + ".bif"), files.get(name + ".bdf"))
        lines += table_lines(table, indexes)
    return lines


def read_password(path):
    if not path:
        return b""
    with open(path, "rb") as source:
        text = source.read()
    return text[:-1] if text.endswith(b"\n") else text


def selftest():
    for message, digest in RIPEMD256_VECTORS:
        if ripemd256(message).hex() != digest:
            raise SystemExit("RIPEMD-256 differs from the published vector of %r" % message)
    cipher = KeyTextCipher(b"key text")
    for size in (0, 1, 15, 16, 17, 33, 100):
        data = bytes(range(size))
        if cipher.decode(cipher.encode(data)) != data:
            raise SystemExit("the cipher does not round-trip %d bytes" % size)
    record, key = make_password_record(b"pass")
    if open_password_record(record, b"pass") != key or open_password_record(record, b"pasS") == key:
        raise SystemExit("the password record does not round-trip")
    print("ok")


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("selftest")
    make = commands.add_parser("container")
    make.add_argument("out")
    make.add_argument("--page-size", type=int, default=4096)
    make.add_argument("--extent", type=int, default=8)
    make.add_argument("--part-size", type=int, default=LARGEST_PART)
    make.add_argument("--prefix", type=int, default=0)
    make.add_argument("--password-file")
    make.add_argument("--data-pages", type=int, default=0)
    make.add_argument("--tree")
    make.add_argument("--forge-password-file")
    make.add_argument("files", nargs="*")
    dump = commands.add_parser("dump")
    dump.add_argument("container")
    dump.add_argument("--password-file")
    listing = commands.add_parser("files")
    listing.add_argument("container")
    listing.add_argument("--password-file")
    listing.add_argument("--file-password", action="append", default=[])
    sample = commands.add_parser("sample")
    sample.add_argument("out")
    sample.add_argument("--layout", choices=["folder", "container"], required=True)
    sample.add_argument("--password-file")
    pim = commands.add_parser("pim")
    pim.add_argument("out")
    pim.add_argument("--password-file")
    reading = commands.add_parser("read")
    reading.add_argument("store")
    reading.add_argument("--password-file")
    # Files may stand before or after the options.
    args, rest = parser.parse_known_args()
    if rest and (args.command != "container" or any(r.startswith("--") for r in rest)):
        parser.error("unrecognized arguments: " + " ".join(rest))
    if args.command == "container":
        args.files += rest

    if args.command == "selftest":
        selftest()
    elif args.command == "sample":
        write_sample(args.out, args.layout, read_password(args.password_file))
    elif args.command == "pim":
        write_pim_sample(args.out, read_password(args.password_file))
    elif args.command == "read":
        try:
            for line in read_store(args.store, read_password(args.password_file)):
                print(json.dumps(line))
        except PermissionError:
            sys.exit(3)
        except ValueError as error:
            print(error, file=sys.stderr)
            sys.exit(2)
    elif args.command == "container":
        entries = [{"path": os.path.basename(f), "file": f} for f in args.files]
        if args.tree:
            with open(args.tree) as tree_file:
                entries += json.load(tree_file)
        if entries and args.data_pages:
            raise SystemExit("--data-pages and user files do not go together")
        if entries or args.tree:
            logical = build_tree(entries, args.page_size, args.extent, read_password(args.password_file),
                                 read_password(args.forge_password_file))
            parts = write_parts(args.out, logical, args.part_size, os.urandom(args.prefix) if args.prefix else b"")
        else:
            parts = write_container(args.out, args.page_size, args.extent, args.part_size, args.prefix,
                                    read_password(args.password_file), args.data_pages)
        print(json.dumps({"parts": parts}))
    elif args.command == "files":
        file_passwords = {}
        for pair in args.file_password:
            name, _, source = pair.partition("=")
            file_passwords[name] = read_password(source)
        try:
            print(json.dumps(read_tree(args.container, read_password(args.password_file), file_passwords),
                             sort_keys=True))
        except PermissionError:
            sys.exit(3)
        except ValueError as error:
            print(error, file=sys.stderr)
            sys.exit(2)
    else:
        try:
            print(json.dumps(dump_container(args.container, read_password(args.password_file)), sort_keys=True))
        except PermissionError:
            sys.exit(3)
        except ValueError as error:
            print(error, file=sys.stderr)
            sys.exit(2)


if __name__ == "__main__":
    main()
