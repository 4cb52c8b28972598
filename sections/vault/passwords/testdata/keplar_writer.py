#!/usr/bin/python3
# Writes a Keplar password file from a JSON description on standard input,
# for the vault's import tests. The block ciphers come from pycryptodome and
# Botan, used as plain block functions; the chaining (CBC from the
# encipherment of the zero block, a shorter last piece XORed with the
# encipherment of the chain value, one chain over every enciphered part) and
# RC4 (both indexes back at 0 at every call, the permutation carried over)
# are written out here.
#
# {"out": path, "cipher": 1..9, "key_text": "16 characters",
#  "password_hex": scrambled password bytes in hex ("" none),
#  "sections": [{"name": str, "level": int,
#                "entries": [{"type", "name", "user", "password", "password2",
#                             "fields": [5 str], "created", "expiry",
#                             "flags": [5 int], "notes", "comments",
#                             "notes_length" (optional override)}]}]}
import hashlib
import json
import struct
import sys

import botan2
from Cryptodome.Cipher import AES, ARC2, DES, DES3, Blowfish

HEADER = b"Velm - VL.PFile v1.1 - "


def ansi(text):
    return text.encode("cp1252")


def short_string(text, size):
    data = ansi(text)
    assert len(data) < size and len(data) < 256
    return bytes([len(data)]) + data + bytes(size - 1 - len(data))


def block_function(number, key):
    if number == 1:
        twofish = botan2.BlockCipher("Twofish")
        twofish.set_key(key[:32])
        return 16, lambda block: bytes(twofish.encrypt(block))
    makers = {
        2: (8, lambda: Blowfish.new(key[:32], Blowfish.MODE_ECB)),
        3: (16, lambda: AES.new(key[:32], AES.MODE_ECB)),
        4: (8, lambda: DES.new(key[:8], DES.MODE_ECB)),
        5: (8, lambda: DES3.new(key[:24], DES3.MODE_ECB)),
        6: (8, lambda: ARC2.new(key[:32], ARC2.MODE_ECB, effective_keylen=1024)),
    }
    size, make = makers[number]
    cipher = make()
    return size, cipher.encrypt


class Chain:
    def __init__(self, size, encipher):
        self.size = size
        self.encipher = encipher
        self.start = encipher(bytes(size))
        self.value = self.start

    def restart(self):
        self.value = self.start

    def part(self, data):
        out = bytearray()
        whole = len(data) // self.size * self.size
        for at in range(0, whole, self.size):
            block = bytes(a ^ b for a, b in zip(data[at:at + self.size], self.value))
            self.value = self.encipher(block)
            out += self.value
        if whole < len(data):
            self.value = self.encipher(self.value)
            out += bytes(a ^ b for a, b in zip(data[whole:], self.value))
        return bytes(out)


class Rc4:
    def __init__(self, key):
        state = list(range(256))
        j = 0
        for i in range(256):
            j = (j + state[i] + key[i % len(key)]) % 256
            state[i], state[j] = state[j], state[i]
        self.keyed = list(state)
        self.state = state

    def restart(self):
        self.state = list(self.keyed)

    def part(self, data):
        s = self.state
        i = j = 0
        out = bytearray()
        for byte in data:
            i = (i + 1) % 256
            j = (j + s[i]) % 256
            s[i], s[j] = s[j], s[i]
            out.append(byte ^ s[(s[i] + s[j]) % 256])
        return bytes(out)


def entry_bytes(entry):
    fields = entry.get("fields", [""] * 5)
    flags = entry.get("flags", [0] * 5)
    record = (bytes(8) + struct.pack("<i", entry.get("type", 0)) + short_string(entry.get("name", ""), 256) +
              bytes(129) + short_string(entry.get("user", ""), 256) + short_string(entry.get("password", ""), 256) +
              short_string(entry.get("password2", ""), 256) + bytes(3) +
              struct.pack("<dd", entry.get("created", 0.0), entry.get("expiry", 0.0)) + bytes(4) +
              b"".join(short_string(f, 256) for f in fields) + bytes(832) + struct.pack("<5i", *flags))
    assert len(record) == 3320
    notes, comments = ansi(entry.get("notes", "")), ansi(entry.get("comments", ""))
    notes_length = entry.get("notes_length", len(notes))
    return record + struct.pack("<i", notes_length) + notes + struct.pack("<i", len(comments)) + comments


def main():
    fixture = json.load(sys.stdin)
    number = fixture["cipher"]
    key = bytearray(hashlib.sha1(ansi(fixture["key_text"])).digest()) + b"\xff" * 12
    if number == 7:
        cipher = Rc4(bytes(key))
    else:
        cipher = Chain(*block_function(number, bytes(key)))
    check = cipher.part(bytes(key))
    cipher.restart()
    password = bytes.fromhex(fixture.get("password_hex", ""))
    out = bytearray(HEADER + struct.pack("<i", number) + bytes([len(password)]) + password +
                    bytes(128 - len(password)) + check + bytes(4))
    assert len(out) == 192
    for section in fixture["sections"]:
        record = bytes(12) + short_string(section["name"], 84) + struct.pack("<i", section["level"]) + bytes(32)
        out += cipher.part(record)
        block = b"".join(entry_bytes(e) for e in section.get("entries", []))
        out += struct.pack("<i", len(block))
        if block:
            out += cipher.part(block)
    with open(fixture["out"], "wb") as f:
        f.write(out)


main()
