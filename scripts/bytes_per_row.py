#!/usr/bin/env python3
"""Bytes per row of the main database beside SQLite's for the same rows.

For each of the tasks, contacts, notes, mail and appointments tables this
makes a fresh copy of the installation template, adds ROWS short rows in one
transaction through ztsql, and prints the file's growth per row beside that
of an SQLite file holding a table of the same columns, the same indexes and
the same rows. It also prints the table's fixed record width (the bytes the
file format gives every row whatever it holds), that width with the row's
entries in the leaves of the table's indexes ("+keys": the format stores each
key column at its declared width), and how the grown pages divide into record pages, text and BLOB item pages, index pages and the rest.

    scripts/bytes_per_row.py [--build BUILD] [--rows N] [--keep DIR] [TABLE...]

BUILD is the build folder (default: build beside this script's folder); it
needs devtools/ztsql and devtools/make_template.
"""
import argparse
import collections
import os
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Short rows as a user makes them: the columns a new item's window fills.
# Each maker returns {column: SQL literal} for row i.
DATE = "'01/%02d/2026 %02d:%02d:00'"


def date(i, hour=9):
    return DATE % (1 + i % 28, hour, i % 60)


def task(i):
    return {"FolderId": "1", "Subject": "'Call the supplier about order %d'" % i, "StartDate": date(i),
            "DueDate": date(i + 3, 17), "Status": "'Not started'", "Priority": "'Normal'",
            "PercentComplete": "0", "Done": "False", "CreatedOn": date(i, 8)}


def contact(i):
    return {"Folder": "2", "FileAs": "'Miller, Anna %d'" % i, "FullName": "'Anna Miller %d'" % i,
            "FirstName": "'Anna'", "LastName": "'Miller %d'" % i, "CompanyName": "'Miller and Sons'",
            "PrimaryTelephoneNumber": "'+1 555 0100 %04d'" % (i % 10000),
            "PrimaryEmailAddress": "'anna.miller%d@example.com'" % i,
            "BusinessAddressCity": "'Springfield'", "CreationTime": date(i)}


def note(i):
    return {"ParentId": "3", "FolderType": "202", "Name": "'Meeting notes %d'" % i, "Level": "2",
            "Notes": "'Agreed to send the figures by Friday; next meeting on the %dth.'" % (1 + i % 28),
            "CreationDate": date(i), "ModifiedDate": date(i, 10)}


def mail(i):
    return {"FolderId": "4", "MsgId": "'<%d.4711@mail.example.com>'" % i, "SentFrom": "'Anna Miller'",
            "SentTo": "'Bob Stone'", "RawSentFrom": "'anna.miller@example.com'",
            "RawSentTo": "'bob.stone@example.com'", "Subject": "'Figures for week %d'" % (i % 52),
            "EmailSentDate": date(i), "EmailRecdDate": date(i, 10), "EmailSize": "%d" % (2000 + i % 5000),
            "HasRead": "True", "HasBody": "True", "Status": "0"}


def appointment(i):
    return {"FolderId": "5", "Subject": "'Dentist %d'" % i, "Location": "'Main street 12'", "StartDate": date(i),
            "EndDate": date(i, 10), "StartTime": "'09:00'", "EndTime": "'10:00'", "AllDay": "False",
            "Reminder": "True", "ShowTimeAs": "'Busy'"}


TABLES = collections.OrderedDict([
    ("tasks", ("TaskEvents", task)),
    ("contacts", ("Contacts", contact)),
    ("notes", ("Folders", note)),
    ("mail", ("EmailList", mail)),
    ("appointments", ("DayViewEvents", appointment)),
])

# ztsql takes at most 16 MiB of SQL text in one run; batches stay well below.
ZTSQL_TEXT_LIMIT = 12 * 1024 * 1024

