#!/usr/bin/python3
"""A table read through a networked table component prints what ztsql prints.

    dump_over_relay_test.py BUILD [relay options]

Writes a table of integer, text, wide text, date-time, Boolean, memo, wide
memo and BLOB fields (2,000 records) into a file with ztsql, serves its
folder with zt_test_server and runs zt_net_probe dump on the table through
udp_relay.py; its output must equal, byte for byte, what
ztsql -c "SELECT * FROM T ORDER BY ID" prints on the same file.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
RECORDS = 2000


def statements():
    yield ("CREATE TABLE T (ID INTEGER, N INTEGER, S VARCHAR(20), W WIDESTRING(20), D DATETIME, B BOOLEAN, "
           "M MEMO, WM WIDEMEMO, BL BLOB, PRIMARY KEY (ID));")
    for i in range(1, RECORDS + 1):
        text = "NULL" if i % 11 == 0 else "'t%d\tx\\y'" % (i % 17)
        wide = "'w\u00e9\u20ac%d'" % (i % 13)
        when = "'%02d/%02d/2021 %02d:%02d:00'" % (1 + i % 12, 1 + i % 28, i % 24, i % 60)
        memo = "NULL" if i % 5 == 0 else "'memo %d line\nnext'" % i
        wide_memo = "'wide memo \u00fc%d'" % i
        blob = "NULL" if i % 4 else "'blob %d'" % i
        yield "INSERT INTO T VALUES (%d, %d, %s, %s, %s, %s, %s, %s, %s);" % (
            i, (i * 7919) % 1000 - 500, text, wide, when, "TRUE" if i % 3 == 0 else "FALSE", memo,
            wide_memo, blob)


def main():
    build = sys.argv[1]
    relay_options = sys.argv[2:]
    ztsql = os.path.join(build, "devtools", "ztsql")
    with tempfile.TemporaryDirectory() as folder:
        served = os.path.join(folder, "served")
        os.mkdir(served)
        database = os.path.join(served, "t.zt3")
        made = subprocess.run([ztsql, database], input="\n".join(statements()), capture_output=True, text=True,
                              timeout=300)
        if made.returncode != 0:
            print("ztsql could not write the table:", made.stderr)
            return 1
        expected = subprocess.run([ztsql, "-c", "SELECT * FROM T ORDER BY ID", database], capture_output=True,
                                  timeout=120).stdout
        run = subprocess.run(
            [PYTHON, os.path.join(HERE, "run_over_relay.py"), "--build", build,
             "--server-args=--folder %s" % served] + relay_options +
            ["--", os.path.join(build, "tests", "zt_net_probe"), "dump", "--server", "127.0.0.1:{port}",
             "--local-port", "{localport}", "--database", "t.zt3", "--table", "T", "--fast"],
            capture_output=True, timeout=600)
        sys.stderr.write(run.stderr.decode("utf-8", "replace"))
        if run.returncode != 0:
            print("the probe failed:", run.stdout.decode("utf-8", "replace")[-2000:])
            return 1
        if expected.count(b"\n") != RECORDS + 1:
            print("ztsql printed %d lines" % expected.count(b"\n"))
            return 1
        if run.stdout != expected:
            got = run.stdout.split(b"\n")
            want = expected.split(b"\n")
            for number, (a, b) in enumerate(zip(got, want)):
                if a != b:
                    print("line %d differs:\n  dump  %r\n  ztsql %r" % (number + 1, a, b))
                    break
            print("dump printed %d lines, ztsql %d" % (len(got), len(want)))
            return 1
    print("dump equals ztsql: %d records" % RECORDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
