#!/usr/bin/python3
"""A lossy UDP relay between clients and one server, for the transport's tests.

    udp_relay.py --server-port N [--listen-port N] [--seed S] [--drop P]
        [--duplicate P] [--reorder P] [--delay MIN-MAX] [--rule DIR:TYPE:NUMBER]...
        [--blackhole DIR@POINT]... [--log FILE]

Clients send to the relay's port (printed first as "relay N"); each client
address gets a server-side socket of its own, and the server's answers go back
to the client from the port it sent to. Per datagram, from a generator seeded
with --seed: dropped (--drop), sent twice (--duplicate), delayed by a uniform
number of milliseconds (--delay), or held back until the next datagram of its
direction has passed (--reorder), each with its own probability. A rule drops
every datagram of a direction (c2s, s2c, or *) whose packet type without the
last-packet flag and packet number match (* matches all). A black hole drops
everything of a direction (c2s, s2c, both) from a point on: @N after N
datagrams have passed the relay, @tT from the first datagram of base type T.
The log has one JSON line a datagram: time, direction, action, bytes in hex.
SIGTERM or SIGINT ends it.
"""

import argparse
import heapq
import json
import random
import select
import signal
import socket
import struct
import sys
import time


def base_type(packet_type):
    return packet_type - 64 if 64 <= packet_type < 128 else packet_type


class Relay:
    def __init__(self, options):
        self.options = options
        self.random = random.Random(options.seed)
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind(("127.0.0.1", options.listen_port))
        self.server = ("127.0.0.1", options.server_port)
        self.backs = {}  # client address -> socket towards the server
        self.clients = {}  # back socket -> client address
        self.timers = []  # (due, order, direction, data, target)
        self.order = 0
        self.held = {"c2s": None, "s2c": None}
        self.seen = 0
        self.holes = {}
        for hole in options.blackhole:
            direction, point = hole.split("@")
            self.holes[direction] = point
        self.opened = {}
        self.rules = [rule.split(":") for rule in options.rule]
        self.log = open(options.log, "w") if options.log else None
        self.running = True

    def port(self):
        return self.front.getsockname()[1]

    def record(self, direction, action, data):
        if self.log:
            self.log.write(json.dumps({"t": round(time.monotonic(), 6), "dir": direction,
                                       "action": action, "hex": data.hex()}) + "\n")
            self.log.flush()

    def deliver(self, direction, data, target):
        if direction == "c2s":
            target.send(data)
        else:
            self.front.sendto(data, target)

    def in_hole(self, direction, packet_type):
        for hole_direction, point in self.holes.items():
            # A type point opens on a datagram of either direction.
            if point.startswith("t") and packet_type is not None and base_type(packet_type) == int(point[1:]):
                self.opened[hole_direction] = True
            if hole_direction not in (direction, "both"):
                continue
            if point.startswith("t"):
                if self.opened.get(hole_direction):
                    return True
            elif self.seen > int(point):
                return True
        return False

    def ruled(self, direction, data):
        if len(data) < 33:
            return False
        packet_type = data[32]
        number = struct.unpack_from("<i", data, 28)[0]
        for rule_direction, rule_type, rule_number in self.rules:
            if rule_direction not in ("*", direction):
                continue
            if rule_type != "*" and int(rule_type) != base_type(packet_type):
                continue
            if rule_number != "*" and int(rule_number) != number:
                continue
            return True
        return False

    def handle(self, direction, data, target):
        self.seen += 1
        packet_type = data[32] if len(data) >= 33 else None
        options = self.options
        if self.in_hole(direction, packet_type) or self.ruled(direction, data):
            self.record(direction, "drop", data)
            return
        draw = self.random.random
        if draw() < options.drop:
            self.record(direction, "drop", data)
            return
        copies = 2 if draw() < options.duplicate else 1
        if options.delay_max > 0:
            delay = self.random.uniform(options.delay_min, options.delay_max) / 1000.0
        else:
            delay = 0.0
        reorder = draw() < options.reorder
        action = "duplicate" if copies == 2 else "delay" if delay > 0 else "forward"
        if reorder and self.held[direction] is None:
            self.held[direction] = (data, target, copies)
            self.record(direction, "reorder", data)
            return
        self.record(direction, action, data)
        for _ in range(copies):
            if delay > 0:
                self.order += 1
                heapq.heappush(self.timers, (time.monotonic() + delay, self.order, direction, data, target))
            else:
                self.deliver(direction, data, target)
        held = self.held[direction]
        if held is not None:
            self.held[direction] = None
            for _ in range(held[2]):
                self.deliver(direction, held[0], held[1])

    def back_for(self, client):
        back = self.backs.get(client)
        if back is None:
            back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            back.connect(self.server)
            self.backs[client] = back
            self.clients[back] = client
        return back

    def run(self):
        while self.running:
            timeout = 0.05
            if self.timers:
                timeout = max(0.0, min(timeout, self.timers[0][0] - time.monotonic()))
            readable, _, _ = select.select([self.front] + list(self.clients), [], [], timeout)
            for source in readable:
                try:
                    if source is self.front:
                        data, client = self.front.recvfrom(65536)
                        self.handle("c2s", data, self.back_for(client))
                    else:
                        data = source.recv(65536)
                        self.handle("s2c", data, self.clients[source])
                except ConnectionRefusedError:
                    pass
            now = time.monotonic()
            while self.timers and self.timers[0][0] <= now:
                _, _, direction, data, target = heapq.heappop(self.timers)
                try:
                    self.deliver(direction, data, target)
                except ConnectionRefusedError:
                    pass


def main():
    parser = argparse.ArgumentParser(description="lossy UDP relay")
    parser.add_argument("--server-port", type=int, required=True)
    parser.add_argument("--listen-port", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--drop", type=float, default=0.0)
    parser.add_argument("--duplicate", type=float, default=0.0)
    parser.add_argument("--reorder", type=float, default=0.0)
    parser.add_argument("--delay", default="0-0")
    parser.add_argument("--rule", action="append", default=[])
    parser.add_argument("--blackhole", action="append", default=[])
    parser.add_argument("--log")
    options = parser.parse_args()
    low, high = options.delay.split("-")
    options.delay_min, options.delay_max = float(low), float(high)
    relay = Relay(options)

    def stop(signum, frame):
        relay.running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("relay %d" % relay.port(), flush=True)
    relay.run()
    if relay.log:
        relay.log.close()


if __name__ == "__main__":
    main()
