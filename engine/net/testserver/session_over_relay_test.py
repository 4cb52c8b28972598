#!/usr/bin/python3
"""Signs in to the test server's session service through the relay.

    session_over_relay_test.py BUILD [relay options]

Runs zt_net_probe tables against zt_test_server --folder (a new empty
database made by --create), through udp_relay.py, then decodes the relay's
log with wire_check.py --commands: request 1 carries no password and a
zeroed key, request 4 follows, and the server's request log agrees.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


def main():
    build = sys.argv[1]
    relay_options = sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        request_log = os.path.join(folder, "requests.log")
        relay_log = os.path.join(folder, "relay.jsonl")
        served = os.path.join(folder, "served")
        os.mkdir(served)
        run = subprocess.run(
            [PYTHON, os.path.join(HERE, "run_over_relay.py"), "--build", build,
             "--server-args=--folder %s --create --request-log %s" % (served, request_log),
             "--keep-log", relay_log] + relay_options +
            ["--", os.path.join(build, "tests", "zt_net_probe"), "tables", "--server", "127.0.0.1:{port}",
             "--local-port", "{localport}", "--database", "fresh.zt3", "--fast"],
            capture_output=True, text=True, timeout=120)
        print(run.stdout)
        print(run.stderr, file=sys.stderr)
        if run.returncode != 0 or "tables 0" not in run.stdout:
            print("the probe failed")
            return 1
        commands = subprocess.run([PYTHON, os.path.join(HERE, "wire_check.py"), "--commands", relay_log],
                                  capture_output=True, text=True, timeout=60).stdout.splitlines()
        print("\n".join(commands))
        if commands[:2] != ["request 1 password-length 0 key zero key-size 0", "request 4"]:
            print("the commands on the wire differ")
            return 1
        with open(request_log) as log:
            lines = log.read().splitlines()
        if len(lines) != 2 or "request 1 name=fresh.zt3 cipher=0 password-length=0 key=zero key-size=0" \
                not in lines[0] or "request 4" not in lines[1]:
            print("the server's request log differs: %r" % lines)
            return 1
        if not os.path.exists(os.path.join(served, "fresh.zt3")):
            print("--create made no file")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
