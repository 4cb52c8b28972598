#!/usr/bin/python3
"""The client's steps on a server, compared step by step with a local run.

    scenario_over_relay_test.py BUILD [relay options]

Runs zt_net_scenario run on a new local file, then on a new database of
zt_test_server --create through udp_relay.py with the options given (none:
a clean link). Every step prints the same lines in both runs; the run on
the server also gets the server's text message. Afterwards ztsql -dump
prints each table the same from the server's file and from the local one,
and the server's request log holds each appended record once.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
TABLES = ("Folders", "NoteProperties", "Links")
APPENDS = 24
# The control line writes the non-ASCII byte by \xHH.
MESSAGE = "maintenance at 5, caf\u00e9"
MESSAGE_CONTROL = "message text maintenance at 5, caf\\xC3\\xA9"


def steps(output):
    """{step name: its lines} of a run's output, and the names in order."""
    found, order, current = {}, [], None
    for line in output.decode("utf-8", "replace").split("\n"):
        if line.startswith("== "):
            current = line[3:]
            order.append(current)
            found[current] = []
        elif current is not None and line != "ready for message":
            found[current].append(line)
    return found, order


def dump_faults(ztsql, tables, served_file, local_file):
    """A fault for each table whose ztsql -dump differs between the files."""
    faults = []
    for table in tables:
        dumps = [subprocess.run([ztsql, "-dump", table, path], capture_output=True, timeout=120)
                 for path in (served_file, local_file)]
        if dumps[0].returncode != 0 or dumps[0].stdout != dumps[1].stdout:
            faults.append("ztsql -dump %s differs between the server's file and the local one" % table)
    return faults


def main():
    build = sys.argv[1]
    relay_options = sys.argv[2:]
    scenario = os.path.join(build, "tests", "zt_net_scenario")
    ztsql = os.path.join(build, "devtools", "ztsql")
    with tempfile.TemporaryDirectory() as folder:
        local_file = os.path.join(folder, "local.zt3")
        local = subprocess.run([scenario, "run", "--file", local_file], capture_output=True, timeout=300)
        if local.returncode != 0:
            print("the local run failed:", local.stdout.decode("utf-8", "replace")[-3000:])
            return 1
        served = os.path.join(folder, "served")
        os.mkdir(served)
        request_log = os.path.join(folder, "requests.log")
        remote = subprocess.run(
            [PYTHON, os.path.join(HERE, "run_over_relay.py"), "--build", build,
             "--server-args=--folder %s --create --request-log %s" % (served, request_log),
             "--on-line", "ready for message=>" + MESSAGE_CONTROL] + relay_options +
            ["--", scenario, "run", "--server", "127.0.0.1:{port}", "--local-port", "{localport}",
             "--database", "scenario.zt3", "--fast", "--message", "expected"],
            capture_output=True, timeout=900)
        sys.stderr.write(remote.stderr.decode("utf-8", "replace"))
        faults = []
        want, want_order = steps(local.stdout)
        got, got_order = steps(remote.stdout)
        if got_order != want_order[:-1] + ["message", want_order[-1]]:
            faults.append("steps %s on the server, %s locally" % (got_order, want_order))
        for name in want_order:
            if got.get(name) != want[name]:
                mine, theirs = got.get(name) or [], want[name]
                for number in range(max(len(mine), len(theirs))):
                    a = mine[number] if number < len(mine) else None
                    b = theirs[number] if number < len(theirs) else None
                    if a != b:
                        faults.append("step %s, line %d:\n  server %r\n  local  %r" % (name, number + 1, a, b))
                        break
        if got.get("message") != ["text " + MESSAGE]:
            faults.append("the server's message came as %r" % got.get("message"))
        if remote.returncode != 0:
            faults.append("the run on the server ended with status %d" % remote.returncode)
        if not faults:
            faults += dump_faults(ztsql, TABLES, os.path.join(served, "scenario.zt3"), local_file)
            with open(request_log) as requests:
                appends = [line for line in requests if " request 33 " in line and " insert=1 " in line]
            if len(appends) != APPENDS:
                faults.append("the server appended %d records, not %d" % (len(appends), APPENDS))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("server and local runs agree in %d steps" % len(want_order))
    return 0


if __name__ == "__main__":
    sys.exit(main())
