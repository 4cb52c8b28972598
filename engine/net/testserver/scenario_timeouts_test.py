#!/usr/bin/python3
"""The transport's time-outs once more, with a database and a query open.

    scenario_timeouts_test.py BUILD CASE

Serves a file of one table T (ID, N, S, and a memo of 30,000 characters in
one record) with zt_test_server, puts udp_relay.py in front of it and runs
zt_net_scenario timeouts with the short timings: it opens the database and
a live query, the test silences one part of the conversation, and the next
request must raise the case's error (the numbers and texts of
relay_timeouts_test.py). Where the link is known lost the database then
closes with its loss events and its query; every later request is refused;
a database opened again once the link is back works; no thread of the mode
is left. Cases: connect, blackhole, hold, second_packet, disconnect.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
sys.path.insert(0, HERE)
from run_over_relay import free_udp_port  # noqa: E402

LOST = ["event before connection lost", "event after connection lost, closed"]

# relay options; the server's control line once the query is open; the
# error; its text; whether a loss is heard (the server's answer to the
# client's disconnect): then the database closes with its loss events and
# its query, else both stay open and refuse every later request.
CASES = {
    # every client datagram dropped: the open itself raises
    "connect": (["--rule", "c2s:*:*"], None, 40023,
                "Cannot connect to server ID=0 for 20 retries with 50 msec delay.", None),
    # the server answers nothing from the next request on, not even the
    # client's disconnect
    "blackhole": ([], "mute", 40077,
                  "Cannot send command to server ID=0 for 3000 msec. Could be server is overloaded.", False),
    # the server acknowledges, never replies
    "hold": ([], "hold", 40025, "Cannot receive all the packets for session 1 for 3000 msec.", True),
    # the second packet of every reply dropped: the copied result of the
    # whole table (one record holds 30,000 characters) never comes whole
    "second_packet": (["--rule", "s2c:10:1"], None, 40025,
                      "Cannot receive all the packets for session 1 for 6000 msec.", True),
    # the server's answers to the disconnect dropped: closing the database
    # reports the error (closing never raises) and closes all the same
    "disconnect": (["--blackhole", "s2c@t201"], None, 40024,
                   "Cannot disconnect server session 1 for 12 retries with 30 msec delay.", None),
}


def make_table(ztsql, path):
    statements = ["CREATE TABLE T (ID INTEGER, N INTEGER, S VARCHAR(20), M MEMO, PRIMARY KEY (ID))"]
    for i in range(1, 41):
        memo = "'%s'" % ("x" * 30000) if i == 20 else "'memo %d'" % i
        statements.append("INSERT INTO T VALUES (%d, %d, 's%d', %s)" % (i, i * 3, i, memo))
    subprocess.run([ztsql, path], input=";\n".join(statements), text=True, check=True, capture_output=True)


def main():
    build, case = sys.argv[1], sys.argv[2]
    relay_options, control, error, text, lost = CASES[case]
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        make_table(os.path.join(build, "devtools", "ztsql"), os.path.join(folder, "t.zt3"))
        server = subprocess.Popen([os.path.join(build, "tests", "zt_test_server"), "--port", "0", "--folder", folder],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = server.stdout.readline().split()[1]
        relay = subprocess.Popen([PYTHON, os.path.join(HERE, "udp_relay.py"), "--server-port", port] + relay_options,
                                 stdout=subprocess.PIPE, text=True)
        relay_port = relay.stdout.readline().split()[1]
        driver = subprocess.Popen([os.path.join(build, "tests", "zt_net_scenario"), "timeouts", "--server",
                                   "127.0.0.1:" + relay_port, "--local-port", str(free_udp_port()), "--database",
                                   "t.zt3", "--case", case], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        lines = []
        try:
            first = driver.stdout.readline().rstrip("\n")
            lines.append(first)
            if first == "ready":
                if control:
                    # The server takes its lines in order: once it answers
                    # the count, the control line is in force.
                    server.stdin.write(control + "\ncount\n")
                    server.stdin.flush()
                    server.stdout.readline()
                driver.stdin.write("go\n")
                driver.stdin.flush()
                while True:
                    line = driver.stdout.readline()
                    if not line:
                        break
                    lines.append(line.rstrip("\n"))
                    if line == "waiting\n":
                        if case == "blackhole":
                            server.stdin.write("unmute\ncount\n")
                            server.stdin.flush()
                            server.stdout.readline()
                        driver.stdin.write("reopen\n" if case == "blackhole" else "end\n")
                        driver.stdin.flush()
            rest, stderr = driver.communicate(timeout=120)
            lines += rest.splitlines()
        finally:
            if driver.poll() is None:
                driver.kill()
            relay.terminate()
            relay.wait()
            server.communicate("quit\n", timeout=30)
    def line_of(prefix):
        found = [line for line in lines if line.startswith(prefix)]
        return found[0][len(prefix):] if found else None

    raised = [line for line in lines if line.startswith("error %d " % error) and text in line]
    if case == "disconnect":
        if "done" not in lines or "event error event %d" % error not in lines:
            faults.append("closing did not report %d" % error)
    elif not raised:
        faults.append("the request did not raise %d %r" % (error, text))
    if server.returncode != 0:
        faults.append("the server ended with status %d" % server.returncode)
    if "threads 0 networks 0" not in stderr:
        faults.append("something was left: %r" % stderr)
    if case != "connect":
        if lines[0] != "ready":
            faults.append("the database and the query did not open: %r" % lines[0])
        if case != "disconnect" and "event error event %d" % error not in lines:
            faults.append("the database's error event did not come")
        events = [line for line in lines if line.startswith("event ") and not line.startswith("event error")]
        if events != (LOST if lost else []):
            faults.append("loss events %r" % events)
        if lost is False:
            if "database open, open query active" not in lines:
                faults.append("the database or its query closed without a loss heard")
            for later in ("later fetch: ", "later tables: ", "later query: "):
                if not (line_of(later) or "").startswith("error "):
                    faults.append("%s was not refused: %r" % (later.strip(": "), line_of(later)))
            if line_of("reopened: ") != "done":
                faults.append("opened again, the database did not work: %r" % line_of("reopened: "))
        elif "database closed, open query closed" not in lines:
            faults.append("the database or its query stayed open")
    for fault in faults:
        print(case + ": " + fault)
    print("\n".join("  " + line for line in lines))
    print("%s: %s" % (case, "ok" if not faults else "FAILED"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
