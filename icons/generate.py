#!/usr/bin/env python3
"""Draws the application's icons and writes every icon file the build uses.

The artwork is a white, slanted "Z" on a rounded teal square; the tray image is
the same "Z" in black on a transparent background, as desktop trays and macOS
template images expect. Shapes are described in a unit square and rendered by
supersampling, so every size gets smooth edges from the same description.

Only the standard library is used (zlib and struct), so the icons can be
re-made on any machine: run `python3 icons/generate.py` from anywhere.
"""

import struct
import sys
import zlib
from pathlib import Path

ICON_DIR = Path(__file__).resolve().parent

# Samples per pixel along each axis: 4 x 4 samples give 17 coverage levels,
# which is plenty for edges at these sizes.
SUPERSAMPLING = 4

TEAL_TOP = (22, 158, 160)
TEAL_BOTTOM = (10, 112, 118)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


class RoundedSquare:
    def __init__(self, margin, radius):
        self.low = margin
        self.high = 1.0 - margin
        self.radius = radius

    def contains(self, x, y):
        if not (self.low <= x <= self.high and self.low <= y <= self.high):
            return False
        r = self.radius
        # Only the four corner boxes need the distance test.
        cx = min(max(x, self.low + r), self.high - r)
        cy = min(max(y, self.low + r), self.high - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


class ConvexPolygon:
    """A convex polygon given clockwise in screen coordinates (y grows down)."""

    def __init__(self, points):
        self.points = points
        self.edges = list(zip(points, points[1:] + points[:1]))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        x0, y0, x1, y1 = self.box
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        for (ax, ay), (bx, by) in self.edges:
            if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
                return False
        return True


def letter_z(left, top, right, bottom, stroke):
    """The three strokes of a "Z" inside the given box, as convex polygons."""
    slant = stroke * 0.35
    top_bar = ConvexPolygon([(left + slant, top), (right + slant, top),
                             (right, top + stroke), (left, top + stroke)])
    bottom_bar = ConvexPolygon([(left, bottom - stroke), (right, bottom - stroke),
                                (right - slant, bottom), (left - slant, bottom)])
    diagonal_width = stroke * 1.25
    diagonal = ConvexPolygon([(right - diagonal_width, top + stroke), (right, top + stroke),
                              (left + diagonal_width, bottom - stroke), (left, bottom - stroke)])
    return [top_bar, bottom_bar, diagonal]


def app_icon_colour(x, y, square=RoundedSquare(0.04, 0.22),
                    strokes=letter_z(0.27, 0.25, 0.73, 0.75, 0.13)):
    """Colour and alpha of the application icon at one point of the unit square."""
    if not square.contains(x, y):
        return None
    if any(s.contains(x, y) for s in strokes):
        return WHITE
    t = (y - square.low) / (square.high - square.low)
    return tuple(round(a + (b - a) * t) for a, b in zip(TEAL_TOP, TEAL_BOTTOM))


def tray_colour(x, y, strokes=letter_z(0.17, 0.16, 0.83, 0.84, 0.2)):
    """The tray image: the letter alone, black, filling most of the square."""
    return BLACK if any(s.contains(x, y) for s in strokes) else None


def render(size, colour_at):
    """Renders a shape function into straight (not premultiplied) RGBA rows."""
    n = SUPERSAMPLING
    samples = n * n
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    colour = colour_at((px + (sx + 0.5) / n) / size, y)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered:
                row += bytes((round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / samples)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png_bytes(rows):
    """Encodes RGBA rows as an 8-bit, non-interlaced PNG."""
    height = len(rows)
    width = len(rows[0]) // 4

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns_bytes(pngs_by_size):
    """An Apple icon file whose entries are PNG data, one per size."""
    entry_types = {16: b"icp4", 32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b""
    for size, png in sorted(pngs_by_size.items()):
        body += entry_types[size] + struct.pack(">I", len(png) + 8) + png
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico_bytes(pngs_by_size):
    """A Windows icon file whose images are stored as embedded PNG data."""
    entries = sorted(pngs_by_size.items())
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory = b""
    images = b""
    for size, png in entries:
        # A dimension of 256 is written as 0 in the one-byte fields.
        dimension = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(png), offset)
        images += png
        offset += len(png)
    return header + directory + images


def write(name, data):
    path = ICON_DIR / name
    path.write_bytes(data)
    print(f"{path} ({len(data)} bytes)")


def main():
    app_rows = {size: render(size, app_icon_colour) for size in (32, 128, 256)}
    app_pngs = {size: png_bytes(rows) for size, rows in app_rows.items()}
    write("32x32.png", app_pngs[32])
    write("128x128.png", app_pngs[128])
    write("128x128@2x.png", app_pngs[256])
    write("icon.icns", icns_bytes(app_pngs))
    write("icon.ico", ico_bytes(app_pngs))
    raw = b"".join(app_rows[32])
    assert len(raw) == 32 * 32 * 4
    write("32x32.rgba", raw)
    write("tray-template.png", png_bytes(render(44, tray_colour)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
