#!/usr/bin/python3
"""Writer and reader of the older database formats, written from their
byte layouts alone, as an independent check of the engine's readers.

  oldformats.py selftest
  oldformats.py container OUT [--page-size N] [--extent N] [--part-size N]
                [--prefix N] [--password-file F] [--data-pages N]
                [--tree TREE.json] [--forge-password-file F] [FILE...]
  oldformats.py dump CONTAINER [--password-file F]
  oldformats.py files CONTAINER [--password-file F] [--file-password PATH=F]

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


def read_tree(path, password, file_passwords):
    """Every live user file of the container: {path: (size, crc32)}."""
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
    return files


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
    # Files may stand before or after the options.
    args, rest = parser.parse_known_args()
    if rest and (args.command != "container" or any(r.startswith("--") for r in rest)):
        parser.error("unrecognized arguments: " + " ".join(rest))
    if args.command == "container":
        args.files += rest

    if args.command == "selftest":
        selftest()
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
