#!/usr/bin/env python3
"""Prints the size and a hash of the pixels of each PNG file named, one line each, so that two
encodings of one picture can be compared: "WIDTH HEIGHT SHA256-OF-RGB". Reads 8-bit RGB and
RGBA, and palette images of 1, 2, 4 or 8 bits, without interlacing. The tests import rgb_of
to compare pictures."""
import hashlib
import struct
import sys
import zlib


def rgb_of(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat, palette = 8, b"", b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace or not ((depth == 8 and colour in (2, 6)) or (colour == 3 and depth in (1, 2, 4, 8))):
                raise ValueError("%s: a PNG kind this reader does not take" % path)
            channels = {2: 3, 6: 4, 3: 1}[colour]
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth * channels + 7) // 8
    unit = max(1, depth * channels // 8)
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - unit] if i >= unit else 0
            b = prev[i]
            c = prev[i - unit] if i >= unit else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if colour == 3:
            for x in range(width):
                bit = x * depth
                index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
                out += palette[3 * index:3 * index + 3]
        else:
            for x in range(width):
                out += line[x * channels:x * channels + 3]
    return width, height, bytes(out)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        w, h, rgb = rgb_of(name)
        print(w, h, hashlib.sha256(rgb).hexdigest())
