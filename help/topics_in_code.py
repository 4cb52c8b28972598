#!/usr/bin/python3
"""Lists the help topics that the program's code asks the help viewer for,
one a line, sorted, as the help launcher hands them over (".html" and ".htm"
removed, double quotes removed, "Welcome" for an empty topic).

  topics_in_code.py SOURCE_ROOT

A topic is found where the code names it as a text:
  - the first argument of ShowHelpTopic(...), a text literal in any wrapping
    (QStringLiteral, QString, QLatin1String, u"..." ...);
  - a text after "zthelp://" in a literal (a help link);
  - the help topic argument of the message dialogs (DynaMessOK, DynaMessYesNo,
    DynaMessCustom2, DynaMessThreeButtons: the third; the DontShow forms:
    the fourth);
  - an assignment or initialisation of a name that contains "HelpTopic"
    (HelpTopic = "...", kHelpTopic{"..."});
  - the texts a function whose name ends in "HelpTopic" returns, chooses or
    lists (a table of topics by section, the launcher's default topic),
    leaving out file endings.
Test programs, fuzz and benchmark code, the reader and build folders are not
read: their topics are no window's.
"""

import os
import re
import sys

SKIPPED_FOLDERS = {"build", ".git", "fuzz", "bench", "reader", "testing", "help"}
LITERAL = r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"'
STRING = re.compile(LITERAL)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(text):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def clean_topic(topic):
    topic = topic or "Welcome"
    return topic.replace(".html", "").replace(".htm", "").replace('"', "")


def quoted_end(code, start):
    """The index after the text or character literal that opens at start."""
    quote, i = code[start], start + 1
    while i < len(code) and code[i] != quote:
        i += 2 if code[i] == "\\" else 1
    return i + 1


def strip_comments(code):
    """The code with comments blanked out (texts kept, so a "//" inside one stays)."""
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c in "\"'":
            j = quoted_end(code, i)
            out.append(code[i:j])
            i = j
        elif code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * code.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(code, open_at):
    """The top-level argument texts of the call whose "(" stands at open_at."""
    depth, start, args, i = 0, open_at + 1, [], open_at
    while i < len(code):
        c = code[i]
        if c in "\"'":
            i = quoted_end(code, i)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(code[start:i])
                return args
        elif c == "," and depth == 1:
            args.append(code[start:i])
            start = i + 1
        i += 1
    return args


def literal_of(argument):
    """The text of an argument that is one literal (in any wrapping), else None."""
    found = STRING.findall(argument)
    if len(found) != 1:
        return None
    rest = STRING.sub("", argument)
    if re.search(r"[A-Za-z_]\w*\s*\+|\+", rest):
        return None
    return unescape(found[0])


CALLS = {
    "ShowHelpTopic": 0,
    "DynaMessOK": 2,
    "DynaMessYesNo": 2,
    "DynaMessCustom2": 2,
    "DynaMessThreeButtons": 2,
    "DynaMessOKDontShow": 3,
    "DynaMessCustom2DontShow": 3,
}
CALL = re.compile(r"\b(" + "|".join(CALLS) + r")\s*\(")
LINK = re.compile(r'"[^"\n]*zthelp://((?:[^"\\\n]|\\.)+)"')
NAMED = re.compile(r"\b\w*HelpTopic\w*\s*(?:=|\{)\s*((?:[A-Za-z_:]+\s*\(\s*)?" + LITERAL + r")")
FUNCTION = re.compile(r"\b\w*HelpTopic\s*\([^;{}()]*\)\s*(?:const\s*)?\{")
WRAPPERS = r"(?:QStringLiteral|QString|QLatin1String|QLatin1StringView|QStringView|std::string)"
# A text a function gives as its result: returned, chosen (?: or case) or
# listed in a table ({..., "..."}).
RESULT = re.compile(r"(?:\breturn|[?:,{])\s*(?:" + WRAPPERS + r"\s*\(\s*)?" + LITERAL)


def topics_of(code):
    code = strip_comments(code)
    topics = set()
    for match in CALL.finditer(code):
        args = arguments(code, match.end() - 1)
        index = CALLS[match.group(1)]
        if len(args) > index:
            text = literal_of(args[index])
            if text is not None and (text or match.group(1) == "ShowHelpTopic"):
                topics.add(clean_topic(text))
    for match in LINK.finditer(code):
        topics.add(clean_topic(unescape(match.group(1))))
    for match in NAMED.finditer(code):
        text = unescape(STRING.search(match.group(1)).group(1))
        if text:
            topics.add(clean_topic(text))
    for match in FUNCTION.finditer(code):
        depth, i = 1, match.end()
        while i < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            i += 1
        for text in RESULT.findall(code[match.end():i]):
            text = unescape(text)
            if len(text) > 1 and not text.startswith("."):
                topics.add(clean_topic(text))
    return topics


def source_files(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS and not f.startswith("build"))
        for name in sorted(files):
            if name.endswith((".cpp", ".h")) and not name.endswith(("_test.cpp", "_tests.cpp")):
                yield os.path.join(folder, name)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: topics_in_code.py SOURCE_ROOT\n")
        return 1
    topics = set()
    for path in source_files(sys.argv[1]):
        with open(path, encoding="utf-8", errors="replace") as f:
            topics |= topics_of(f.read())
    for topic in sorted(topics):
        print(topic)
    return 0


if __name__ == "__main__":
    sys.exit(main())
