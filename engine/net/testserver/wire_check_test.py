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


def run(entries):
    handle, name = tempfile.mkstemp(suffix=".log")
    with os.fdopen(handle, "w") as log:
        for direction, data in entries:
            log.write(json.dumps({"t": 0, "dir": direction, "action": "forward", "hex": data.hex()}) + "\n")
    result = subprocess.run([sys.executable, os.path.join(HERE, "wire_check.py"), name], capture_output=True,
                            text=True)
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
    for fault in faults:
        print(fault)
    print("wire check self-test: %s" % ("ok" if not faults else "FAILED"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
