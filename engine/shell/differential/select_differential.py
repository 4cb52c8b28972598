#!/usr/bin/python3
"""Runs the same SELECT statements on the engine (through ztsql) and on
Python's sqlite3 over the same generated rows, and compares the results.

Usage: select_differential.py ZTSQL

Text columns in SQLite use the ICU root collation (python3-icu), so text
order agrees with the engine's; LIKE runs with case_sensitive_like. Rows are
compared in order where ORDER BY fixes it (by the sort keys) and as
multisets otherwise; floats to a relative 1e-9.

The generated data keeps off the engine's known deviations: texts are never
empty and always shorter than the column; conditions on nullable columns
never sit under NOT or use <>, IN and BETWEEN compare integers only, and
texts are joined with || (the engine's + joins texts too, SQLite's adds
numbers). The deviations are the rows of DEVIATIONS, each checked on both
engines. NULLs sort first ascending and last descending on both.
"""
import math
import os
import random
import re
import sqlite3
import subprocess
import sys
import tempfile

import icu

ZTSQL = sys.argv[1]
NULL = "\\N"
WORDS = ["apple", "Apple", "banana", "Banana", "cherry", "date", "Date", "elder", "fig", "Grape", "grape",
         "kiwi", "lemon", "Mango", "olive", "peach", "Pear", "plum", "quince", "zest"]


def generate(rng):
    rows = []
    for i in range(300):
        n = None if rng.random() < 0.15 else rng.randint(-50, 50)
        f = None if rng.random() < 0.15 else round(rng.uniform(-1000, 1000), 3)
        w = rng.choice(WORDS)
        v = None if rng.random() < 0.2 else rng.choice(WORDS) + str(rng.randint(0, 99))
        rows.append((i + 1, n, f, w, v))
    return rows


# Lookup tables for the joins: la (indexed id 0..30 and a NULL id), lb (no
# index; ids -20..20, some twice, some NULL), lc (indexed id, every third
# row of t), ld (small, no index). The keys of t (n, id) hold NULLs and
# values no lookup row has.
LOOKUPS = [
    ("la", "id INTEGER, name VARCHAR(20)", "id"),
    ("lb", "id INTEGER, name VARCHAR(20), k INTEGER", None),
    ("lc", "id INTEGER, label VARCHAR(20)", "id"),
    ("ld", "id INTEGER, tag VARCHAR(20)", None),
    ("le", "name VARCHAR(8), n INTEGER", "name"),
    ("lf", "name VARCHAR(8), n INTEGER", None),
]


def generate_lookups(rng):
    la = [(i, rng.choice(WORDS) + str(i)) for i in range(31)] + [(None, "nobody")]
    lb = []
    for i in range(-20, 21):
        for _ in range(rng.choice([1, 1, 2])):
            lb.append((i, rng.choice(WORDS) + str(rng.randint(0, 9)), rng.randint(0, 12)))
    lb += [(None, "nullkey", 3), (None, "nullkey", None)]
    lc = [(i, rng.choice(WORDS)) for i in range(1, 301, 3)]
    ld = [(i, rng.choice(WORDS) + "!") for i in range(0, 10)]
    # Text keys in columns shorter than t's: words (some twice, some
    # missing), words with a number as t.v has them, and NULL.
    le, lf = [], []
    for table in (le, lf):
        for word in WORDS:
            for _ in range(rng.choice([0, 1, 1, 2])):
                table.append((word, rng.randint(0, 99)))
        for _ in range(15):
            table.append((rng.choice(WORDS) + str(rng.randint(0, 99)), rng.randint(0, 99)))
        table.append((None, 7))
    return {"la": la, "lb": lb, "lc": lc, "ld": ld, "le": le, "lf": lf}


def literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return repr(value)


