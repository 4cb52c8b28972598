#!/usr/bin/python3
"""Checks every datagram of a relay log against the protocol's packet format.

    wire_check.py LOG [--server-id N]
    wire_check.py --commands LOG


Decodes each logged datagram with struct, from the packet table alone:
the checksum (CRC-32 from seed 555 over bytes 4 on, without the inversions:
zlib.crc32(data, 555 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF), the signature of its
direction, the destination and source ids, the size against the packet size
in force, the chunks of every transfer and its last-packet flag, control
packets of 33 bytes and the layout of the connect request. Prints
"checked N", or the first fault with its datagram and exits 1.

With --commands (for a connection without compression and cipher) it
prints, for each command the client sent, "request C" in the order the
commands were complete, and for requests 1 and 11 also the password length,
whether the 56 key bytes are all zero, and the key size, from the crypto
settings after the database name: int32 password length, the password, 56
key bytes, uint16 key size.
"""

import argparse
import json
import struct
import sys
import zlib

HEADER = struct.Struct("<I4siiiiiiB")
CONTROL_TYPES = {7, 201, 252, 253, 254, 255}


class Fault(Exception):
    pass


def crc(data):
    return zlib.crc32(data[4:], 555 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


def base_type(packet_type):
    return packet_type - 64 if 64 <= packet_type < 128 else packet_type


class Checker:
    def __init__(self, server_id):
        self.server_id = server_id
        self.network_ids = set()  # the client networks' ids seen in requests
        self.packet_size = {}  # (network id, network number) -> size in force
        self.asked = {}  # (network id, network number, session id) -> (size, algorithm)
        self.transfers = {}  # key -> {"chunk", "last", "numbers"}

    def check_connect_request(self, payload):
        if len(payload) < 11:
            raise Fault("connect request shorter than 11 bytes")
        size, algorithm, mode, length = struct.unpack_from("<iBBi", payload, 0)
        if not 33 < size <= 65507:
            raise Fault("connect request asks for packet size %d" % size)
        if algorithm > 3 or not 1 <= mode <= 9:
            raise Fault("connect request compression %d mode %d" % (algorithm, mode))
        if length not in (0, 520):
            raise Fault("connect request check block of %d bytes" % length)
        if length == 520 and struct.unpack_from("<i", payload, 10)[0] != 512:
            raise Fault("check block does not start with 512")
        name = payload[10 + length:]
        if len(name) < 1 or name[-1] != 0 or 0 in name[:-1]:
            raise Fault("program name is not one zero-terminated text at the end")
        return size, algorithm

    def granted(self, payload, algorithm):
        if algorithm == 0 and len(payload) >= 10:
            return struct.unpack_from("<i", payload, 0)[0]
        if algorithm == 1 and len(payload) >= 4:
            plain = zlib.decompress(payload[4:])
            return struct.unpack_from("<i", plain, 0)[0]
        return None

    def check(self, direction, data):
        if len(data) < 33:
            raise Fault("shorter than the 33-byte header")
        checksum, signature, destination, source, network, session, message, number, packet_type = \
            HEADER.unpack_from(data, 0)
        if checksum != crc(data):
            raise Fault("checksum %08x, computed %08x" % (checksum, crc(data)))
        want = b"RUV1" if direction == "c2s" else b"RUV2"
        if signature != want:
            raise Fault("signature %r from %s" % (signature, direction))
        payload = data[33:]
        kind = base_type(packet_type)
        last = 64 <= packet_type < 128
        if direction == "c2s":
            if destination != self.server_id:
                raise Fault("destination %d is not the server id %d" % (destination, self.server_id))
            client_id = source
            if kind == 1:
                self.network_ids.add(source)
                self.asked[(source, network, session)] = self.check_connect_request(payload)
                self.packet_size.setdefault((source, network), self.asked[(source, network, session)][0])
            elif source not in self.network_ids:
                raise Fault("source id %d of no network that asked to connect" % source)
        else:
            if source != self.server_id:
                raise Fault("source %d is not the server id %d" % (source, self.server_id))
            if destination not in self.network_ids:
                raise Fault("destination %d is no client network" % destination)
            client_id = destination
        size_key = (client_id, network)
        in_force = self.packet_size.get(size_key, 65507)
        if packet_type in CONTROL_TYPES:
            if len(data) != 33:
                raise Fault("control packet of %d bytes" % len(data))
            return
        if len(data) > in_force:
            raise Fault("%d bytes, more than the packet size %d in force" % (len(data), in_force))
        if number < 0:
            raise Fault("packet number %d" % number)
        family = "m" if kind == 3 else "connect" if kind in (1, 2) else (0 if kind == 4 and direction == "s2c" else kind)
        key = (direction, client_id, network, session, message, family)
        transfer = self.transfers.setdefault(key, {"chunk": in_force - 33, "last": None, "numbers": set()})
        chunk = transfer["chunk"]
        if last:
            if len(payload) > chunk:
                raise Fault("last packet payload %d above the chunk %d" % (len(payload), chunk))
            if transfer["last"] is not None and transfer["last"] != number:
                raise Fault("two last packets, %d and %d" % (transfer["last"], number))
            if transfer["numbers"] and max(transfer["numbers"]) > number:
                raise Fault("last packet %d below packet %d" % (number, max(transfer["numbers"])))
            transfer["last"] = number
        else:
            if len(payload) != chunk:
                raise Fault("payload %d of a packet before the last, chunk %d" % (len(payload), chunk))
            if transfer["last"] is not None and number >= transfer["last"]:
                raise Fault("packet %d at or after the last %d" % (number, transfer["last"]))
        transfer["numbers"].add(number)
        if direction == "s2c" and kind == 2 and last:
            asked = self.asked.get((client_id, network, session))
            if asked is not None:
                size = self.granted(payload, asked[1])
                if size is not None:
                    self.packet_size[size_key] = size


def describe_command(command):
    code = command[0]
    text = "request %d" % code
    if code in (1, 11) and len(command) >= 16:
        at = 12
        (name_length,) = struct.unpack_from("<i", command, at)
        at += 4 + name_length
        (password_length,) = struct.unpack_from("<i", command, at)
        at += 4 + password_length
        key = command[at:at + 56]
        (key_size,) = struct.unpack_from("<H", command, at + 56)
        text += " password-length %d key %s key-size %d" % (
            password_length, "zero" if key == bytes(56) else "set", key_size)
    return text


def print_commands(path):
    transfers = {}
    done = []
    with open(path) as log:
        for line in log:
            entry = json.loads(line)
            if entry["dir"] != "c2s":
                continue
            data = bytes.fromhex(entry["hex"])
            if len(data) < 33:
                continue
            _, _, _, source, network, session, message, number, packet_type = HEADER.unpack_from(data, 0)
            if base_type(packet_type) != 10:
                continue
            key = (source, network, session, message)
            transfer = transfers.setdefault(key, {"parts": {}, "last": None, "done": False})
            transfer["parts"][number] = data[33:]
            if 64 <= packet_type < 128:
                transfer["last"] = number
            last = transfer["last"]
            if (not transfer["done"] and last is not None
                    and all(n in transfer["parts"] for n in range(last + 1))):
                transfer["done"] = True
                done.append(b"".join(transfer["parts"][n] for n in range(last + 1)))
    for command in done:
        print(describe_command(command))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--commands":
        return print_commands(sys.argv[2])
    parser = argparse.ArgumentParser(description="check a relay log")
    parser.add_argument("log")
    parser.add_argument("--server-id", type=int, default=0)
    options = parser.parse_args()
    checker = Checker(options.server_id)
    count = 0
    with open(options.log) as log:
        for index, line in enumerate(log):
            entry = json.loads(line)
            data = bytes.fromhex(entry["hex"])
            try:
                checker.check(entry["dir"], data)
            except Fault as fault:
                print("fault: %s in datagram %d (%s, %s): %s" % (fault, index, entry["dir"], entry["action"],
                                                                 data[:64].hex()))
                return 1
            count += 1
    print("checked %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
