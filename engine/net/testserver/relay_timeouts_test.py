#!/usr/bin/python3
"""The transport's time-outs through the relay, with the short timings.

    relay_timeouts_test.py BUILD CASE

Each case runs zt_net_probe through run_over_relay.py with a relay setting
that silences one part of the conversation, and checks the probe's error
number and text and what the relay's log shows of the client's retries.
Cases: connect, blackhole, hold, second_packet, disconnect.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The short timings of zt_net_probe --fast.
CONNECT_DELAY = 50
RESEND_DELAY = 20
REQUEST_DELAY = 20
DISCONNECT_DELAY = 30
SEND_TIMEOUT = 3000
START_RECEIVE_TIMEOUT = 3000
RECEIVE_TIMEOUT = 6000

CASES = {
    # every client datagram dropped
    "connect": (["--rule", "c2s:*:*"], "", "100", 40023,
                "Cannot connect to server ID=0 for 20 retries with 50 msec delay."),
    # the server black-holed after the connect request and its reply
    "blackhole": (["--blackhole", "both@2"], "", "100", 40077,
                  "Cannot send command to server ID=0 for 3000 msec. Could be server is overloaded."),
    # the server acknowledges, never replies
    "hold": ([], "hold", "100", 40025, "Cannot receive all the packets for session 1 for 3000 msec."),
    # the second packet of every reply dropped
    "second_packet": (["--rule", "s2c:10:1"], "", "20000", 40025,
                      "Cannot receive all the packets for session 1 for 6000 msec."),
    # the server's answers to the disconnect dropped
    "disconnect": (["--blackhole", "s2c@t201"], "", "100", 40024,
                   "Cannot disconnect server session 1 for 12 retries with 30 msec delay."),
}


def entries(log_file):
    with open(log_file) as log:
        for line in log:
            entry = json.loads(line)
            data = bytes.fromhex(entry["hex"])
            entry["type"] = data[32]
            entry["number"] = struct.unpack_from("<i", data, 28)[0]
            yield entry


def gaps(times):
    return [round((b - a) * 1000) for a, b in zip(times, times[1:])]


def main():
    build, case = sys.argv[1], sys.argv[2]
    relay_options, lines, size, error, text = CASES[case]
    log_file = tempfile.mkstemp(prefix="zt_timeouts_", suffix=".log")[1]
    probe = os.path.join(build, "tests", "zt_net_probe")
    run = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "run_over_relay.py"), "--build", build,
                          "--server-args=--echo", "--server-lines", lines, "--keep-log", log_file] + relay_options +
                         ["--", probe, "echo", "--server", "127.0.0.1:{port}", "--local-port", "{localport}",
                          "--commands", "1", "--sizes", size, "--fast"], capture_output=True, text=True)
    faults = []
    expected = "error %d %s - Native error: %d" % (error, text, error)
    if expected not in run.stdout:
        faults.append("probe said %r, not %r" % (run.stdout, expected))
    if "threads 0 networks 0" not in run.stderr:
        faults.append("something was left: %r" % run.stderr)
    if run.returncode == 3:
        faults.append("wire check: %r" % run.stderr)
    log = list(entries(log_file))
    os.unlink(log_file)
    client = [e for e in log if e["dir"] == "c2s"]
    if case == "connect":
        requests = [e["t"] for e in client if e["type"] == 1 + 64]
        if len(requests) != 21:
            faults.append("%d connect requests, not 21" % len(requests))
        if any(not CONNECT_DELAY * 0.8 <= gap <= CONNECT_DELAY * 4 for gap in gaps(requests)):
            faults.append("connect requests not ConnectDelay apart: %s" % gaps(requests))
    elif case == "blackhole":
        repeats = [e["t"] for e in client if e["type"] == 10 + 64]
        span = (repeats[-1] - repeats[0]) * 1000 if repeats else 0
        if len(repeats) < SEND_TIMEOUT / RESEND_DELAY / 4 or not SEND_TIMEOUT * 0.9 <= span <= SEND_TIMEOUT * 1.5:
            faults.append("%d repeats of the last packet over %d ms" % (len(repeats), span))
        if repeats and max(gaps(repeats)) > RESEND_DELAY * 10:
            faults.append("repeats not every ResendDelay: %s" % max(gaps(repeats)))
    elif case == "second_packet":
        asked = [e["t"] for e in client if e["type"] == 254 and e["number"] == 1]
        span = (asked[-1] - asked[0]) * 1000 if asked else 0
        if len(asked) < RECEIVE_TIMEOUT / REQUEST_DELAY / 4 or not RECEIVE_TIMEOUT * 0.9 <= span <= RECEIVE_TIMEOUT * 1.5:
            faults.append("%d requests for packet 1 over %d ms" % (len(asked), span))
    elif case == "disconnect":
        disconnects = [e for e in client if e["type"] == 201]
        if len(disconnects) != 13:
            faults.append("%d disconnect packets, not 13" % len(disconnects))
    for fault in faults:
        print(case + ": " + fault)
    print("%s: %s" % (case, "ok" if not faults else "FAILED"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