def run_engine(db, sql):
    out = subprocess.run([ZTSQL, "-nullvalue", NULL, "-c", sql, db], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise RuntimeError(out.stderr.strip() or out.stdout.strip())
    lines = out.stdout.split("\n")
    rows = []
    for line in lines[1:]:
        if line == "":
            continue
        rows.append(tuple(None if cell == NULL else cell for cell in line.split("\t")))
    return rows


def same_value(engine, expected):
    if expected is None or engine is None:
        return engine is None and expected is None
    if isinstance(expected, float):
        got = float(engine)
        return math.isclose(got, expected, rel_tol=1e-9, abs_tol=1e-12)
    return engine == str(expected)


def same_row(engine, expected):
    return len(engine) == len(expected) and all(same_value(a, b) for a, b in zip(engine, expected))


def key(row):
    return tuple("" if v is None else str(v) for v in row)


def compare(name, engine_rows, sqlite_rows, ordered):
    if len(engine_rows) != len(sqlite_rows):
        return "%s: %d rows from the engine, %d from SQLite" % (name, len(engine_rows), len(sqlite_rows))
    if ordered:
        pairs = zip(engine_rows, sqlite_rows)
    else:
        pairs = zip(sorted(engine_rows, key=key), sorted(sqlite_rows, key=key))
    for got, expected in pairs:
        if not same_row(got, expected):
            return "%s: engine %r, SQLite %r" % (name, got, expected)
    return None


# (SQL, ordered by the query: the number of leading columns that are the
# sort keys, 0 for none). ORDER BY w or n runs through an index; any other
# order sorts a copy. The TOP rows are in TOPS.
QUERIES = [
    ("SELECT * FROM t", False),
    ("SELECT id, n FROM t WHERE n > 10 AND n < 30", False),
    ("SELECT id FROM t WHERE n < -40 OR n > 45", False),
    ("SELECT id, w FROM t WHERE NOT (id > 100)", False),
    ("SELECT id FROM t WHERE n IN (1, 2, 3, 4, 5)", False),
    ("SELECT id FROM t WHERE n BETWEEN -5 AND 5", False),
    ("SELECT id FROM t WHERE n NOT BETWEEN -45 AND 45", False),
    ("SELECT id, w FROM t WHERE w LIKE 'a%'", False),
    ("SELECT id, w FROM t WHERE w LIKE '%an%'", False),
    ("SELECT id, v FROM t WHERE v LIKE 'P%1'", False),
    ("SELECT id FROM t WHERE v IS NULL", False),
    ("SELECT id, v FROM t WHERE v IS NOT NULL AND n IS NULL", False),
    ("SELECT id, f FROM t WHERE f > 100.5", False),
    ("SELECT id, w FROM t WHERE w = 'Apple'", False),
    ("SELECT id, w FROM t WHERE w >= 'grape' AND w < 'olive'", False),
    ("SELECT w, id FROM t ORDER BY w", 1),
    ("SELECT w, id FROM t WHERE n > 0 ORDER BY w", 1),
    ("SELECT n, id FROM t ORDER BY n", 1),
    ("SELECT n, id FROM t ORDER BY n DESC", 1),
    ("SELECT v, id FROM t ORDER BY v", 1),
    ("SELECT v, id FROM t ORDER BY v DESC", 1),
    ("SELECT w, n, id FROM t ORDER BY w, n DESC", 2),
    ("SELECT n, f, w FROM t WHERE w LIKE '%e%' ORDER BY n DESC, f", 2),
    ("SELECT f, id FROM t WHERE n IS NOT NULL ORDER BY f DESC", 1),
    ("SELECT id, n * 2, f + 1.5, w || v FROM t WHERE id < 40", 0),
    ("SELECT DISTINCT w FROM t", 0),
    ("SELECT DISTINCT n FROM t", 0),
    ("SELECT DISTINCT v FROM t WHERE n > 0", 0),
    ("SELECT DISTINCT w, n FROM t WHERE n BETWEEN -10 AND 10", 0),
    ("SELECT DISTINCT w FROM t ORDER BY w", 1),
    ("SELECT DISTINCT n FROM t ORDER BY n DESC", 1),
    # WHERE naming a select-list alias of a computed column.
    ("SELECT id, n * 2 AS d FROM t WHERE d > 40 AND id < 200", 0),
    ("SELECT id, f + 1.5 AS g FROM t WHERE g < 0 OR n = 3", 0),
    ("SELECT id, n - 1 AS d FROM t WHERE d IS NULL", 0),
    ("SELECT id, w || v AS wv FROM t WHERE wv LIKE 'a%' AND n > 0", 0),
    ("SELECT n + id AS s, id FROM t WHERE s BETWEEN 10 AND 60 ORDER BY s, id", 2),
    ("SELECT DISTINCT n * n AS q FROM t WHERE q < 100", 0),
    # Columns left out of the result but read by WHERE, ORDER BY, DISTINCT,
    # expressions and aliases.
    ("SELECT id FROM t WHERE v LIKE 'a%'", 0),
    ("SELECT id, f FROM t WHERE w = 'plum' AND v IS NOT NULL", 0),
    ("SELECT id FROM t WHERE id = 77", 0),
    ("SELECT v FROM t WHERE id = 123", 0),
    ("SELECT x.id AS k, x.n FROM t x WHERE x.w < 'd'", 0),
    ("SELECT DISTINCT w FROM t WHERE v LIKE '%1'", 0),
    ("SELECT id, v || '!' FROM t WHERE n > 40", 0),
    ("SELECT id, v FROM t WHERE w IN (SELECT name FROM le)", 0),
    ("SELECT w FROM t WHERE n > 45 ORDER BY w", 1),
]

# Joins: (SQL, ordered keys as in QUERIES). Chains of LEFT JOINs shaped like
# the program's section lists, inner joins by ON, USING and a comma list,
# CROSS joins, RIGHT and FULL joins; probed keys with (la, lc) and without (lb, ld) an index.
JOINS = [
    ("SELECT t.id, t.w, la.name FROM t LEFT JOIN la ON (t.n=la.id)", 0),
    ("SELECT t.*, la.name, lb.name FROM t LEFT JOIN la ON (t.n=la.id) LEFT JOIN lb ON (t.n=lb.id)", 0),
    ("SELECT t.*, la.name, lb.name, lc.label FROM t LEFT JOIN la ON (t.n=la.id) LEFT JOIN lb ON (t.n=lb.id) "
     "LEFT JOIN lc ON (t.id=lc.id)", 0),
    ("SELECT t.id, la.name, lb.name, lc.label, ld.tag FROM t LEFT JOIN la ON (t.n=la.id) LEFT JOIN lb ON "
     "(t.n=lb.id) LEFT JOIN lc ON (t.id=lc.id) LEFT JOIN ld ON (lb.k=ld.id)", 0),
    ("SELECT t.id, la.name, lb.name FROM t LEFT JOIN la ON (t.n=la.id) LEFT JOIN lb ON (t.n=lb.id) "
     "WHERE t.f > 0 AND la.name LIKE '%a%'", 0),
    ("SELECT t.id, lb.name FROM t LEFT JOIN lb ON (t.n=lb.id) WHERE lb.name IS NULL", 0),
    ("SELECT t.id, lb.name FROM t LEFT JOIN lb ON (t.n=lb.id AND lb.k > 5)", 0),
    ("SELECT t.id, la.name FROM t INNER JOIN la ON t.n = la.id", 0),
    ("SELECT t.id, la.name FROM t JOIN la ON la.id = t.n WHERE t.w < 'd' AND la.id > 3", 0),
    ("SELECT t.id, lc.label FROM t JOIN lc USING (id)", 0),
    # Text keys of t's VARCHAR(20) columns probing VARCHAR(8) ones, through an
    # index (le) and through a filter (lf), and the other way round.
    ("SELECT t.id, le.n FROM t LEFT JOIN le ON t.w = le.name", 0),
    ("SELECT t.id, lf.n FROM t LEFT JOIN lf ON t.w = lf.name", 0),
    ("SELECT t.id, le.n, lf.n FROM t LEFT JOIN le ON (t.v = le.name) LEFT JOIN lf ON (t.v = lf.name)", 0),
    ("SELECT t.id, lf.n FROM t JOIN lf ON (t.w = lf.name AND lf.n > 30)", 0),
    ("SELECT le.name, t.id FROM le LEFT JOIN t ON le.name = t.w WHERE le.n < 50", 0),
    ("SELECT t.id, lb.name FROM t, lb WHERE t.n = lb.id AND t.f > 0", 0),
    ("SELECT la.id, lb.k FROM la, lb WHERE la.id = lb.k", 0),
    ("SELECT la.name, lb.name FROM la JOIN lb ON la.id = lb.k WHERE lb.name > 'c'", 0),
    ("SELECT la.id, lb.name, ld.tag FROM la JOIN lb ON (la.id = lb.k AND la.name < lb.name) LEFT JOIN ld ON "
     "(la.id = ld.id)", 0),
    ("SELECT la.id, ld.tag FROM la CROSS JOIN ld", 0),
    ("SELECT la.id, ld.tag FROM la, ld WHERE ld.id < 3", 0),
    ("SELECT la.name, t.id FROM t LEFT JOIN la ON t.n = la.id ORDER BY la.name DESC, t.id", 2),
    ("SELECT t.id, la.id, la.name FROM t RIGHT JOIN la ON t.n = la.id", 0),
    ("SELECT t.id, lb.name, lc.label FROM t RIGHT JOIN lb ON (t.n = lb.id AND t.f > 0) LEFT JOIN lc ON "
     "(t.id = lc.id) WHERE lb.k < 8", 0),
    ("SELECT t.id, lb.id, lb.name FROM t FULL JOIN lb ON t.n = lb.id", 0),
    ("SELECT t.id, ld.tag FROM t FULL OUTER JOIN ld ON (t.n = ld.id AND t.w < 'k') WHERE t.id IS NULL OR t.id < 50",
     0),
    ("SELECT DISTINCT la.name FROM t JOIN la ON t.n = la.id", 0),
    ("SELECT t.id, la.name, ld.tag FROM t LEFT JOIN la ON t.n = la.id RIGHT JOIN ld ON la.id = ld.id", 0),
    ("SELECT t.id, lb.name, ld.tag FROM t JOIN lb ON t.n = lb.id FULL JOIN ld ON (lb.k = ld.id AND t.f > 0) "
     "WHERE t.id IS NULL OR t.id < 60", 0),
    ("SELECT la.id, lb.name, lc.label FROM la RIGHT JOIN lb ON la.id = lb.k FULL JOIN lc ON lb.id = lc.id", 0),
    # RIGHT and FULL joins after the first join and before further joins.
    ("SELECT t.id, la.name, lb.name FROM t RIGHT JOIN la ON t.n = la.id RIGHT JOIN lb ON la.id = lb.k", 0),
    ("SELECT t.id, la.id, lc.label, ld.tag FROM t LEFT JOIN la ON t.n = la.id RIGHT JOIN lc ON t.id = lc.id "
     "LEFT JOIN ld ON (lc.id = ld.id AND ld.tag > 'c')", 0),
    ("SELECT t.id, la.name, lb.name, ld.tag FROM t JOIN la ON t.n = la.id RIGHT JOIN lb ON la.id = lb.k "
     "JOIN ld ON lb.k = ld.id WHERE lb.name > 'c'", 0),
    ("SELECT t.id, la.name, ld.tag FROM t LEFT JOIN la ON t.n = la.id RIGHT JOIN ld ON la.id = ld.id "
     "WHERE ld.tag > 'd'", 0),
    ("SELECT la.id, lb.name, lc.label, ld.tag FROM la FULL JOIN lb ON la.id = lb.k FULL JOIN ld ON lb.k = ld.id "
     "FULL JOIN lc ON (ld.id = lc.id AND lc.label > 'c')", 0),
    ("SELECT la.id, lb.id, lc.id FROM la FULL JOIN lb ON la.id = lb.k FULL JOIN lc ON lb.id = lc.id "
     "WHERE la.id IS NULL OR lc.id > 10", 0),
    ("SELECT t.id, lb.name, la.name FROM t FULL JOIN lb ON (t.n = lb.id AND t.f > 0) RIGHT JOIN la ON "
     "lb.k = la.id WHERE t.w < 'e' OR t.id IS NULL", 0),
    ("SELECT t.id, la.name, lc.label FROM t JOIN (la JOIN lc ON la.id = lc.id) ON t.n = la.id", 0),
    ("SELECT t.id, lb.name, ld.tag FROM t JOIN (lb JOIN ld ON lb.k = ld.id) ON (t.n = lb.id AND t.id > ld.id * 20)",
     0),
    # Nested groups: LEFT joined groups of inner joins, inner joined groups with LEFT joins.
    ("SELECT t.id, la.name, lc.label FROM t LEFT JOIN (la JOIN lc ON la.id = lc.id) ON t.n = la.id", 0),
    ("SELECT t.id, lb.name, ld.tag FROM t LEFT JOIN (lb JOIN ld ON lb.k = ld.id) ON (t.n = lb.id AND ld.tag > 'd') "
     "WHERE t.id < 100", 0),
    ("SELECT t.id, la.name, lb.name, ld.tag, lc.label FROM t LEFT JOIN (la JOIN lb ON la.id = lb.k JOIN ld ON "
     "lb.k = ld.id) ON t.n = la.id LEFT JOIN lc ON t.id = lc.id", 0),
    ("SELECT t.id, la.name, lc.label FROM t JOIN (la LEFT JOIN lc ON (la.id = lc.id AND lc.label > 'c')) ON "
     "(t.n = la.id AND (lc.label IS NULL OR t.id > 150))", 0),
    ("SELECT la.id, lb.name, ld.tag FROM la JOIN (lb LEFT JOIN ld ON lb.k = ld.id) ON la.id = lb.k "
     "WHERE ld.tag IS NULL OR la.id < 5", 0),
    # Nested groups read as an input of their own: RIGHT and FULL joined groups, LEFT joins inside a LEFT joined
    # group, USING and NATURAL inside and around a group, groups within groups.
    ("SELECT t.id, la.name, lc.label FROM t RIGHT JOIN (la JOIN lc ON la.id = lc.id) ON t.n = la.id", 0),
    ("SELECT t.id, lb.name, ld.tag FROM t FULL JOIN (lb JOIN ld ON lb.k = ld.id) ON (t.n = lb.id AND t.id < 100)",
     0),
    ("SELECT t.id, la.name, lc.label, ld.tag FROM t FULL JOIN (la JOIN lc ON la.id = lc.id) ON t.n = la.id "
     "LEFT JOIN ld ON la.id = ld.id", 0),
    ("SELECT t.id, la.name, lc.label FROM t LEFT JOIN (la LEFT JOIN lc ON (la.id = lc.id AND lc.label > 'c')) "
     "ON t.n = la.id", 0),
    ("SELECT t.id, la.name, lb.name FROM t LEFT JOIN (la RIGHT JOIN lb ON la.id = lb.k) ON t.n = lb.id "
     "WHERE t.id < 80", 0),
    ("SELECT t.id, la.name, lc.label, ld.tag FROM t JOIN (la LEFT JOIN lc ON (la.id = lc.id AND lc.label > 'c')) "
     "ON t.n = la.id "
     "RIGHT JOIN ld ON la.id = ld.id", 0),
    ("SELECT t.id, la.name, lc.label FROM t JOIN (la JOIN lc USING (id)) ON t.n = la.id", 0),
    ("SELECT t.id, la.name, lc.label FROM t LEFT JOIN (la NATURAL JOIN lc) ON t.n = la.id", 0),
    ("SELECT t.n, lc.label, ld.tag FROM t JOIN (lc LEFT JOIN ld ON (lc.id = ld.id AND ld.tag > 'c')) "
     "USING (id)", 0),
    # Nested groups found by an integer equality with the outer row (NULL and
    # dangling keys on both sides, repeated keys, a FULL joined group).
    ("SELECT t.id, la.name, lb.name FROM t FULL JOIN (la JOIN lb ON la.id = lb.k) ON t.n = la.id "
     "WHERE t.id IS NULL OR t.id < 60", 0),
    ("SELECT t.id, la.name, lb.name FROM t LEFT JOIN (la RIGHT JOIN lb ON la.id = lb.k) ON (lb.id = t.n AND "
     "t.id > lb.k)", 0),
    # WHERE naming a computed column of the select list over a join.
    ("SELECT t.id * 2 AS dbl, la.name FROM t LEFT JOIN la ON (t.n=la.id) WHERE dbl > 150", 0),
    ("SELECT t.n + la.id AS s, t.id FROM t, la WHERE t.n = la.id AND s > 20 AND t.id < 150", 0),
    ("SELECT t.id - lb.k AS x, lb.name FROM t JOIN lb ON t.n = lb.id WHERE x < 40 AND lb.k > 2", 0),
    ("SELECT t.id, la.name, lb.name, ld.tag FROM t LEFT JOIN (la JOIN (lb JOIN ld ON lb.k = ld.id) ON "
     "la.id = lb.k) ON t.n = la.id", 0),
    ("SELECT t.id, la.name, lb.name, ld.tag FROM t RIGHT JOIN (la LEFT JOIN (lb FULL JOIN ld ON lb.k = ld.id) ON "
     "la.id = lb.k) ON t.n = la.id WHERE ld.tag IS NULL OR t.id IS NULL OR t.id > 100", 0),
]

# Grouping and aggregates: (SQL, ordered keys as in QUERIES). Aggregates
# carry aliases (the engine names an unnamed expression column itself).
GROUPS = [
    ("SELECT w, COUNT(*) AS c FROM t GROUP BY w", 0),
    ("SELECT n, COUNT(*) AS c, COUNT(v) AS cv, SUM(f) AS s, AVG(f) AS a, MIN(v) AS lo, MAX(v) AS hi FROM t "
     "GROUP BY n", 0),
    ("SELECT w, n, COUNT(*) AS c, SUM(id) AS s FROM t GROUP BY w, n", 0),
    ("SELECT w, AVG(n) AS a, MIN(n) AS lo, MAX(n) AS hi FROM t WHERE id > 50 GROUP BY w", 0),
    ("SELECT w, COUNT(*) AS c FROM t GROUP BY w HAVING COUNT(*) > 15", 0),
    ("SELECT n, SUM(id) AS s FROM t GROUP BY n HAVING SUM(id) > 1000 AND n > 0", 0),
    ("SELECT w, COUNT(n) AS c FROM t GROUP BY w HAVING MAX(f) > 900 OR MIN(f) < -990", 0),
    ("SELECT COUNT(*) AS c, COUNT(n) AS cn, SUM(n) AS s, AVG(n) AS a, MIN(f) AS lo, MAX(w) AS hi FROM t", 0),
    ("SELECT COUNT(*) AS c FROM t WHERE n > 20", 0),
    ("SELECT COUNT(*) AS c, SUM(n) AS s, AVG(f) AS a, MIN(v) AS lo, MAX(id) AS hi FROM t WHERE id < 0", 0),
    ("SELECT COUNT(n) AS c, SUM(n) AS s, AVG(n) AS a, MIN(n) AS lo FROM t WHERE n IS NULL", 0),
    ("SELECT w, COUNT(*) AS c FROM t WHERE id < 0 GROUP BY w", 0),
    ("SELECT COUNT(DISTINCT w) AS c, COUNT(DISTINCT n) AS cn, SUM(DISTINCT n) AS s FROM t", 0),
    ("SELECT w, COUNT(DISTINCT n) AS c, SUM(DISTINCT n) AS s, AVG(DISTINCT n) AS a FROM t GROUP BY w", 0),
    ("SELECT w, COUNT(*) AS c FROM t GROUP BY w ORDER BY c DESC, w", 2),
    # folder item counts: an indexed integer with a WHERE
    ("SELECT n, COUNT(*) AS c FROM t WHERE n > 3 AND id < 150 GROUP BY n", 0),
    # An indexed whole-number column counted with COUNT(*) alone and WHERE on
    # that column only: the engine counts the runs of the index's keys.
    ("SELECT n, COUNT(*) AS c FROM t GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n >= 3 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n < 4 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n = 5 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n BETWEEN -3 AND 6 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE 2 < n AND n <= 8 AND n > -100 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n IS NULL GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n IN (1, 2, 3) OR n > 45 GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE n > 1000 GROUP BY n", 0),
    ("SELECT COUNT(*) AS c FROM t WHERE n <= -40 GROUP BY n", 0),
    ("SELECT n + 1 AS m, COUNT(*) AS c FROM t WHERE n > 40 GROUP BY n HAVING COUNT(*) > 1", 0),
    ("SELECT n, COUNT(*) AS c FROM t GROUP BY n ORDER BY c DESC, n", 2),
    # a text key without an index, NULL among its values; every row its own group
    ("SELECT v, COUNT(*) AS c, MIN(n) AS lo, MAX(f) AS hi, AVG(id) AS a FROM t GROUP BY v", 0),
    ("SELECT id, COUNT(*) AS c, SUM(n) AS s FROM t GROUP BY id HAVING SUM(n) > 40", 0),
    # HAVING on aggregates the select list does not show
    ("SELECT n, w, AVG(f) AS a FROM t GROUP BY n, w HAVING COUNT(*) > 1 AND MAX(id) > 20", 0),
    ("SELECT w, COUNT(*) AS c, MAX(id) AS m FROM t WHERE w > 'm' GROUP BY w", 0),
    ("SELECT w, COUNT(*) AS c FROM t WHERE n = 5 OR n = -7 GROUP BY w", 0),
    ("SELECT n, COUNT(*) AS c FROM t WHERE w < 'e' AND n > 0 GROUP BY n", 0),
    ("SELECT n * 2 AS d, COUNT(*) AS c FROM t WHERE d > 10 GROUP BY n", 0),
    # a whole-number key with the texts read only by aggregates, HAVING or a
    # computed column: a grouping loads just the fields it reads
    ("SELECT n, COUNT(v) AS c, COUNT(w) AS d FROM t GROUP BY n", 0),
    ("SELECT n, COUNT(*) AS c FROM t GROUP BY n HAVING COUNT(v) > 3", 0),
    ("SELECT n, SUM(f) AS s, COUNT(w || v) AS wv FROM t WHERE id > 20 GROUP BY n", 0),
    ("SELECT f, COUNT(w) AS m FROM t WHERE v IS NOT NULL GROUP BY f", 0),
    ("SELECT la.name, COUNT(*) AS c, SUM(t.f) AS s FROM t JOIN la ON t.n = la.id GROUP BY la.name", 0),
    ("SELECT lb.k, COUNT(t.id) AS c FROM lb LEFT JOIN t ON t.n = lb.id GROUP BY lb.k HAVING COUNT(t.id) > 3", 0),
    ("SELECT DISTINCT t.w, la.name FROM t JOIN la ON t.n = la.id ORDER BY t.w, la.name", 2),
]

# Query expressions and subqueries: (SQL, ordered keys as in QUERIES).
# Subqueries never refer to the outer row (a deviation below), and NOT IN
# subqueries hold no NULL (as for NOT IN lists).
SETS = [
    ("SELECT n FROM t UNION SELECT id FROM la", 0),
    ("SELECT n FROM t UNION ALL SELECT id FROM la", 0),
    ("SELECT w FROM t WHERE n > 40 UNION SELECT name FROM la UNION SELECT tag FROM ld", 0),
    ("SELECT id, w FROM t WHERE id < 10 UNION ALL SELECT id, name FROM la WHERE id < 5 UNION ALL "
     "SELECT id, tag FROM ld", 0),
    ("SELECT n FROM t INTERSECT SELECT id FROM lb", 0),
    ("SELECT n FROM t EXCEPT SELECT id FROM lb", 0),
    ("SELECT w, n FROM t WHERE id < 100 INTERSECT SELECT w, n FROM t WHERE n > 0", 0),
    ("SELECT w, n FROM t EXCEPT SELECT w, n FROM t WHERE f > 0", 0),
    ("SELECT k FROM lb EXCEPT SELECT id FROM ld UNION SELECT id FROM ld WHERE id > 7", 0),
    ("SELECT n FROM t UNION SELECT id FROM lb ORDER BY n", 1),
    ("SELECT w, id FROM t WHERE n < -45 UNION ALL SELECT name, id FROM la WHERE id > 27 ORDER BY w DESC", 1),
    ("SELECT id FROM t WHERE n IN (SELECT id FROM la)", 0),
    ("SELECT id FROM t WHERE n NOT IN (SELECT id FROM lb WHERE id IS NOT NULL)", 0),
    ("SELECT id FROM t WHERE w IN (SELECT w FROM t WHERE n = 3) AND id > 100", 0),
    ("SELECT id FROM t WHERE EXISTS (SELECT id FROM ld WHERE id > 5) AND n > 40", 0),
    ("SELECT id FROM t WHERE NOT EXISTS (SELECT id FROM ld WHERE id > 50) AND n < -40", 0),
    ("SELECT id, (SELECT MAX(id) FROM la) AS m FROM t WHERE id < 20", 0),
    ("SELECT id FROM t WHERE f > (SELECT AVG(f) FROM t)", 0),
    ("SELECT w, COUNT(*) AS c FROM t WHERE n IN (SELECT k FROM lb) GROUP BY w", 0),
    ("SELECT t.id, la.name FROM t JOIN la ON t.n = la.id WHERE la.id IN (SELECT id FROM ld)", 0),
    ("SELECT id FROM t WHERE n IN (SELECT id FROM la INTERSECT SELECT id FROM ld)", 0),
]

# TOP against LIMIT and OFFSET: (engine SQL, SQLite SQL); every order is
# total (id last), so the rows are compared in order.
TOPS = [
    ("SELECT TOP 7 w, id FROM t ORDER BY w, id", "SELECT w, id FROM t ORDER BY w, id LIMIT 7"),
    ("SELECT TOP 10, 5 w, id FROM t ORDER BY w, id", "SELECT w, id FROM t ORDER BY w, id LIMIT 10 OFFSET 4"),
    ("SELECT TOP 6, 3 n, id FROM t WHERE n > 0 ORDER BY n DESC, id",
     "SELECT n, id FROM t WHERE n > 0 ORDER BY n DESC, id LIMIT 6 OFFSET 2"),
    ("SELECT TOP 5 id FROM t ORDER BY id DESC", "SELECT id FROM t ORDER BY id DESC LIMIT 5"),
    ("SELECT TOP 8, 20 v, id FROM t WHERE v IS NOT NULL ORDER BY v DESC, id",
     "SELECT v, id FROM t WHERE v IS NOT NULL ORDER BY v DESC, id LIMIT 8 OFFSET 19"),
    ("SELECT TOP 4, 2 id FROM t WHERE w = 'plum'", "SELECT id FROM t WHERE w = 'plum' LIMIT 4 OFFSET 1"),
    ("SELECT DISTINCT TOP 5 w FROM t ORDER BY w", "SELECT DISTINCT w FROM t ORDER BY w LIMIT 5"),
    ("SELECT DISTINCT TOP 5, 3 n FROM t ORDER BY n", "SELECT DISTINCT n FROM t ORDER BY n LIMIT 5 OFFSET 2"),
    ("SELECT TOP 0 id FROM t", "SELECT id FROM t LIMIT 0"),
    ("SELECT TOP 10, 3 t.id, la.name FROM t LEFT JOIN la ON t.n = la.id ORDER BY la.name DESC, t.id",
     "SELECT t.id, la.name FROM t LEFT JOIN la ON t.n = la.id ORDER BY la.name DESC, t.id LIMIT 10 OFFSET 2"),
    ("SELECT TOP 5 t.id, lb.name FROM t, lb WHERE t.n = lb.id ORDER BY t.id, lb.name",
     "SELECT t.id, lb.name FROM t, lb WHERE t.n = lb.id ORDER BY t.id, lb.name LIMIT 5"),
    ("SELECT DISTINCT TOP 4, 3 t.w, la.name FROM t JOIN la ON t.n = la.id ORDER BY t.w DESC, la.name",
     "SELECT DISTINCT t.w, la.name FROM t JOIN la ON t.n = la.id ORDER BY t.w DESC, la.name LIMIT 4 OFFSET 2"),
    ("SELECT TOP 3 n, COUNT(*) AS c FROM t GROUP BY n ORDER BY c DESC, n",
     "SELECT n, COUNT(*) AS c FROM t GROUP BY n ORDER BY c DESC, n LIMIT 3"),
    ("SELECT TOP 5, 2 n * 3 AS m, id FROM t WHERE m > 30 ORDER BY m, id",
     "SELECT n * 3 AS m, id FROM t WHERE m > 30 ORDER BY m, id LIMIT 5 OFFSET 1"),
    # The sort key read for the order only, the result without it.
    ("SELECT TOP 6 id FROM t WHERE v IS NOT NULL ORDER BY v DESC, id",
     "SELECT id FROM t WHERE v IS NOT NULL ORDER BY v DESC, id LIMIT 6"),
    ("SELECT TOP 9 id, n FROM t WHERE n IS NOT NULL ORDER BY f, id",
     "SELECT id, n FROM t WHERE n IS NOT NULL ORDER BY f, id LIMIT 9"),
]

# TOP windows against the engine's own whole ordered result: the window
# must be exactly those rows of it, in its order, ties (equal keys without
# case, NULLs) included. (count, first) pairs for each ordered statement.
TOP_WINDOWS = [
    "SELECT w, id FROM t ORDER BY w DESC",
    "SELECT w, id FROM t ORDER BY w",
    "SELECT v, n, id FROM t ORDER BY v DESC",
    "SELECT v, w FROM t ORDER BY v, w DESC",
    "SELECT n, f, w FROM t ORDER BY n DESC, f",
    "SELECT f, n FROM t ORDER BY f DESC",
    "SELECT DISTINCT w FROM t ORDER BY w DESC",
    "SELECT n, COUNT(*) AS c FROM t GROUP BY n ORDER BY c DESC",
    "SELECT n * 2 AS m, w FROM t WHERE n > -10 ORDER BY m DESC",
    "SELECT t.w, la.name FROM t LEFT JOIN la ON t.n = la.id ORDER BY la.name DESC",
]
WINDOWS = [(1, 1), (5, 1), (7, 3), (40, 20), (300, 1), (20, 290), (3, 400)]


def check_top_windows(db, failures):
    for sql in TOP_WINDOWS:
        try:
            whole = run_engine(db, sql)
        except RuntimeError as error:
            failures.append("%s: the engine failed: %s" % (sql, error))
            continue
        for count, first in WINDOWS:
            top_sql = sql.replace("SELECT DISTINCT ", "SELECT DISTINCT TOP %d, %d " % (count, first), 1)
            if top_sql == sql:
                top_sql = sql.replace("SELECT ", "SELECT TOP %d, %d " % (count, first), 1)
            try:
                window = run_engine(db, top_sql)
            except RuntimeError as error:
                failures.append("%s: the engine failed: %s" % (top_sql, error))
                continue
            if window != whole[first - 1:first - 1 + count]:
                failures.append("%s: %r, the whole result there %r" % (top_sql, window[:5],
                                                                         whole[first - 1:first + 4]))
    return len(TOP_WINDOWS) * len(WINDOWS)


# Statements whose SQLite form names the collation: SQLite compares an
# aggregate's result (MIN(w)) with a literal bytewise ('Grape' < 'c'), where
# the engine compares texts by the column's collation everywhere. Unordered.
COLLATED = [
    ("SELECT n, COUNT(*) AS c FROM t GROUP BY n HAVING MIN(w) < 'c' OR MAX(v) > 'q'",
     "SELECT n, COUNT(*) AS c FROM t GROUP BY n HAVING MIN(w) COLLATE ROOT < 'c' OR MAX(v) COLLATE ROOT > 'q'"),
    ("SELECT w, MAX(v) AS hi FROM t GROUP BY w HAVING MAX(v) >= 'Plum' AND MIN(v) < 'grape50'",
     "SELECT w, MAX(v) AS hi FROM t GROUP BY w HAVING MAX(v) COLLATE ROOT >= 'Plum' AND MIN(v) COLLATE ROOT < 'grape50'"),
]


# The engine's known deviations, each with the rule behind it, one SQL text
# over table d (m for texts of either case, dt for dates), SQLite's answer
# and the engine's; both are checked.
# d: (id 1, s '' , n NULL), (id 2, s 'abcdef', n 2), (id 3, s 'Abc', n 5).
# dt: (id 1, dd 2020-01-05, tt 2020-01-05 10:30), (id 2, 2020-01-06, 2020-01-05 23:00).
DEVIATIONS = [
    ("empty text", "an empty text is stored as NULL",
     "SELECT id FROM d WHERE s IS NULL", [], [("1",)]),
    ("text size", "a text longer than its column is cut to the column size",
     "SELECT s FROM d WHERE id = 2", [("abcdef",)], [("abcd",)]),
    ("<> with NULL", "a comparison with a NULL operand is false, and <> true, never NULL",
     "SELECT id FROM d WHERE n <> 5", [("2",)], [("1",), ("2",)]),
    ("NOT with NULL", "a comparison with a NULL operand is false, so NOT of it is true",
     "SELECT id FROM d WHERE NOT (n < 0)", [("2",), ("3",)], [("1",), ("2",), ("3",)]),
    ("NOT IN with NULL", "a NULL list member never matches",
     "SELECT id FROM d WHERE n NOT IN (5, NULL)", [], [("2",)]),
    ("IN without case", "IN compares text without case",
     "SELECT id FROM d WHERE s IN ('abc')", [], [("3",)]),
    ("BETWEEN without case", "BETWEEN compares text without case",
     "SELECT id FROM d WHERE s BETWEEN 'abc' AND 'abc'", [], [("3",)]),
    ("+ joins texts", "+ between two texts joins them",
     "SELECT s + 'x' FROM d WHERE id = 3", [("0",)], [("Abcx",)]),
    ("double-quoted text", "a double-quoted token is a text literal, not a column name",
     "SELECT id FROM d WHERE \"s\" = 's'", [], [("1",), ("2",), ("3",)]),
    ("date against date-time", "a date compared with a date-time is compared without the time",
     "SELECT id FROM dt WHERE dd = tt", [], [("1",)]),
    ("integer against text", "an integer compared with a text is compared as text",
     "SELECT id FROM d WHERE n < '10'", [("2",), ("3",)], []),
    ("division by zero", "division by zero raises 30128",
     "SELECT id FROM d WHERE n / 0 > 1", [], "!30128"),
    ("no ESCAPE", "LIKE has no ESCAPE clause",
     "SELECT id FROM d WHERE s LIKE 'a%' ESCAPE 'x'", [("2",)], "!30428"),
    ("USING keeps both columns", "a join keeps the columns of both sides under SELECT *",
     "SELECT * FROM d d1 JOIN d d2 USING (id) WHERE d1.id = 3", [("3", "Abc", "5", "Abc", "5")],
     [("3", "Abc", "5", "3", "Abc", "5")]),
    ("NATURAL keeps both columns", "a join keeps the columns of both sides under SELECT *",
     "SELECT * FROM d d1 NATURAL JOIN d d2 WHERE d1.id = 3", [("3", "Abc", "5")],
     [("3", "Abc", "5", "3", "Abc", "5")]),
    ("parenthesised condition", "a condition that starts with ( is a parenthesised condition",
     "SELECT id FROM d WHERE (n + id) > 3", [("2",), ("3",)], "!30066"),
    ("MIN and MAX without case", "MIN and MAX compare texts without case, the first of equal values kept",
     "SELECT MIN(s) AS lo, MAX(s) AS hi FROM m", [("B", "b")], [("a", "B")]),
    ("subqueries cannot refer to the outer row", "a subquery runs once on its own; the outer table is not in it",
     "SELECT id FROM d WHERE EXISTS (SELECT * FROM m WHERE m.s = d.s)", [], "!30144"),
    ("a join needs a column pair", "an explicit join other than CROSS joins on at least one pair of columns: "
     "USING names, NATURAL's equal names, or an equality of a column of each side in ON (or WHERE for an inner "
     "join); without one it raises 10333",
     "SELECT d1.id, d2.id FROM d d1 JOIN d d2 ON d1.id < d2.id WHERE d2.n > 4", [("1", "3"), ("2", "3")], "!10333"),
    ("COUNT(DISTINCT) with case", "DISTINCT aggregates compare values exactly, with case (SQLite's c is NOCASE)",
     "SELECT COUNT(DISTINCT c) AS n FROM m", [("2",)], [("3",)]),
]


def check_deviations(folder, failures):
    db = os.path.join(folder, "deviations.zt3")
    setup = ("CREATE TABLE d (id INTEGER, s VARCHAR(4), n INTEGER); INSERT INTO d VALUES (1, '', NULL); "
             "INSERT INTO d VALUES (2, 'abcdef', 2); INSERT INTO d VALUES (3, 'Abc', 5); "
             "CREATE TABLE m (s VARCHAR(4), c VARCHAR(4)); INSERT INTO m VALUES ('B', 'B'); "
             "INSERT INTO m VALUES ('b', 'b'); INSERT INTO m VALUES ('a', 'a'); "
             "CREATE TABLE dt (id INTEGER, dd DATE, tt TIMESTAMP); "
             "INSERT INTO dt VALUES (1, '01/05/2020', '01/05/2020 10:30:00'); "
             "INSERT INTO dt VALUES (2, '01/06/2020', '01/05/2020 23:00:00')")
    subprocess.run([ZTSQL, "-c", setup, db], capture_output=True, text=True, timeout=60, check=True)
    lite = sqlite3.connect(":memory:")
    lite.execute("PRAGMA case_sensitive_like = ON")
    lite.execute("CREATE TABLE d (id INTEGER, s VARCHAR(4), n INTEGER)")
    lite.executemany("INSERT INTO d VALUES (?, ?, ?)", [(1, "", None), (2, "abcdef", 2), (3, "Abc", 5)])
    lite.execute("CREATE TABLE m (s TEXT, c TEXT COLLATE NOCASE)")
    lite.executemany("INSERT INTO m VALUES (?, ?)", [("B", "B"), ("b", "b"), ("a", "a")])
    # SQLite keeps dates and date-times as the texts of ISO 8601.
    lite.execute("CREATE TABLE dt (id INTEGER, dd DATE, tt TIMESTAMP)")
    lite.executemany("INSERT INTO dt VALUES (?, ?, ?)",
                     [(1, "2020-01-05", "2020-01-05 10:30:00"), (2, "2020-01-06", "2020-01-05 23:00:00")])
    for name, rule, sql, sqlite_answer, engine_answer in DEVIATIONS:
        got_sqlite = sorted(tuple(str(v) for v in r) for r in lite.execute(sql).fetchall())
        try:
            got_engine = sorted(run_engine(db, sql))
        except RuntimeError as error:
            # An engine answer "!N" is its native error N.
            got_engine = "!" + str(error).rsplit("Native error: ", 1)[-1]
        if got_sqlite != sorted(sqlite_answer):
            failures.append("deviation %s (%s): SQLite gave %r" % (name, rule, got_sqlite))
        expected = engine_answer if isinstance(engine_answer, str) else sorted(engine_answer)
        if got_engine != expected:
            failures.append("deviation %s (%s): the engine gave %r" % (name, rule, got_engine))


# Data-changing statements: (engine text, SQLite text or None for the same).
# After each, "changes: N" must equal SQLite's row count; the tables are
# compared at the end.
CHANGES = [
    ("UPDATE c SET s = 'k' WHERE id < 40", None),                   # batch, non-indexed WHERE
    ("UPDATE c SET a = 7 WHERE a = 3", None),                       # batch, indexed column
    ("UPDATE c SET a = a + 1 WHERE a > 5", None),                   # record path through the index
    ("UPDATE c SET id = id * 2 WHERE s = 'k'", None),               # record path, non-indexed
    ("UPDATE c SET s = s || 'x', a = id WHERE a < -15", None),      # record path, two columns
    ("UPDATE c SET s = 'all' WHERE id > 190", None),
    ("DELETE FROM c WHERE a = 8", None),
    ("DELETE FROM c WHERE id > 180 AND a IS NULL", None),
    ("INSERT INTO c VALUES (1000, 5, 'new')", None),
    ("INSERT INTO c VALUES (1001, 6, 'two'), (1002, NULL, 'rows'), (1003, -1, NULL)", None),  # several rows
    ("INSERT INTO d (s, id) VALUES ('p', 2001), ('q', 2002)", None),  # several rows, a column list
    ("UPDATE c SET a = 0", None),                                   # batch, no WHERE
    ("UPDATE c SET a = a - id", None),                              # record path, no WHERE
    ("INSERT INTO d SELECT * FROM c WHERE a > 0", None),            # into a second table
    ("INSERT INTO d (s, id) SELECT s, id + 1000 FROM c WHERE a < 0", None),  # a column list, by position
    ("INSERT INTO d (a, s, id) SELECT id, s, a FROM c WHERE id < 30", None),
    ("DELETE FROM d WHERE id < 50", None),
]


def check_changes(folder, rng, failures):
    db = os.path.join(folder, "changes.zt3")
    rows = [(i, None if rng.random() < 0.15 else rng.randint(-20, 20),
             None if rng.random() < 0.2 else rng.choice(WORDS)) for i in range(1, 201)]
    script = ["CREATE TABLE c (id INTEGER, a INTEGER, s VARCHAR(20))", "CREATE INDEX ia ON c (a)",
              "CREATE TABLE d (id INTEGER, a INTEGER, s VARCHAR(20))"]
    script += ["INSERT INTO %s VALUES (%s)" % (table, ", ".join(literal(v) for v in row))
               for row in rows for table in ("c", "d")]
    subprocess.run([ZTSQL, db], input=";\n".join(script) + ";\n", capture_output=True, text=True, timeout=120,
                   check=True)
    lite = sqlite3.connect(":memory:")
    for table in ("c", "d"):
        lite.execute("CREATE TABLE %s (id INTEGER, a INTEGER, s TEXT)" % table)
        lite.executemany("INSERT INTO %s VALUES (?, ?, ?)" % table, rows)
    for engine_sql, sqlite_sql in CHANGES:
        out = subprocess.run([ZTSQL, "-c", engine_sql, db], capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            failures.append("%s: the engine failed: %s" % (engine_sql, out.stderr.strip()))
            continue
        expected = lite.execute(sqlite_sql or engine_sql).rowcount
        if out.stdout.strip() != "changes: %d" % expected:
            failures.append("%s: engine %r, SQLite %d" % (engine_sql, out.stdout.strip(), expected))
    for table in ("c", "d"):
        sql = "SELECT id, a, s FROM %s" % table
        problem = compare(sql, run_engine(db, sql), lite.execute(sql).fetchall(), False)
        if problem:
            failures.append(problem)
    return len(CHANGES)


# Names and values that must never change what a statement does.
HOSTILE_TEXTS = ["plain", "it's", "semi; colon", "-- dash", "line\nbreak", "\u03a9mega \u2713", 'say "hi"',
                 "back`tick", "x' OR '1'='1", "tab\tend"]


def unescape(cell):
    if cell is None:
        return None
    out, i = [], 0
    while i < len(cell):
        if cell[i] == "\\" and i + 1 < len(cell):
            out.append({"n": "\n", "t": "\t", "r": "\r"}.get(cell[i + 1], cell[i + 1]))
            i += 2
        else:
            out.append(cell[i])
            i += 1
    return "".join(out)


def check_hostile(folder, failures):
    db = os.path.join(folder, "hostile.zt3")
    name = 'my `select` "table"'
    engine_table = "`" + name.replace("`", "``") + "`"
    sqlite_table = '"' + name.replace('"', '""') + '"'
    rows = [(i + 1, text) for i, text in enumerate(HOSTILE_TEXTS + ["plain"])]
    script = ["CREATE TABLE %s (`from` INTEGER, `a b` WIDEVARCHAR(40))" % engine_table]
    script += ["INSERT INTO %s VALUES (%d, %s)" % (engine_table, i, literal(text)) for i, text in rows]
    for sql in script:
        subprocess.run([ZTSQL, "-c", sql, db], capture_output=True, text=True, timeout=60, check=True)
    lite = sqlite3.connect(":memory:")
    lite.execute('CREATE TABLE %s ("from" INTEGER, "a b" TEXT)' % sqlite_table)
    lite.executemany("INSERT INTO %s VALUES (?, ?)" % sqlite_table, rows)
    statements = []
    for i, text in enumerate(HOSTILE_TEXTS):
        if i % 2 == 0:
            statements.append(("UPDATE %%s SET %s = %s WHERE %s = %s" % ("%s", literal(text + "!"), "%s", literal(text))))
        else:
            statements.append("DELETE FROM %%s WHERE %s = %s" % ("%s", literal(text)))
    for template in statements:
        if template.startswith("UPDATE"):
            engine_sql = template % (engine_table, "`a b`", "`a b`")
            sqlite_sql = template % (sqlite_table, '"a b"', '"a b"')
        else:
            engine_sql = template % (engine_table, "`a b`")
            sqlite_sql = template % (sqlite_table, '"a b"')
        out = subprocess.run([ZTSQL, "-c", engine_sql, db], capture_output=True, text=True, timeout=60)
        expected = lite.execute(sqlite_sql).rowcount
        if out.returncode != 0 or out.stdout.strip() != "changes: %d" % expected:
            failures.append("%r: engine %r %r, SQLite %d" % (engine_sql, out.stdout.strip(), out.stderr.strip(),
                                                             expected))
    got = sorted((int(r[0]), unescape(r[1])) for r in run_engine(db, "SELECT `from`, `a b` FROM %s" % engine_table))
    want = sorted(lite.execute('SELECT "from", "a b" FROM %s' % sqlite_table).fetchall())
    if got != want:
        failures.append("hostile table: engine %r, SQLite %r" % (got, want))
    return len(statements)


# Text compared with text of another column across declared sizes and
# across 8-bit and wide text: tx's columns are longer than ty's, a and b are
# 8-bit, wa and wb wide. Equal texts stand in both, with case differences,
# letters of Windows-1252 beyond ASCII, letters only wide text has (in the
# wide columns alone) and NULLs. (SQL, ordered keys as in QUERIES.)
TEXT_TABLES = [
    ("tx", "id INTEGER, a VARCHAR(40), wa WIDEVARCHAR(40)"),
    ("ty", "id INTEGER, b VARCHAR(20), wb WIDEVARCHAR(12)"),
]
TEXT_WORDS = ["kiwi", "Kiwi", "lemon", "K\u00f6ln", "k\u00f6ln", "Zo\u00eb", "fig", "plum", "Pear", "pear",
              "olive", "x"]
WIDE_WORDS = ["\u03a9mega", "\u65e5\u672c", "\u03c9mega"]
TEXT_COMPARISONS = [
    ("SELECT id, a FROM tx WHERE a IN (SELECT b FROM ty)", 0),
    ("SELECT id, a FROM tx WHERE a IN (SELECT wb FROM ty)", 0),
    ("SELECT id, wa FROM tx WHERE wa IN (SELECT b FROM ty)", 0),
    ("SELECT id, wa FROM tx WHERE wa IN (SELECT wb FROM ty)", 0),
    ("SELECT id, b FROM ty WHERE b IN (SELECT a FROM tx)", 0),
    ("SELECT id, wb FROM ty WHERE wb IN (SELECT wa FROM tx)", 0),
    ("SELECT id FROM tx WHERE a NOT IN (SELECT b FROM ty WHERE b IS NOT NULL)", 0),
    ("SELECT id FROM tx WHERE wa NOT IN (SELECT wb FROM ty WHERE wb IS NOT NULL)", 0),
    ("SELECT tx.id, ty.id FROM tx JOIN ty ON tx.a = ty.b", 0),
    ("SELECT tx.id, ty.id FROM tx JOIN ty ON tx.a = ty.wb", 0),
    ("SELECT tx.id, ty.id FROM tx JOIN ty ON tx.wa = ty.b", 0),
    ("SELECT tx.id, ty.id FROM tx JOIN ty ON tx.wa = ty.wb", 0),
    ("SELECT tx.id, ty.id FROM tx LEFT JOIN ty ON tx.a = ty.wb", 0),
    ("SELECT ty.id, tx.id FROM ty LEFT JOIN tx ON ty.wb = tx.wa", 0),
    ("SELECT tx.id, ty.id FROM tx, ty WHERE tx.wa = ty.b AND ty.id > 2", 0),
    ("SELECT id FROM ty WHERE EXISTS (SELECT tx.id FROM tx JOIN ty ON tx.a = ty.wb WHERE tx.a = 'plum')", 0),
    ("SELECT id FROM ty WHERE NOT EXISTS (SELECT tx.id FROM tx JOIN ty ON tx.wa = ty.b WHERE tx.wa = 'x')", 0),
    ("SELECT a FROM tx UNION SELECT b FROM ty", 0),
    ("SELECT a FROM tx UNION SELECT wb FROM ty", 0),
    ("SELECT wa FROM tx UNION SELECT b FROM ty", 0),
    ("SELECT wb FROM ty UNION SELECT wa FROM tx ORDER BY wb", 1),
    ("SELECT a FROM tx INTERSECT SELECT b FROM ty", 0),
    ("SELECT a FROM tx INTERSECT SELECT wb FROM ty", 0),
    ("SELECT wa FROM tx INTERSECT SELECT wb FROM ty", 0),
    ("SELECT b FROM ty INTERSECT SELECT wa FROM tx", 0),
    ("SELECT a FROM tx EXCEPT SELECT b FROM ty", 0),
    ("SELECT wa FROM tx EXCEPT SELECT b FROM ty", 0),
    ("SELECT wb FROM ty EXCEPT SELECT wa FROM tx", 0),
    ("SELECT DISTINCT tx.a FROM tx JOIN ty ON tx.a = ty.b", 0),
    ("SELECT DISTINCT ty.wb FROM ty JOIN tx ON ty.wb = tx.wa ORDER BY ty.wb", 1),
    ("SELECT DISTINCT a FROM tx ORDER BY a", 1),
    ("SELECT DISTINCT wb FROM ty ORDER BY wb DESC", 1),
    ("SELECT ty.b, COUNT(*) AS c FROM tx JOIN ty ON tx.wa = ty.b GROUP BY ty.b", 0),
]


def generate_text_rows(rng):
    tx, ty = [], []
    for i in range(1, 41):
        word = rng.choice(TEXT_WORDS)
        wide = rng.choice(TEXT_WORDS + WIDE_WORDS)
        tx.append((i, None if rng.random() < 0.1 else word, None if rng.random() < 0.1 else wide))
    for i in range(1, 21):
        word = rng.choice(TEXT_WORDS[:-1])
        wide = rng.choice(TEXT_WORDS[:-1] + WIDE_WORDS[:2])
        ty.append((i, None if rng.random() < 0.1 else word, None if rng.random() < 0.1 else wide))
    return {"tx": tx, "ty": ty}


def check_text_comparisons(folder, collator, failures):
    db = os.path.join(folder, "texts.zt3")
    data = generate_text_rows(random.Random(103))
    script = []
    for name, columns in TEXT_TABLES:
        script.append("CREATE TABLE %s (%s)" % (name, columns))
        script += ["INSERT INTO %s VALUES (%s)" % (name, ", ".join(literal(v) for v in row)) for row in data[name]]
    loaded = subprocess.run([ZTSQL, db], input=";\n".join(script) + ";\n", capture_output=True, text=True,
                            timeout=120)
    if loaded.returncode != 0:
        failures.append("text tables: loading failed: %s" % loaded.stderr.strip())
        return 0
    lite = sqlite3.connect(":memory:")
    lite.create_collation("ROOT", lambda a, b: collator.compare(a, b))
    for name, columns in TEXT_TABLES:
        lite.execute("CREATE TABLE %s (%s)" % (name, re.sub(r"(WIDE)?VARCHAR\(\d+\)", "TEXT COLLATE ROOT", columns)))
        lite.executemany("INSERT INTO %s VALUES (?, ?, ?)" % name, data[name])
    compare_queries(db, lite, TEXT_COMPARISONS, failures)
    return len(TEXT_COMPARISONS)


def compare_queries(db, lite, queries, failures):
    for sql, ordered in queries:
        try:
            engine_rows = run_engine(db, sql)
        except RuntimeError as error:
            failures.append("%s: the engine failed: %s" % (sql, error))
            continue
        sqlite_rows = lite.execute(sql).fetchall()
        if ordered:
            # ORDER BY fixes the order of the sort keys only: rows of equal
            # keys compare as multisets.
            got_keys = [r[:ordered] for r in engine_rows]
            want_keys = [r[:ordered] for r in sqlite_rows]
            if len(got_keys) != len(want_keys) or not all(same_row(a, b) for a, b in zip(got_keys, want_keys)):
                failures.append("%s: the sort keys differ" % sql)
                continue
        problem = compare(sql, engine_rows, sqlite_rows, False)
        if problem:
            failures.append(problem)


def main():
    rng = random.Random(101)
    rows = generate(rng)
    lookups = generate_lookups(rng)
    with tempfile.TemporaryDirectory(prefix="zt-differential-") as folder:
        return run(rows, lookups, folder)


def run(rows, lookups, folder):
    db = os.path.join(folder, "differential.zt3")
    script = ["CREATE TABLE t (id INTEGER, n INTEGER, f FLOAT, w VARCHAR(20), v VARCHAR(20))",
              "CREATE INDEX iw ON t (w)", "CREATE INDEX iN ON t (n)"]
    script += ["INSERT INTO t VALUES (%s)" % ", ".join(literal(v) for v in row) for row in rows]
    for name, columns, indexed in LOOKUPS:
        script.append("CREATE TABLE %s (%s)" % (name, columns))
        if indexed:
            script.append("CREATE INDEX i%s ON %s (%s)" % (name, name, indexed))
        script += ["INSERT INTO %s VALUES (%s)" % (name, ", ".join(literal(v) for v in row)) for row in lookups[name]]
    with open(os.path.join(folder, "load.sql"), "w") as f:
        f.write(";\n".join(script) + ";\n")
    with open(os.path.join(folder, "load.sql")) as f:
        loaded = subprocess.run([ZTSQL, db], stdin=f, capture_output=True, text=True, timeout=120)
    if loaded.returncode != 0:
        print("loading failed:", loaded.stderr)
        return 1

    collator = icu.Collator.createInstance(icu.Locale.getRoot())
    lite = sqlite3.connect(":memory:")
    lite.create_collation("ROOT", lambda a, b: collator.compare(a, b))
    lite.execute("PRAGMA case_sensitive_like = ON")
    lite.execute("CREATE TABLE t (id INTEGER, n INTEGER, f REAL, w TEXT COLLATE ROOT, v TEXT COLLATE ROOT)")
    lite.executemany("INSERT INTO t VALUES (?, ?, ?, ?, ?)", rows)
    for name, columns, _ in LOOKUPS:
        lite.execute("CREATE TABLE %s (%s)" % (name, re.sub(r"VARCHAR\(\d+\)", "TEXT COLLATE ROOT", columns)))
        lite.executemany("INSERT INTO %s VALUES (%s)" % (name, ", ".join("?" * len(lookups[name][0]))), lookups[name])

    failures = []
    compare_queries(db, lite, QUERIES + JOINS + GROUPS + SETS, failures)
    for pairs, ordered in ((TOPS, True), (COLLATED, False)):
        for engine_sql, sqlite_sql in pairs:
            try:
                engine_rows = run_engine(db, engine_sql)
            except RuntimeError as error:
                failures.append("%s: the engine failed: %s" % (engine_sql, error))
                continue
            problem = compare(engine_sql, engine_rows, lite.execute(sqlite_sql).fetchall(), ordered)
            if problem:
                failures.append(problem)
    windows = check_top_windows(db, failures)
    texts = check_text_comparisons(folder, collator, failures)
    check_deviations(folder, failures)
    changes = check_changes(folder, random.Random(102), failures)
    changes += check_hostile(folder, failures)
    for failure in failures:
        print("MISMATCH", failure)
    print("%d queries, %d TOP windows, %d text comparisons, %d deviations, %d changing statements, %d mismatches" %
          (len(QUERIES) + len(JOINS) + len(GROUPS) + len(SETS) + len(TOPS) + len(COLLATED), windows, texts, len(DEVIATIONS), changes,
           len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
