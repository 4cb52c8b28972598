#!/usr/bin/python3
"""Calculates formulas as LibreOffice Calc does.

Reads JSON from standard input: {"cells": [[ref, kind, value], ...],
"formulas": [[ref, text], ...]}, where kind is "number", "text" or
"boolean" and each formula text is in the file format's English syntax
("=SUM(A1:A3,2)"). Writes a flat ODS document with the cells and the
formulas (written in that syntax, with no stored results) on one page,
lets `soffice --headless --convert-to fods` calculate it, and prints
[kind, value] for every formula as a JSON list: kind "number", "text",
"boolean" or "error"; numbers as numbers (dates and times as day counts
from 30 December 1899), errors by their text.

Exit code 3 with a message when soffice is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr, escape

SOFFICE = shutil.which("soffice")
if SOFFICE is None:
    print("soffice (libreoffice-calc-nogui) is not installed", file=sys.stderr)
    sys.exit(3)

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
}

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="{office}" xmlns:table="{table}" xmlns:text="{text}"
 xmlns:msoxl="http://schemas.microsoft.com/office/excel/formula"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:calculation-settings table:case-sensitive="false" table:use-regular-expressions="false"
 table:use-wildcards="true" table:search-criteria-must-apply-to-whole-cell="true"/>
<table:table table:name="Page1">
""".format(**NS)
TAIL = "</table:table></office:spreadsheet></office:body></office:document>\n"


def split_ref(ref):
    letters, digits = re.fullmatch(r"([A-Z]+)(\d+)", ref).groups()
    column = 0
    for c in letters:
        column = column * 26 + ord(c) - 64
    return column - 1, int(digits) - 1


def cell_xml(entry):
    if entry is None:
        return "<table:table-cell/>"
    if entry[0] == "formula":
        return "<table:table-cell table:formula=%s/>" % quoteattr("msoxl:" + entry[1])
    kind, value = entry
    if kind == "number":
        return '<table:table-cell office:value-type="float" office:value="%r"/>' % float(value)
    if kind == "boolean":
        return ('<table:table-cell office:value-type="boolean" office:boolean-value="%s"/>'
                % ("true" if value else "false"))
    return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
            % escape(value))


def document(cells, formulas):
    grid = {}
    for ref, kind, value in cells:
        grid[split_ref(ref)] = (kind, value)
    for ref, text in formulas:
        grid[split_ref(ref)] = ("formula", text)
    rows = max(r for _, r in grid) + 1
    columns = max(c for c, _ in grid) + 1
    out = [HEAD]
    for r in range(rows):
        out.append("<table:table-row>")
        out.extend(cell_xml(grid.get((c, r))) for c in range(columns))
        out.append("</table:table-row>\n")
    out.append(TAIL)
    return "".join(out)


def days_from_civil(year, month, day):
    # Days since 1970-01-01 in the proleptic Gregorian calendar, for any year.
    year -= month <= 2
    era = (year if year >= 0 else year - 399) // 400
    yoe = year - era * 400
    doy = (153 * (month + (-3 if month > 2 else 9)) + 2) // 5 + day - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def serial_of(text):
    match = re.fullmatch(r"(-?\d+)-(\d+)-(\d+)(?:T(\d+):(\d+):([\d.]+))?", text)
    year, month, day = (int(g) for g in match.groups()[:3])
    days = days_from_civil(year, month, day) - days_from_civil(1899, 12, 30)
    if match.group(4) is not None:
        days += (int(match.group(4)) * 3600 + int(match.group(5)) * 60 + float(match.group(6))) / 86400
    return days


def duration_days(text):
    match = re.fullmatch(r"-?PT(\d+)H(\d+)M([\d.]+)S", text)
    hours, minutes, seconds = match.groups()
    days = (int(hours) * 3600 + int(minutes) * 60 + float(seconds)) / 86400
    return -days if text.startswith("-") else days


def result_of(cell):
    get = lambda space, name: cell.get("{%s}%s" % (NS[space], name))
    kind = get("calcext", "value-type")
    shown = "".join(cell.itertext()).strip()
    if kind == "error":
        return ["error", shown]
    if kind == "boolean":
        return ["boolean", get("office", "boolean-value") == "true"]
    if kind == "string":
        value = get("office", "string-value")
        return ["text", shown if value is None else value]
    if kind == "date":
        return ["number", serial_of(get("office", "date-value"))]
    if kind == "time":
        return ["number", duration_days(get("office", "time-value"))]
    value = get("office", "value")
    if value is None:
        # A formula whose result LibreOffice keeps untyped: an empty cell.
        return ["empty", shown]
    return ["number", float(value)]


def read_results(path, formulas):
    tree = ET.parse(path)
    table = tree.find(".//table:table", NS)
    grid = {}
    for r, row in enumerate(table.findall("table:table-row", NS)):
        c = 0
        for cell in row:
            repeat = int(cell.get("{%s}number-columns-repeated" % NS["table"], "1"))
            for _ in range(repeat):
                grid[(c, r)] = cell
                c += 1
    return [result_of(grid[split_ref(ref)]) for ref, _ in formulas]


def main():
    given = json.load(sys.stdin)
    work = tempfile.mkdtemp(prefix="formula_compare_")
    os.chmod(work, 0o700)
    try:
        source = os.path.join(work, "formulas.fods")
        with open(source, "w", encoding="utf-8") as out:
            out.write(document(given["cells"], given["formulas"]))
        converted = os.path.join(work, "out")
        os.makedirs(converted)
        env = dict(os.environ, HOME=work)
        subprocess.run(
            [SOFFICE, "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
             "--norestore", "--convert-to", "fods", "--outdir", converted, source],
            check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
        json.dump(read_results(os.path.join(converted, "formulas.fods"), given["formulas"]), sys.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
