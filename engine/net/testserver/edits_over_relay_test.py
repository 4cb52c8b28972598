#!/usr/bin/python3
"""Edits and appends through a networked table over a lossy link.

    edits_over_relay_test.py BUILD [relay options]

Writes the table of dump_over_relay_test.py into one file with ztsql and
copies it; zt_net_probe edit walks the table, makes 200 edits and 100
appends on one copy over a clean relay and on the other over the relay
with the options given. Afterwards ztsql prints the same for both files,
and the lossy server's request log holds each append once.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
sys.path.insert(0, HERE)
from dump_over_relay_test import RECORDS, statements  # noqa: E402

EDITS, APPENDS = 200, 100


def run_probe(build, served, request_log, relay_options):
    run = subprocess.run(
        [PYTHON, os.path.join(HERE, "run_over_relay.py"), "--build", build,
         "--server-args=--folder %s --request-log %s" % (served, request_log)] + relay_options +
        ["--", os.path.join(build, "tests", "zt_net_probe"), "edit", "--server", "127.0.0.1:{port}",
         "--local-port", "{localport}", "--database", "t.zt3", "--table", "T", "--edits", str(EDITS),
         "--appends", str(APPENDS), "--fast"],
        capture_output=True, text=True, timeout=900)
    sys.stderr.write(run.stderr)
    return run.returncode, run.stdout


def main():
    build = sys.argv[1]
    relay_options = sys.argv[2:]
    ztsql = os.path.join(build, "devtools", "ztsql")
    with tempfile.TemporaryDirectory() as folder:
        clean, lossy = os.path.join(folder, "clean"), os.path.join(folder, "lossy")
        os.mkdir(clean)
        made = subprocess.run([ztsql, os.path.join(clean, "t.zt3")], input="\n".join(statements()),
                              capture_output=True, text=True, timeout=300)
        if made.returncode != 0:
            print("ztsql could not write the table:", made.stderr)
            return 1
        shutil.copytree(clean, lossy)
        expected_line = "walked %d edits %d appends %d" % (RECORDS, EDITS, APPENDS)
        outputs = []
        for served, options in ((clean, []), (lossy, relay_options)):
            log = os.path.join(folder, os.path.basename(served) + ".log")
            status, out = run_probe(build, served, log, options)
            if status != 0 or expected_line not in out:
                print("the probe failed on the %s link: %s" % (os.path.basename(served), out[-2000:]))
                return 1
            with open(log) as requests:
                inserts = [line for line in requests if " request 33 " in line and " insert=1 " in line]
            if len(inserts) != APPENDS:
                print("the %s server ran %d appends, not %d" % (os.path.basename(served), len(inserts), APPENDS))
                return 1
            outputs.append(subprocess.run([ztsql, "-c", "SELECT * FROM T ORDER BY ID", os.path.join(served, "t.zt3")],
                                          capture_output=True, timeout=120).stdout)
        if outputs[0] != outputs[1]:
            print("the two files differ after the same edits")
            return 1
        if outputs[0].count(b"\n") != RECORDS + APPENDS + 1 or b"edited 200" not in outputs[0]:
            print("the edits are not in the table")
            return 1
    print("clean and lossy runs agree: %d records, %d edits, %d appends" % (RECORDS, EDITS, APPENDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
