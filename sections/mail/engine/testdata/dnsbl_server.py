# A DNS block-list zone on loopback for the spam-check tests. It answers A
# queries under the zone given as the first argument from the table below,
# NXDOMAIN for everything else, writes every query name it gets to the log
# file given as the second argument, and prints its UDP port on stdout.
import sys
import time

from dnslib import QTYPE, RCODE, RR, A
from dnslib.server import BaseResolver, DNSServer

ZONE = sys.argv[1].rstrip(".")
LOG = sys.argv[2]

# Relay address (as asked, reversed) -> answer.
ANSWERS = {
    "5.113.0.203": "127.0.0.2",       # listed
    "7.113.0.203": None,              # not listed (NXDOMAIN)
    "9.113.0.203": "127.255.255.254", # the list's own error answer
    "11.113.0.203": "10.0.0.1",       # an answer outside 127.0.0.0/8
}


class Zone(BaseResolver):
    def resolve(self, request, handler):
        reply = request.reply()
        name = str(request.q.qname).rstrip(".")
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(name + "\n")
        if name.endswith("." + ZONE) and request.q.qtype == QTYPE.A:
            answer = ANSWERS.get(name[: -len(ZONE) - 1])
            if answer:
                reply.add_answer(RR(request.q.qname, QTYPE.A, rdata=A(answer), ttl=60))
                return reply
        reply.header.rcode = RCODE.NXDOMAIN
        return reply


class QuietLogger:
    def __getattr__(self, name):
        return lambda *args, **kwargs: None


server = DNSServer(Zone(), port=0, address="127.0.0.1", logger=QuietLogger())
server.start_thread()
print(server.server.server_address[1], flush=True)
try:
    while sys.stdin.read(1):
        pass
finally:
    server.stop()
