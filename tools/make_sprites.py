#!/usr/bin/env python3
"""Writes the screen sprites content/sprites/*.png: the lock picture of the
level select screens, panel and button backgrounds, the scrollbar parts and
a few icons. Plain Python (zlib), no packages: each picture is drawn from
simple shapes, antialiased by 4x4 supersampling."""
import math
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "content" / "sprites"


def png(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(size, layers):
    """layers: list of (inside(x, y) -> bool over 0..1 coordinates, colour). Later layers cover earlier."""
    w, h = size
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    x, y = (px + (sx + 0.5) / 4) / w, (py + (sy + 0.5) / 4) / h
                    colour = (0, 0, 0, 0)
                    for inside, c in layers:
                        if inside(x, y):
                            colour = c
                    a = colour[3] / 255
                    for i in range(3):
                        acc[i] += colour[i] * a
                    acc[3] += a
            alpha = acc[3] / 16
            if alpha > 0:
                px_colour = tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha * 255),)
            else:
                px_colour = (0, 0, 0, 0)
            row.append(px_colour)
        rows.append(row)
    return png(w, h, rows)


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = [side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def bar(x0, y0, x1, y1, half):
    """A thick line from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half
    return inside


def gear(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    teeth = 0.36 + 0.06 * (1 if math.cos(8 * math.atan2(dy, dx)) > 0 else -1)
    return 0.14 <= r <= teeth


WHITE = (255, 255, 255, 255)
GOLD = (232, 186, 64, 255)
DARK = (40, 44, 52, 255)
SHADE = (24, 26, 32, 235)
EDGE = (150, 156, 170, 255)

SPRITES = {
    # A padlock: shackle ring over a body with a keyhole.
    "lock": ((64, 64), [
        (lambda x, y: ring(0.5, 0.42, 0.16, 0.24)(x, y) and y < 0.45, GOLD),
        (rounded(0.22, 0.42, 0.78, 0.88, 0.06), GOLD),
        (circle(0.5, 0.6, 0.06), DARK),
        (box(0.47, 0.6, 0.53, 0.76), DARK),
    ]),
    "panel": ((64, 64), [(rounded(0.0, 0.0, 1.0, 1.0, 0.12), EDGE), (rounded(0.04, 0.04, 0.96, 0.96, 0.1), SHADE)]),
    "button": ((64, 32), [(rounded(0.0, 0.0, 1.0, 1.0, 0.2), EDGE), (rounded(0.03, 0.06, 0.97, 0.94, 0.18), (62, 92, 150, 255))]),
    "button_disabled": ((64, 32), [(rounded(0.0, 0.0, 1.0, 1.0, 0.2), (90, 90, 90, 255)),
                                   (rounded(0.03, 0.06, 0.97, 0.94, 0.18), (60, 60, 64, 255))]),
    "scroll_track": ((64, 16), [(rounded(0.0, 0.1, 1.0, 0.9, 0.08), (70, 74, 84, 255))]),
    "scroll_handle": ((32, 32), [(circle(0.5, 0.5, 0.45), WHITE), (circle(0.5, 0.5, 0.3), (62, 92, 150, 255))]),
    "icon_play": ((64, 64), [(triangle((0.3, 0.2), (0.3, 0.8), (0.8, 0.5)), WHITE)]),
    "icon_settings": ((64, 64), [(gear, WHITE)]),
    "icon_quit": ((64, 64), [(bar(0.25, 0.25, 0.75, 0.75, 0.07), WHITE), (bar(0.75, 0.25, 0.25, 0.75, 0.07), WHITE)]),
    "icon_link": ((64, 64), [(ring(0.38, 0.5, 0.1, 0.17), WHITE), (ring(0.62, 0.5, 0.1, 0.17), WHITE)]),
    "icon_back": ((64, 64), [(triangle((0.7, 0.2), (0.7, 0.8), (0.2, 0.5)), WHITE)]),
}


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for name, (size, layers) in SPRITES.items():
        (OUT / f"{name}.png").write_bytes(draw(size, layers))
        print(f"wrote sprites/{name}.png")
