#!/usr/bin/env python3
"""Checks the demo tour's screenshot of its video stage: inside the video's frame it must show
the clip's picture (the clip's night ground is a gradient of many shades), not the empty card
(one flat colour), so the stage is photographed only once the first picture is there.

    video_shot.py SHOTS_FOLDER
"""
import struct
import sys
import zlib
from pathlib import Path


def read_png(path):
    """Width, height and rows of RGB(A) bytes of an 8-bit, non-interlaced PNG."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is no PNG")
    at, idat = 8, b""
    width = height = channels = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read here")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def main():
    shots = Path(sys.argv[1])
    found = sorted(shots.glob("*-video.png"))
    if not found:
        print(f"no screenshot of the video stage in {shots}")
        return 1
    width, height, channels, rows = read_png(found[0])
    # The frame lies in the middle of the page (940 x 580 of 1080 x 1920, 80 above the centre);
    # its inner part, in rows counted from the top of the picture.
    sx, sy = width / 1080, height / 1920
    shades = set()
    for y in range(int(660 * sy), int(1100 * sy), 4):
        row = rows[y]
        for x in range(int(160 * sx), int(920 * sx), 4):
            shades.add(row[x * channels:x * channels + 3])
    if len(shades) < 24:
        print(f"{found[0]}: the video's frame shows {len(shades)} shades: no picture of the clip yet")
        return 1
    print(f"{found[0]}: the video's frame shows the clip ({len(shades)} shades)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
