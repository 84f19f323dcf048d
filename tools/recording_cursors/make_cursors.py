#!/usr/bin/env python3
"""Draws the two recording cursors (a red arrow and a red hand, 32x32) as Windows cursor files.

    python3 tools/recording_cursors/make_cursors.py icons/

Each file holds one 32-bit BGRA bitmap with its AND mask and hotspot. Standard library only.
"""

import struct
import sys
from pathlib import Path

SIZE = 32
FILL = (226, 38, 38)      # red, RGB
OUTLINE = (70, 0, 0)      # dark red edge, so the cursor reads on red and white alike

ARROW = [(1, 1), (1, 24), (7, 18), (11, 28), (15, 26), (11, 17), (19, 17)]


def inside_polygon(points, x, y):
    crossings = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            crossings = not crossings
    return crossings


def arrow_shape(x, y):
    return inside_polygon(ARROW, x + 0.5, y + 0.5)


def rounded_box(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def hand_shape(x, y):
    # A pointing hand: the index finger up, three folded fingers and the palm below it.
    return (rounded_box(x, y, 10, 1, 14, 18, 2)
            or rounded_box(x, y, 15, 9, 18, 18, 2)
            or rounded_box(x, y, 19, 10, 22, 19, 2)
            or rounded_box(x, y, 23, 12, 26, 20, 2)
            or rounded_box(x, y, 5, 13, 10, 21, 2)
            or rounded_box(x, y, 8, 15, 26, 29, 4))


def pixels(shape):
    """Rows top to bottom of (r, g, b, a): filled, with a one-pixel outline inside the edge."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not shape(x, y):
                row.append((0, 0, 0, 0))
                continue
            edge = any(not shape(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            row.append((*(OUTLINE if edge else FILL), 255))
        rows.append(row)
    return rows


def cursor_file(rows, hotspot):
    bitmap = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    for row in reversed(rows):  # bottom-up
        bitmap += b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in row)
    for row in reversed(rows):  # AND mask: 1 where transparent, rows padded to 32 bits
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        bitmap += struct.pack(">I", bits)
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(bitmap), 6 + 16)
    return header + entry + bitmap


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "icons")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "recording-cursor.cur").write_bytes(cursor_file(pixels(arrow_shape), (1, 1)))
    (folder / "recording-hand.cur").write_bytes(cursor_file(pixels(hand_shape), (12, 1)))


if __name__ == "__main__":
    main()
