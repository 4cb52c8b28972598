#!/usr/bin/python3
"""An independent counter of a plain text's statistics, written from the
rules of the notes editor's statistics window (not from its code), for the
tests to compare against.

usage: text_statistics.py FILE   (UTF-8 text)  -> JSON on standard output
"""
import json
import sys
import unicodedata

WHITESPACE = "\t\n\r "
ASCII_PUNCTUATION = set(chr(c) for c in list(range(33, 48)) + list(range(58, 65)) + list(range(91, 95)) + [96] + list(range(123, 127)))

CONSONANTS = set("BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz\u00d1\u00f1")
VOWELS = set("AEIOUaeiou\u00c1\u00c9\u00cd\u00d3\u00da\u00dc\u00e1\u00e9\u00ed\u00f3\u00fa\u00fc")
STRONG = set("AEOaeo\u00c1\u00c9\u00cd\u00d3\u00da\u00e1\u00e9\u00ed\u00f3\u00fa")
JOIN_R = set("BCDFGKPRTVbcdfgkprtv")
JOIN_L = set("BCDFGKLPTVbcdfgklptv")
JOIN_H = set("CPScps")


def is_whitespace(c):
    return c in WHITESPACE or (ord(c) > 127 and unicodedata.category(c) == "Zs")


def is_separator(c):
    return is_whitespace(c) or c == "-"


def is_punctuation(c):
    if ord(c) < 128:
        return c in ASCII_PUNCTUATION
    return unicodedata.category(c)[0] in "PS"


def syllables(word):
    # The word between two NUL guards, walked with 0-based positions.
    s = "\0" + word + "\0"
    n = len(s)
    count, last, i = 0, 1, 1
    while i <= n - 2:
        c, p, x = s[i], s[i - 1], s[i + 1]
        mark = None
        if c in CONSONANTS:
            if x in VOWELS:
                mark = "single" if p in VOWELS else None
            elif c in "Ss" and p in "Nn" and x in CONSONANTS:
                mark = "double"
            elif x in CONSONANTS and p in VOWELS:
                if x in "Rr":
                    mark = "single" if c in JOIN_R else "double"
                elif x in "Ll":
                    mark = "single" if c in JOIN_L else "double"
                elif x in "Hh":
                    mark = "single" if c in JOIN_H else "double"
                else:
                    mark = "double"
        elif c in STRONG and p in STRONG:
            mark = "single"
        elif c == "-":
            count += 1
            i += 1
            last = i
        if mark == "single":
            count += 1
            last = i
        elif mark == "double":
            i += 1
            count += 1
            last = i
        i += 1
    if last == n - 2 and count >= 1 and s[n - 2] in CONSONANTS:
        return count
    return count + 1


def analyse(text):
    r = dict(characters=len(text), nonspace=0, words=0, sentences=0, paragraphs=0,
             complex=0, syllables=0, unlisted=0)
    table = {}   # case-folded -> [first form, count, length, syllables]
    order = []
    word = []
    line_has_content = False

    def end_word():
        nonlocal word
        if word:
            w = "".join(word)
            if not w.startswith("http"):
                r["words"] += 1
                if len(w) > 40:
                    r["unlisted"] += 1
                else:
                    key = w.casefold()
                    if key not in table:
                        table[key] = [w, 0, len(w), syllables(w)]
                        order.append(key)
                    entry = table[key]
                    entry[1] += 1
                    r["syllables"] += entry[3]
                    if entry[3] > 2:
                        r["complex"] += 1
            word = []

    for i, c in enumerate(text):
        if c in ".!?" and (i + 1 == len(text) or is_whitespace(text[i + 1])):
            r["sentences"] += 1
        if is_separator(c):
            end_word()
            if c == "\r" and line_has_content:
                r["paragraphs"] += 1
                line_has_content = False
            if c in "\r\t\n":
                r["characters"] -= 1
            elif c == "-":
                r["nonspace"] += 1
            continue
        if not is_punctuation(c):
            word.append(c)
        line_has_content = True
        r["nonspace"] += 1
    end_word()
    if line_has_content:
        r["paragraphs"] += 1
    unique = len(table)
    words, sentences = r["words"], r["sentences"]
    wps = words / sentences if sentences else 0.0
    r["unique"] = unique
    r["wps"] = wps
    r["density"] = unique / words * 100 if words else 0.0
    r["fog"] = 0.4 * (wps + 100 * r["complex"] / words) if words else 0.4 * wps
    spw = r["syllables"] / words if unique and words else 0.0
    r["grade"] = 0.39 * wps + 11.8 * spw - 15.59
    r["ease"] = 206.835 - 1.015 * wps - 84.6 * spw
    r["list"] = [[table[k][0].lower(), table[k][1], table[k][2], table[k][3]] for k in order]
    return r


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        print(json.dumps(analyse(f.read())))
