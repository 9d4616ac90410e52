#!/usr/bin/env python3
"""Writes assets/blend.png, the glow sprite: 16 x 16 white RGBA, the glow in its alpha.

Run it from anywhere: python3 assets/make_blend_png.py [output]. The alpha table
below is the sprite; everything else is PNG packaging, kept small and stable.
"""
import struct
import sys
import zlib
from pathlib import Path

ALPHA = [
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [0, 0, 0, 0, 0, 0, 6, 14, 17, 15, 9, 0, 0, 0, 0, 0],
    [0, 0, 0, 0, 6, 25, 39, 49, 53, 51, 42, 29, 11, 0, 0, 0],
    [0, 0, 0, 10, 34, 56, 72, 84, 88, 86, 76, 60, 40, 15, 0, 0],
    [0, 0, 3, 32, 60, 84, 104, 117, 124, 120, 108, 89, 65, 39, 10, 0],
    [0, 0, 19, 51, 81, 109, 133, 150, 158, 153, 138, 115, 88, 59, 27, 0],
    [0, 0, 31, 65, 97, 129, 158, 182, 194, 186, 165, 137, 106, 73, 39, 5],
    [0, 3, 38, 73, 107, 142, 176, 208, 228, 214, 184, 151, 117, 82, 47, 11],
    [0, 5, 40, 75, 110, 145, 180, 215, 245, 223, 189, 154, 119, 83, 48, 13],
    [0, 1, 35, 70, 104, 137, 168, 196, 211, 201, 176, 144, 112, 79, 44, 9],
    [0, 0, 26, 58, 90, 119, 146, 167, 176, 170, 152, 127, 98, 67, 34, 1],
    [0, 0, 11, 42, 70, 97, 119, 134, 140, 137, 123, 103, 78, 49, 19, 0],
    [0, 0, 0, 21, 46, 70, 88, 100, 106, 103, 92, 74, 53, 28, 1, 0],
    [0, 0, 0, 0, 20, 40, 56, 66, 70, 68, 59, 45, 26, 4, 0, 0],
    [0, 0, 0, 0, 0, 9, 23, 32, 36, 33, 26, 13, 0, 0, 0, 0],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
]
SIZE = 16
BPP = 4
SUB, PAETH = 1, 4
ROW_FILTERS = [SUB] + [PAETH] * 13 + [SUB, SUB]   # rows 0, 14, 15 Sub; 1-13 Paeth
COMMENT = b"Lumora glow, 16x16 px"                   # 21 bytes of free text
MODIFIED = (2008, 1, 31, 18, 36, 46)


def raw_rows():
    return [bytes(v for a in row for v in (255, 255, 255, a)) for row in ALPHA]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - BPP] if i >= BPP else 0
        b = prev[i]
        c = prev[i - BPP] if i >= BPP else 0
        pred = a if kind == SUB else paeth(a, b, c)
        out.append((x - pred) & 0xFF)
    return bytes(out)


def deflate(data):
    # Level 9 with the filtered-data strategy, as PNG encoders use for filtered rows.
    z = zlib.compressobj(9, zlib.DEFLATED, 15, 8, zlib.Z_FILTERED)
    return z.compress(data) + z.flush()


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def build():
    rows = raw_rows()
    prev = bytes(SIZE * BPP)
    scanlines = b""
    for kind, row in zip(ROW_FILTERS, rows):
        scanlines += filter_row(kind, row, prev)
        prev = row
    assert len(COMMENT) == 21
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"bKGD", struct.pack(">HHH", 0, 0, 0))
            + chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))
            + chunk(b"tIME", struct.pack(">HBBBBB", *MODIFIED))
            + chunk(b"tEXt", b"Comment\x00" + COMMENT)
            + chunk(b"IDAT", deflate(scanlines))
            + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("blend.png")
    data = build()
    out.write_bytes(data)
    print(f"{out}: {len(data)} bytes")


if __name__ == "__main__":
    main()
