#!/usr/bin/env python3
"""Writes the seed corpus of the artwork fuzz target: tiny pictures of each kind the reader
meets (PNG pixel kinds and interlacing, baseline and progressive JPEG, GIF), and the headers
that once crashed the window, built byte by byte:  make_artwork_seeds.py OUT_DIR"""
import struct
import sys
import zlib
from pathlib import Path


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, raw_rows, extra=(), interlace=0):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    for kind, data in extra:
        out += chunk(kind, data)
    return out + chunk(b"IDAT", zlib.compress(raw_rows, 9)) + chunk(b"IEND", b"")


def rows(row_bytes_list):
    return b"".join(b"\x00" + r for r in row_bytes_list)


def adam7(width, height, pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = b"".join(pixel(x, y) for x in range(x0, width, dx))
            if row:
                raw += b"\x00" + row
    return raw


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def one_code_table(table_class):
    # One code of length 1 for symbol 0: DC category 0, or AC end of block / end-of-band run.
    return segment(0xC4, bytes([table_class, 1] + [0] * 15 + [0]))


def jpeg(components, progressive=False):
    ids = list(range(1, components + 1))
    out = b"\xFF\xD8" + segment(0xDB, b"\x00" + b"\x01" * 64)
    frame = struct.pack(">BHHB", 8, 8, 8, components) + b"".join(bytes([i, 0x11, 0]) for i in ids)
    out += segment(0xC2 if progressive else 0xC0, frame)
    # Every block is level 128: DC difference 0 then end of block, one bit each, padded with ones.
    bits = "0" * (components if progressive else 2 * components)
    data = int((bits + "1" * (8 - len(bits) % 8 if len(bits) % 8 else 0)), 2).to_bytes((len(bits) + 7) // 8, "big")
    if not progressive:
        scan = bytes([components]) + b"".join(bytes([i, 0x00]) for i in ids) + b"\x00\x3F\x00"
        return out + one_code_table(0x00) + one_code_table(0x10) + segment(0xDA, scan) + data + b"\xFF\xD9"
    out += one_code_table(0x00)
    out += segment(0xDA, bytes([components]) + b"".join(bytes([i, 0x00]) for i in ids) + b"\x00\x00\x00") + data
    out += one_code_table(0x10)
    for i in ids:   # one AC band scan per component: a single end-of-band run
        out += segment(0xDA, bytes([1, i, 0x00, 1, 63, 0])) + b"\x7F"
    return out + b"\xFF\xD9"


def gif(width, height):
    screen = struct.pack("<6sHHBBB", b"GIF89a", width, height, 0x80, 0, 0) + b"\x00\x00\x00\xFF\xFF\xFF"
    image = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02\x02\x44\x01\x00"
    return screen + image + b";"


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    seeds = {
        "rgba.png": png(2, 1, 8, 6, rows([b"\xFF\x00\x00\xFF\x00\x00\xFF\x80"])),
        "palette-trns.png": png(2, 1, 8, 3, rows([b"\x00\x01"]), [(b"PLTE", b"\x00\xC8\x00\x09\x09\x09"), (b"tRNS", b"\xFF\x00")]),
        "grey16.png": png(2, 1, 16, 0, rows([b"\xFF\xFF\x00\x00"])),
        "grey-alpha.png": png(1, 1, 8, 4, rows([b"\x64\xFF"])),
        "grey1bit.png": png(8, 2, 1, 0, rows([b"\xA5", b"\x5A"])),
        "interlaced.png": png(3, 3, 8, 2, adam7(3, 3, lambda x, y: bytes([40 * x, 40 * y, 200])), interlace=1),
        "grey.jpg": jpeg(1),
        "colour.jpg": jpeg(3),
        "progressive.jpg": jpeg(1, progressive=True),
        "tiny.gif": gif(1, 1),
        # Headers that once took the window down: now refused before decoding.
        "regression-png-million-squared.png": png(1000000, 1000000, 8, 6, rows([b"\x00" * 8] * 2)),
        "regression-jpeg-65500-squared.jpg": jpeg(1).replace(b"\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08", b"\xFF\xC0\x00\x0B\x08\xFF\xDC\xFF\xDC"),
        "regression-gif-65535-squared.png": gif(65535, 65535),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
