#!/usr/bin/python3
"""Shows values through number formats as LibreOffice Calc does.

Reads a JSON list of cases [value, format] from standard input, where the
value is a number or a text and the format is a built-in format index or a
format string. Writes them with xlwt into a workbook, one case a row in
column A, converts that to CSV with `soffice --headless --convert-to csv`
keeping the cells as shown, under the locale given as the first argument
("en-US", "de-DE"), and prints the shown texts as a JSON list.

Exit code 3 with a message when xlwt or soffice is missing.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import xlwt
except ImportError:
    print("python3-xlwt is not installed", file=sys.stderr)
    sys.exit(3)

SOFFICE = shutil.which("soffice")
if SOFFICE is None:
    print("soffice (libreoffice-calc-nogui) is not installed", file=sys.stderr)
    sys.exit(3)

# xlwt names the built-in formats by these codes; 23..36 have none.
XLWT_BUILT_IN = xlwt.Style.StyleCollection._std_num_fmt_list


def built_in_code(index):
    if index <= 22:
        return XLWT_BUILT_IN[index]
    if index >= 37:
        return XLWT_BUILT_IN[index - 14]
    return None


# Excel writes the currency and accounting formats 5..8 and 41..44 into
# every file, as their codes vary with the locale; xlwt leaves them out, and
# a reader then knows only the index. Write them as Excel does.
# xlwt also swaps the codes of 41 and 42 and of 43 and 44; these are the
# file format's own.
EXCEL_WRITES = set(range(5, 9)) | set(range(41, 45))
EXCEL_CODES = {
    41: '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)',
    42: '_("$"* #,##0_);_("$"* \\(#,##0\\);_("$"* "-"_);_(@_)',
    43: '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)',
    44: '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)',
}


def all_num_formats(self):
    result = b""
    written = sorted((v, k) for k, v in self._num_formats.items()
                     if v >= 164 or v in EXCEL_WRITES)
    for index, code in written:
        code = EXCEL_CODES.get(index, code)
        result += xlwt.BIFFRecords.NumberFormatRecord(index, code).get()
    return result


xlwt.Style.StyleCollection._all_num_formats = all_num_formats


PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>{locale}</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>en-US</value></prop></item>
<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="DefaultLocale" oor:op="fuse"><value>{locale}</value></prop></item>
</oor:items>
"""


def main():
    locale = sys.argv[1]
    cases = json.load(sys.stdin)
    work = tempfile.mkdtemp(prefix="format_compare_")
    os.chmod(work, 0o700)
    try:
        book = xlwt.Workbook()
        styles = book._Workbook__styles
        sheet = book.add_sheet("Formats")
        for row, (value, fmt) in enumerate(cases):
            if isinstance(fmt, int):
                code = built_in_code(fmt)
                if code is None:
                    # No code of xlwt's own: a name that maps to the index,
                    # so that the file carries the bare index as Excel's does.
                    code = "built-in %d" % fmt
                    styles._num_formats[code] = fmt
            else:
                code = fmt
            sheet.write(row, 0, value, xlwt.easyxf(num_format_str=code))
        source = os.path.join(work, "formats.xls")
        book.save(source)

        profile = os.path.join(work, "profile")
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as out:
            out.write(PROFILE_SETTINGS.format(locale=locale))
        env = dict(os.environ, HOME=work)
        subprocess.run(
            [SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
             "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
             "--outdir", work, source],
            check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
        with open(os.path.join(work, "formats.csv"), newline="", encoding="utf-8") as converted:
            rows = list(csv.reader(converted))
        shown = [row[0] if row else "" for row in rows]
        shown += [""] * (len(cases) - len(shown))
        json.dump(shown, sys.stdout, ensure_ascii=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
