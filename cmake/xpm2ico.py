#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) from 16-colour XPM images: one 4-bit image per XPM, its
transparent pixels ('None') in the icon's mask.

usage: xpm2ico.py OUT.ico IMAGE.xpm...
"""
import re
import struct
import sys


def read_xpm(path):
    rows = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="ascii").read())
    width, height, ncolours, cpp = (int(v) for v in rows[0].split()[:4])
    colours = {}
    for line in rows[1:1 + ncolours]:
        key, words = line[:cpp], line[cpp:].split()
        value = words[words.index("c") + 1]
        colours[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    pixels = [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)]
              for row in rows[1 + ncolours:1 + ncolours + height]]
    return width, height, pixels


def icon_image(width, height, pixels):
    palette = sorted({p for row in pixels for p in row if p is not None})
    if len(palette) > 16:
        sys.exit("more than 16 colours")
    palette += [0] * (16 - len(palette))
    index = {rgb: i for i, rgb in enumerate(palette)}
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor, mask = b"", b""
    for row in reversed(pixels):  # bitmaps run bottom-up
        nibbles = [index[p] if p is not None else 0 for p in row]
        line = bytes((nibbles[x] << 4) | (nibbles[x + 1] if x + 1 < width else 0)
                     for x in range(0, width, 2))
        xor += line.ljust(xor_stride, b"\0")
        bits = 0
        line = b""
        for x, p in enumerate(row):
            bits = (bits << 1) | (p is None)
            if x % 8 == 7:
                line += bytes([bits])
                bits = 0
        if width % 8:
            line += bytes([bits << (8 - width % 8)])
        mask += line.ljust(and_stride, b"\0")
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    colours = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0)
                       for rgb in palette)
    return header + colours + xor + mask


def main():
    out, images = sys.argv[1], [read_xpm(p) for p in sys.argv[2:]]
    data = [icon_image(*image) for image in images]
    blob = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (width, height, _), image in zip(images, data):
        blob += struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(blob + b"".join(data))


main()
