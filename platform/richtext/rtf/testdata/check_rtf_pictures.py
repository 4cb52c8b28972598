#!/usr/bin/python3
"""Decodes every {\\pict\\pngblip\\picwW\\pichH ... HEX} of an RTF file with PIL
and checks that the picture is W x H. Prints "pictures N" and exits 0 when
every picture decodes at its stated size."""
import io
import re
import sys

from PIL import Image

data = open(sys.argv[1], "rb").read().decode("latin-1")
count = 0
failures = []
for match in re.finditer(r"\{\\pict\\pngblip\\picw(\d+)\\pich(\d+)((?:\\pic\w+\d+)*) ([0-9a-f]*)\}", data):
    width, height = int(match.group(1)), int(match.group(2))
    image = Image.open(io.BytesIO(bytes.fromhex(match.group(4))))
    image.load()
    if image.size != (width, height):
        failures.append(f"picture {count}: {image.size} is not {width}x{height}")
    count += 1
print(f"pictures {count}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
