#!/usr/bin/python3
"""wire_check.py's own faults: a log of good datagrams passes, and each kind
of bad datagram is named. Run with no arguments."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def packet(signature, destination, source, message, number, packet_type, payload=b"", bad=False):
    body = signature + struct.pack("<iiiiiiB", destination, source, -2147483646, 7, message, number,
                                   packet_type) + payload
    crc = zlib.crc32(body, 555 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
    return struct.pack("<I", crc ^ (1 if bad else 0)) + body


NETWORK = 5000
REQUEST = struct.pack("<iBBi", 256, 0, 1, 0) + b"probe\0"
GOOD = [
    ("c2s", packet(b"RUV1", 0, NETWORK, 0, 0, 1 + 64, REQUEST)),
    ("s2c", packet(b"RUV2", NETWORK, 0, 0, 0, 2 + 64, struct.pack("<iBBi", 128, 0, 1, 9))),
    ("c2s", packet(b"RUV1", 0, NETWORK, 1, 0, 10, b"x" * 95)),
    ("c2s", packet(b"RUV1", 0, NETWORK, 1, 1, 10 + 64, b"y" * 3)),
    ("s2c", packet(b"RUV2", NETWORK, 0, 1, 0, 255)),
]
BAD = {
    "checksum": ("s2c", packet(b"RUV2", NETWORK, 0, 1, 0, 255, bad=True)),
    "signature": ("s2c", packet(b"RUV1", NETWORK, 0, 1, 0, 255)),
    "source": ("s2c", packet(b"RUV2", NETWORK, 3, 1, 0, 255)),
    "destination": ("c2s", packet(b"RUV1", 4, NETWORK, 2, 0, 255)),
    "control packet of": ("s2c", packet(b"RUV2", NETWORK, 0, 1, 0, 255, b"z")),
    "more than the packet size": ("c2s", packet(b"RUV1", 0, NETWORK, 2, 0, 10 + 64, b"q" * 200)),
    "payload 50 of a packet before the last": ("c2s", packet(b"RUV1", 0, NETWORK, 2, 0, 10, b"q" * 50)),
    "shorter than": ("c2s", b"RUV1" * 5),
}


def crypto_settings(password, key, key_size):
    return struct.pack("<i", len(password)) + password + key + struct.pack("<H", key_size) + bytes(32) + b"\x00\x00\x00"


def command(code, parameters=b""):
    return bytes([code, 0]) + bytes(10) + parameters


# Request 1 in two packets (its last one sent twice), then request 11 with a
# password and a key, then request 4: what --commands prints for them.
SIGN_IN = command(1, struct.pack("<i", 6) + b"db.zt3" + crypto_settings(b"", bytes(56), 0))
CHECK = command(11, struct.pack("<i", 6) + b"db.zt3" + crypto_settings(b"secret", b"\x01" * 56, 16))
COMMANDS = [
    ("c2s", packet(b"RUV1", 0, NETWORK, 1, 0, 10, SIGN_IN[:60])),
    ("c2s", packet(b"RUV1", 0, NETWORK, 1, 1, 10 + 64, SIGN_IN[60:])),
    ("c2s", packet(b"RUV1", 0, NETWORK, 1, 1, 10 + 64, SIGN_IN[60:])),
    ("s2c", packet(b"RUV2", NETWORK, 0, 1, 0, 255)),
    ("c2s", packet(b"RUV1", 0, NETWORK, 2, 0, 10 + 64, CHECK)),
    ("c2s", packet(b"RUV1", 0, NETWORK, 3, 0, 10 + 64, command(4))),
]
COMMANDS_PRINTED = ["request 1 password-length 0 key zero key-size 0",
                    "request 11 password-length 6 key set key-size 16",
                    "request 4"]


def run(entries, commands=False):
    handle, name = tempfile.mkstemp(suffix=".log")
    with os.fdopen(handle, "w") as log:
        for direction, data in entries:
            log.write(json.dumps({"t": 0, "dir": direction, "action": "forward", "hex": data.hex()}) + "\n")
    arguments = ["--commands", name] if commands else [name]
    result = subprocess.run([sys.executable, os.path.join(HERE, "wire_check.py")] + arguments,
                            capture_output=True, text=True)
    os.unlink(name)
    return result.returncode, result.stdout


def main():
    faults = []
    code, output = run(GOOD)
    if code != 0 or output.strip() != "checked 5":
        faults.append("good log: %d %r" % (code, output))
    for words, entry in BAD.items():
        code, output = run(GOOD + [entry])
        if code != 1 or words not in output or "datagram 5" not in output:
            faults.append("%s: %d %r" % (words, code, output))
    code, output = run(COMMANDS, commands=True)
    if code != 0 or output.splitlines() != COMMANDS_PRINTED:
        faults.append("commands: %d %r" % (code, output))
    for fault in faults:
        print(fault)
    print("wire check self-test: %s" % ("ok" if not faults else "FAILED"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
