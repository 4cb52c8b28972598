# Reads an INI file with Python's configparser and prints what it finds as
# JSON: every section with its keys and raw values, and, for keys named in the
# arguments, the value decoded independently (float, or the day count of a
# "dd-mm-yyyy hh:nn:ss" date-time since 30 December 1899).
import configparser
import datetime
import json
import sys

path = sys.argv[1]
parser = configparser.RawConfigParser(strict=True, comment_prefixes=(";",))
parser.optionxform = str
with open(path, encoding="utf-8", newline="") as f:
    raw = f.read()
parser.read_string(raw)
result = {"crlf": raw.count("\r\n") == raw.count("\n"), "sections": {}, "decoded": {}}
for section in parser.sections():
    result["sections"][section] = dict(parser.items(section))
for item in sys.argv[2:]:
    kind, section, key = item.split(":", 2)
    text = parser.get(section, key)
    if kind == "float":
        value = float(text)
    else:
        moment = datetime.datetime.strptime(text, "%d-%m-%Y %H:%M:%S")
        value = (moment - datetime.datetime(1899, 12, 30)) / datetime.timedelta(days=1)
    result["decoded"][section + "/" + key] = value
print(json.dumps(result))
