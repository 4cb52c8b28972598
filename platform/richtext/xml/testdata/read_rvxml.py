#!/usr/bin/env python3
"""An independent reader of the stored XML form, written from xml_format.md.

Usage: read_rvxml.py FILE
Prints JSON: {"text": the document's plain text, "textstyles": [names],
"parastyles": [names], "liststyles": [names]}.
"""
import json
import sys
import xml.etree.ElementTree as ET


def value(element, name, default=""):
    if name in element.attrib:
        return element.attrib[name]
    hexed = element.attrib.get(name + "-x")
    if hexed is None:
        return default
    units = bytes.fromhex(hexed)  # UTF-16 code units, big-endian hex digits
    return units.decode("utf-16-be", errors="surrogatepass")


def paragraphs_text(container):
    """The plain text of the <p> children of container, by the note's rule."""
    out = []
    first = True
    for p in container.findall("p"):
        for index, item in enumerate(p):
            if index == 0 or item.attrib.get("br") == "1":
                if not first:
                    out.append("\r\n")
                pending_space = False
            first = False
            if item.tag == "text":
                text = value(item, "text")
                if pending_space and text and out and not out[-1].endswith((" ", "\n")):
                    out.append(" ")
                if text:
                    pending_space = False
                out.append(text)
            elif item.tag == "table":
                cells = []
                for cell in item.findall("cell"):
                    cells.append(paragraphs_text(cell))
                out.append("\r\n".join(cells))
                pending_space = False
            else:
                pending_space = True
    return "".join(out)


def main():
    root = ET.parse(sys.argv[1]).getroot()
    assert root.tag == "rvxml" and root.attrib.get("format") == "zentavo-richtext"
    styles = root.find("styles")
    result = {
        "text": paragraphs_text(root.find("document")),
        "textstyles": [value(s, "name") for s in styles.findall("textstyle")],
        "parastyles": [value(s, "name") for s in styles.findall("parastyle")],
        "liststyles": [value(s, "name") for s in styles.findall("liststyle")],
    }
    sys.stdout.write(json.dumps(result, ensure_ascii=True))


main()