# Bytes of each column type in the fixed part of a record (the 6-byte
# reference for text and BLOB items stored outside it).
FIXED = {"SIGNEDINT32": 4, "UNSIGNEDINT32": 4, "AUTOINC": 4, "LOGICAL": 2, "FLOAT": 8, "DATETIME": 8,
         "DATE": 4, "TIME": 4, "CURRENCY": 8, "SIGNEDINT64": 8}


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, **kwargs)
    if done.returncode != 0:
        sys.exit("%s failed: %s" % (os.path.basename(args[0]), done.stderr.decode(errors="replace").strip()))
    return done


def describe(make_template, file, table):
    """(columns [(name, type, size)], indexes [(name, [columns], unique)]) of a table."""
    text = run([make_template, "--describe", file]).stdout.decode()
    columns, indexes = [], []
    for line in text.splitlines():
        m = re.match(r"COLUMN %s (\S+) (\S+)(?: \((\d+)\))?" % re.escape(table), line)
        if m:
            columns.append((m.group(1), m.group(2), int(m.group(3) or 0)))
        m = re.match(r"INDEX %s (\S+) (.*?)\((.*?)\)" % re.escape(table), line)
        if m:
            cols = [c.strip().split()[0] for c in m.group(3).split(",")]
            indexes.append((m.group(1), cols, "UNIQUE" in m.group(2) or "PRIMARY" in m.group(2)))
    return columns, indexes


def column_width(kind, size):
    if kind == "WIDECHAR":
        return 2 * size + 2
    if kind == "CHAR":
        return size + 1
    return FIXED.get(kind, 6)  # text and BLOB items: a reference in the record


def record_width(columns):
    return (len(columns) + 7) // 8 + sum(column_width(kind, size) for _, kind, size in columns)


# A leaf entry of an index: each key column at its full width behind a null
# flag byte, then the record's place (page and item).
LEAF_ENTRY_TAIL = 6


def index_width(columns, indexes):
    """The bytes the format gives every row in the leaves of the table's indexes."""
    kinds = {name.upper(): (kind, size) for name, kind, size in columns}
    return sum(sum(column_width(*kinds[c.upper()]) + 1 for c in cols) + LEAF_ENTRY_TAIL for _, cols, _ in indexes)


def page_kinds(file):
    """Counts of pages by what they hold."""
    with open(file, "rb") as f:
        data = f.read()
    page_size = struct.unpack_from("<H", data, 14)[0]
    first = struct.unpack_from("<H", data, 4)[0] + 2 + struct.unpack_from("<H", data, struct.unpack_from("<H", data, 4)[0])[0]
    names = {12: "records", 10: "text/BLOB items", 11: "large items", 13: "page maps"}
    counts = collections.Counter()
    for offset in range(first, len(data) - page_size + 1, page_size):
        if data[offset:offset + 4] == b"ACSP":
            counts[names.get(struct.unpack_from("<h", data, offset + 8)[0], "other")] += 1
        else:
            counts["index and map"] += 1
    return counts, page_size


def sqlite_type(kind):
    if kind in ("SIGNEDINT32", "UNSIGNEDINT32", "AUTOINC", "LOGICAL", "SIGNEDINT64"):
        return "INTEGER"
    if kind in ("FLOAT", "CURRENCY"):
        return "REAL"
    if kind in ("BLOB", "GRAPHIC"):
        return "BLOB"
    return "TEXT"


def sqlite_literal(value):
    if value in ("True", "False"):
        return "1" if value == "True" else "0"
    m = re.match(r"'(\d\d)/(\d\d)/(\d{4}) (\d\d:\d\d:\d\d)'$", value)
    if m:
        return "'%s-%s-%s %s'" % (m.group(3), m.group(1), m.group(2), m.group(4))
    return value


