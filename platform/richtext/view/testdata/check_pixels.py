#!/usr/bin/python3
"""Checks pixels of a PNG drawn by richdoc_probe render.

usage: check_pixels.py IMAGE CHECKS.json

CHECKS is a list of objects, each with a "name" and a "kind":
  pixel    "at": [x, y], "rgb": [r, g, b], "tol": n   the pixel is that colour
  present  "box": [x0, y0, x1, y1], "rgb", "tol"      some pixel in the box is
  absent   "box", "rgb", "tol"                        no pixel in the box is
  ink      "box", "bg": [r, g, b], "within": [x0, y0, x1, y1]
           the pixels in box that differ from bg exist and lie inside within
  run      "column": x, "from": y0, "to": y1, "rgb", "tol", "rows": [y...]
           exactly those rows of the column have the colour
Boxes include both corners. Prints one line per failed check and exits 1
when any failed; prints "ok N" otherwise.
"""
import json
import sys

from PIL import Image


def close(pixel, rgb, tol):
    return all(abs(a - b) <= tol for a, b in zip(pixel[:3], rgb))


def box_pixels(image, box):
    x0, y0, x1, y1 = box
    for y in range(max(0, y0), min(image.height - 1, y1) + 1):
        for x in range(max(0, x0), min(image.width - 1, x1) + 1):
            yield x, y, image.getpixel((x, y))


def check(image, c):
    kind = c["kind"]
    tol = c.get("tol", 0)
    if kind == "pixel":
        x, y = c["at"]
        got = image.getpixel((x, y))[:3]
        return None if close(got, c["rgb"], tol) else "pixel (%d, %d) is %s" % (x, y, got)
    if kind in ("present", "absent"):
        hits = [(x, y) for x, y, p in box_pixels(image, c["box"]) if close(p, c["rgb"], tol)]
        if kind == "present":
            return None if hits else "no pixel of %s in %s" % (c["rgb"], c["box"])
        return None if not hits else "%d pixels of %s in %s, first %s" % (len(hits), c["rgb"], c["box"], hits[0])
    if kind == "ink":
        ink = [(x, y) for x, y, p in box_pixels(image, c["box"]) if not close(p, c["bg"], c.get("tol", 40))]
        if not ink:
            return "no ink in %s" % (c["box"],)
        xs = [x for x, _ in ink]
        ys = [y for _, y in ink]
        found = [min(xs), min(ys), max(xs), max(ys)]
        w = c["within"]
        inside = found[0] >= w[0] and found[1] >= w[1] and found[2] <= w[2] and found[3] <= w[3]
        return None if inside else "ink %s outside %s" % (found, w)
    if kind == "run":
        x = c["column"]
        rows = [y for y in range(c["from"], c["to"] + 1) if close(image.getpixel((x, y)), c["rgb"], tol)]
        return None if rows == c["rows"] else "rows %s of column %d, expected %s" % (rows, x, c["rows"])
    return "unknown kind %s" % kind


def main():
    image = Image.open(sys.argv[1]).convert("RGB")
    with open(sys.argv[2], encoding="utf-8") as f:
        checks = json.load(f)
    failed = 0
    for c in checks:
        problem = check(image, c)
        if problem:
            failed += 1
            print("%s: %s" % (c["name"], problem))
    if failed:
        sys.exit(1)
    print("ok %d" % len(checks))


if __name__ == "__main__":
    main()
