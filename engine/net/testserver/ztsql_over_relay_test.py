#!/usr/bin/python3
"""ztsql --server through the lossy relay prints what ztsql prints on a file.

    ztsql_over_relay_test.py BUILD [relay options]

The script: the schema texts zt_net_scenario schema prints (CREATE TABLE and
ALTER TABLE), 500 INSERTs in one transaction, an UPDATE, a DELETE, a
transaction rolled back, and SELECTs with LEFT JOIN, GROUP BY (columns named
with AS) and ORDER BY. ztsql runs it on a new local file and, with --server,
on a new database of zt_test_server --create through udp_relay.py with the
options given; standard output, standard error and the exit status must be
the same byte for byte. Afterwards ztsql -dump prints each table the same
from the server's file and from the local one, and the server's request log
shows each statement run once. Then a statement the server refuses ends the
run with status 1 and the engine's native error number in the message.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
sys.path.insert(0, HERE)
from scenario_over_relay_test import TABLES, dump_faults  # noqa: E402

FOLDERS, NOTES = 20, 480


def script(schema):
    statements = [line.rstrip(";") for line in schema.splitlines() if line.strip()]
    statements.append("START TRANSACTION")
    for k in range(1, FOLDERS + 1):
        statements.append("INSERT INTO Folders (Name, ParentId, FolderType, Expanded, CreationDate) VALUES "
                          "('folder %d O''Brien \u00e9\u20ac', %d, %d, %s, '%02d/%02d/2021 10:%02d:00')" %
                          (k, k // 4, k % 3, "TRUE" if k % 2 else "FALSE", 1 + k % 12, 1 + k % 28, k % 60))
    for k in range(1, NOTES + 1):
        memo = "NULL" if k % 9 == 0 else "'memo %d\nline two\ttab \\\\ end'" % k
        statements.append("INSERT INTO NoteProperties (FolderId, NoteId, Name, Notes, LastX, CreationDate) VALUES "
                          "(%d, %d, 'note %d \u00fc''s', %s, %d, '%02d/%02d/2022 %02d:%02d:00')" %
                          (k % FOLDERS, k, k, memo, (k * 7919) % 1000, 1 + k % 12, 1 + k % 28, k % 24, k % 60))
    statements += [
        "COMMIT",
        "UPDATE NoteProperties SET Author = 'upd\u00e4ted', LastY = NoteId + 1 WHERE FolderId = 3",
        "DELETE FROM NoteProperties WHERE NoteId > 450",
        "START TRANSACTION",
        "DELETE FROM Folders",
        "INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (1, 2, 3, 4)",
        "UPDATE NoteProperties SET Name = 'lost'",
        "ROLLBACK",
        "SELECT f.Name AS Folder, COUNT(n.NoteId) AS Notes, SUM(n.LastX) AS Xs FROM Folders f LEFT JOIN "
        "NoteProperties n ON n.FolderId = f.id GROUP BY f.Name ORDER BY f.Name",
        "SELECT n.NoteId, n.Name, n.Author, n.Notes, f.Name AS FolderName FROM NoteProperties n LEFT JOIN Folders f "
        "ON f.id = n.FolderId ORDER BY n.NoteId DESC",
        "SELECT FolderId, COUNT(*) AS N, MIN(NoteId) AS Lowest, MAX(CreationDate) AS Latest FROM NoteProperties "
        "GROUP BY FolderId ORDER BY FolderId",
        "SELECT COUNT(*) AS Links FROM Links",
    ]
    return statements


def over_relay(build, served, request_log, relay_options, database, text):
    return subprocess.run(
        [PYTHON, os.path.join(HERE, "run_over_relay.py"), "--build", build,
         "--server-args=--folder %s --create --request-log %s" % (served, request_log)] + relay_options +
        ["--", os.path.join(build, "devtools", "ztsql"), "--server", "127.0.0.1:{port}", "--local-port",
         "{localport}", "--fast", database],
        input=text.encode("utf-8"), capture_output=True, timeout=900)


def requests_of(log_file, code):
    with open(log_file, encoding="utf-8", errors="replace") as log:
        return [line for line in log if " request %d " % code in line or line.rstrip().endswith(" request %d" % code)]


def main():
    build = sys.argv[1]
    relay_options = sys.argv[2:]
    ztsql = os.path.join(build, "devtools", "ztsql")
    schema = subprocess.run([os.path.join(build, "tests", "zt_net_scenario"), "schema"], capture_output=True,
                            text=True, check=True).stdout
    statements = script(schema)
    text = ";\n".join(statements) + ";\n"
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        local_file = os.path.join(folder, "local.zt3")
        local = subprocess.run([ztsql, local_file], input=text.encode("utf-8"), capture_output=True, timeout=300)
        if local.returncode != 0:
            print("ztsql failed on the local file:", local.stderr.decode("utf-8", "replace"))
            return 1
        served = os.path.join(folder, "served")
        os.mkdir(served)
        request_log = os.path.join(folder, "requests.log")
        remote = over_relay(build, served, request_log, relay_options, "db.zt3", text)
        relay_summary = remote.stderr.decode("utf-8", "replace").splitlines()[-1:]
        remote_err = b"\n".join(remote.stderr.split(b"\n")[:-2]) + (b"\n" if remote.stderr.count(b"\n") > 1 else b"")
        sys.stderr.write("".join(line + "\n" for line in relay_summary))
        if remote.returncode != local.returncode:
            faults.append("exit status %d over the server, %d on the file" % (remote.returncode, local.returncode))
        if remote_err != local.stderr:
            faults.append("standard error differs: %r, not %r" % (remote_err[-500:], local.stderr[-500:]))
        if remote.stdout != local.stdout:
            got, want = remote.stdout.split(b"\n"), local.stdout.split(b"\n")
            for number in range(max(len(got), len(want))):
                a = got[number] if number < len(got) else None
                b = want[number] if number < len(want) else None
                if a != b:
                    faults.append("output line %d:\n  server %r\n  file   %r" % (number + 1, a, b))
                    break
        changes = local.stdout.count(b"changes: ")
        if changes != FOLDERS + NOTES + 5:
            faults.append("the file run printed %d change lines" % changes)
        if not faults:
            faults += dump_faults(ztsql, TABLES, os.path.join(served, "db.zt3"), local_file)
            ran = requests_of(request_log, 42)
            if len(ran) != len(statements):
                faults.append("the server ran %d statements, not %d" % (len(ran), len(statements)))
            inserts = [line for line in ran if "INSERT" in line]
            if inserts and len(inserts) != FOLDERS + NOTES + 1:
                faults.append("the server ran %d INSERTs, not %d" % (len(inserts), FOLDERS + NOTES + 1))

        # A statement the server refuses: status 1, the native number shown.
        refused = over_relay(build, served, request_log, [], "db.zt3", "SELECT * FROM NoSuchTable;\n")
        local_refused = subprocess.run([ztsql, "-c", "SELECT * FROM NoSuchTable", local_file], capture_output=True)
        native = local_refused.stderr.decode("utf-8", "replace").rsplit("Native error: ", 1)[-1].strip()
        if refused.returncode != 1 or refused.stdout != b"" or \
                ("Native error: " + native).encode() not in refused.stderr or not native.isdigit():
            faults.append("a refused statement gave status %d, %r (local: %r)" %
                          (refused.returncode, refused.stderr[:300], local_refused.stderr[:300]))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("ztsql --server equals ztsql on a file: %d statements, %d output bytes" %
          (len(statements), len(local.stdout)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