def measure(build, work, key, rows):
    table, maker = TABLES[key]
    ztsql = os.path.join(build, "devtools", "ztsql")
    make_template = os.path.join(build, "devtools", "make_template")
    template = os.path.join(work, "template.zt3")
    if not os.path.exists(template):
        run([make_template, template])
    columns, indexes = describe(make_template, template, table)
    ours = os.path.join(work, key + ".zt3")
    with open(template, "rb") as src, open(ours, "wb") as dst:
        dst.write(src.read())
    before = os.path.getsize(ours)
    kinds_before, _ = page_kinds(ours)
    # One transaction per run of ztsql, each run's text within its limit.
    row_values = []
    batch, batch_bytes = [], 0

    def post():
        run([ztsql, ours], input="\n".join(["START TRANSACTION;"] + batch + ["COMMIT;"]).encode())

    for i in range(rows):
        values = maker(i)
        row_values.append(values)
        batch.append("INSERT INTO %s (%s) VALUES (%s);" % (table, ", ".join(values), ", ".join(values.values())))
        batch_bytes += len(batch[-1]) + 1
        if batch_bytes > ZTSQL_TEXT_LIMIT:
            post()
            batch, batch_bytes = [], 0
    if batch:
        post()
    after = os.path.getsize(ours)
    kinds_after, page_size = page_kinds(ours)
    grown = {k: kinds_after[k] - kinds_before.get(k, 0) for k in kinds_after if kinds_after[k] != kinds_before.get(k, 0)}

    theirs = os.path.join(work, key + ".sqlite")
    if os.path.exists(theirs):
        os.remove(theirs)
    db = sqlite3.connect(theirs)
    db.execute("CREATE TABLE \"%s\" (%s)" % (table, ", ".join(
        "\"%s\" %s%s" % (name, sqlite_type(kind), " PRIMARY KEY" if kind == "AUTOINC" else "")
        for name, kind, _ in columns)))
    for name, cols, unique in indexes:
        if cols == [c[0] for c in columns if c[1] == "AUTOINC"]:
            continue  # the rowid is the autoinc column's index
        db.execute("CREATE %sINDEX \"%s_%s\" ON \"%s\" (%s)" % (
            "UNIQUE " if unique else "", table, name.strip("@"), table, ", ".join('"%s"' % c for c in cols)))
    db.commit()
    sqlite_before = os.path.getsize(theirs)
    with db:
        for values in row_values:
            db.execute("INSERT INTO \"%s\" (%s) VALUES (%s)" % (
                table, ", ".join('"%s"' % c for c in values), ", ".join(sqlite_literal(v) for v in values.values())))
    db.close()
    sqlite_after = os.path.getsize(theirs)
    return {"table": table, "ours": (after - before) / rows, "sqlite": (sqlite_after - sqlite_before) / rows,
            "width": record_width(columns), "index_width": index_width(columns, indexes), "indexes": len(indexes), "pages": grown, "page_size": page_size}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--rows", type=int, default=20000)
    parser.add_argument("--keep", help="folder for the files (kept); a temporary one otherwise")
    parser.add_argument("tables", nargs="*", choices=[[]] + list(TABLES), default=[])
    options = parser.parse_args()
    keys = options.tables or list(TABLES)
    with tempfile.TemporaryDirectory() as temporary:
        work = options.keep or temporary
        os.makedirs(work, exist_ok=True)
        print("%-13s %-14s %9s %9s %7s %9s %9s %9s %9s  %s" % (
            "items", "table", "bytes/row", "SQLite", "ratio", "fixed", "/fixed", "+keys", "/+keys", "grown pages"))
        for key in keys:
            r = measure(options.build, work, key, options.rows)
            pages = ", ".join("%s %d" % (k, v) for k, v in sorted(r["pages"].items(), key=lambda kv: -kv[1]))
            fixed = r["width"] + r["index_width"]
            print("%-13s %-14s %9.0f %9.0f %6.1fx %9d %8.2fx %9d %8.2fx  %s" % (
                key, r["table"], r["ours"], r["sqlite"], r["ours"] / r["sqlite"], r["width"],
                r["ours"] / r["width"], fixed, r["ours"] / fixed, pages))
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
