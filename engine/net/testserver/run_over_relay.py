#!/usr/bin/python3
"""Runs a command against zt_test_server through the lossy relay.

    run_over_relay.py --build DIR --server-args "..." [--server-lines "l1;l2"]
        [--expect-commands K] [--keep-log FILE] [relay options] -- COMMAND ...

Starts build/tests/zt_test_server (on a free port) and udp_relay.py in front
of it, runs COMMAND with "{port}" replaced by the relay's port and
"{localport}" by a free UDP port (its standard input and output pass
through), then stops both and runs wire_check.py on the relay's log. The
last line on standard error sums it up: datagrams checked, dropped,
duplicated, delayed, reordered, and the commands the server ran. The exit
status is the command's when the wire check holds (and the server ran
--expect-commands commands, when given), else 3 (4 for a wrong count, 5
when the server itself failed, a sanitizer's finding included).
With --on-line "LINE=>CONTROL" (repeatable) the command's standard output is
read as it comes (and passed on): once the command prints the line LINE, the
control line CONTROL goes to the server (see zt_test_server.cpp).
Relay options: --seed --drop --duplicate --reorder --delay --rule --blackhole
(see udp_relay.py).
"""

import argparse
import json
import os
import shlex
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


def free_udp_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("0.0.0.0", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def server_id_of(arguments):
    words = shlex.split(arguments)
    for index, word in enumerate(words[:-1]):
        if word == "--server-id":
            return int(words[index + 1])
    return 0


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit("run_over_relay.py: COMMAND after --")
    split = argv.index("--")
    parser = argparse.ArgumentParser(description="run a command over the lossy relay")
    parser.add_argument("--build", required=True)
    parser.add_argument("--server-args", default="")
    parser.add_argument("--server-lines", default="")
    parser.add_argument("--expect-commands", type=int)
    parser.add_argument("--keep-log")
    parser.add_argument("--on-line", action="append", default=[])
    options, relay_options = parser.parse_known_args(argv[:split])
    command = argv[split + 1:]

    server = subprocess.Popen([os.path.join(options.build, "tests", "zt_test_server"), "--port", "0"] +
                              shlex.split(options.server_args),
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = server.stdout.readline().split()
    if len(first) != 2 or first[0] != "listening":
        server.kill()
        sys.exit("run_over_relay.py: the server did not start")
    for line in filter(None, options.server_lines.split(";")):
        server.stdin.write(line.strip() + "\n")
    server.stdin.flush()

    log_file = options.keep_log or tempfile.mkstemp(prefix="zt_relay_", suffix=".log")[1]
    relay = subprocess.Popen([PYTHON, os.path.join(HERE, "udp_relay.py"), "--server-port", first[1],
                              "--log", log_file] + relay_options, stdout=subprocess.PIPE, text=True)
    relay_first = relay.stdout.readline().split()
    if len(relay_first) != 2 or relay_first[0] != "relay":
        server.kill()
        relay.kill()
        sys.exit("run_over_relay.py: the relay did not start")
    local_port = str(free_udp_port())
    command = [word.replace("{port}", relay_first[1]).replace("{localport}", local_port) for word in command]
    if not options.on_line:
        status = subprocess.call(command)
    else:
        triggers = dict(rule.split("=>", 1) for rule in options.on_line)
        child = subprocess.Popen(command, stdout=subprocess.PIPE)
        for line in child.stdout:
            sys.stdout.buffer.write(line)
            sys.stdout.buffer.flush()
            control = triggers.get(line.rstrip(b"\n").decode("utf-8", "replace"))
            if control is not None:
                server.stdin.write(control + "\n")
                server.stdin.flush()
        status = child.wait()

    relay.terminate()
    relay.wait()
    output, _ = server.communicate("quit\n", timeout=30)
    commands = None
    for line in output.splitlines():
        if line.startswith("commands "):
            commands = int(line.split()[1])

    check = subprocess.run([PYTHON, os.path.join(HERE, "wire_check.py"), log_file, "--server-id",
                            str(server_id_of(options.server_args))], capture_output=True, text=True)
    counts = {"drop": 0, "duplicate": 0, "delay": 0, "reorder": 0}
    total = 0
    with open(log_file) as log:
        for line in log:
            total += 1
            action = json.loads(line)["action"]
            if action in counts:
                counts[action] += 1
    if not options.keep_log:
        os.unlink(log_file)
    if check.returncode != 0:
        sys.stderr.write(check.stdout)
        status = 3
    elif server.returncode != 0:
        sys.stderr.write("the server ended with status %d\n" % server.returncode)
        status = 5
    elif options.expect_commands is not None and commands != options.expect_commands:
        sys.stderr.write("the server ran %s commands, not %d\n" % (commands, options.expect_commands))
        status = 4
    sys.stderr.write("datagrams %d, %s, dropped %d, duplicated %d, delayed %d, reordered %d, server commands %s\n" %
                     (total, check.stdout.strip() or "not checked", counts["drop"], counts["duplicate"],
                      counts["delay"], counts["reorder"], commands))
    return status


if __name__ == "__main__":
    sys.exit(main())
