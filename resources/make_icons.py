#!/usr/bin/env python3
"""Draws Quirebay's icons into Graphics/*.png.

Standard library only: every icon is a few filled shapes on a 32-unit grid, rasterised with
4x4 supersampling and written as RGBA PNG. Shapes are bold and outlined so that they stay
readable when Qt scales them down to 22 and 16 pixels.

Run from anywhere: python3 resources/make_icons.py [size]
(--hicolor: the application icon in the desktop sizes, into hicolor/)
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis


def hexcolor(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


class Shape:
    """A point set in icon units with a bounding box."""

    def __init__(self, test, box):
        self.test = test
        self.box = box

    def __or__(self, other):
        return Shape(lambda x, y: self.test(x, y) or other.test(x, y), union_box(self.box, other.box))

    def __sub__(self, other):
        return Shape(lambda x, y: self.test(x, y) and not other.test(x, y), self.box)

    def __and__(self, other):
        return Shape(lambda x, y: self.test(x, y) and other.test(x, y), self.box)


def union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def rect(x0, y0, x1, y1, r=0.0):
    def test(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        if r <= 0:
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return Shape(test, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r0, r1):
    return circle(cx, cy, r1) - circle(cx, cy, r0)


def polygon(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]

    def test(x, y):
        inside = False
        n = len(pts)
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside

    return Shape(test, (min(xs), min(ys), max(xs), max(ys)))


def line(p0, p1, w):
    (ax, ay), (bx, by) = p0, p1
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    h = w / 2

    def test(x, y):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= h * h

    return Shape(test, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h))


def polyline(pts, w):
    s = line(pts[0], pts[1], w)
    for a, b in zip(pts[1:], pts[2:]):
        s = s | line(a, b, w)
    return s


def arc(cx, cy, r, w, a0, a1):
    """A thick arc from angle a0 to a1 (degrees, counter-clockwise, y up on screen)."""
    h = w / 2

    def test(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > h:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a0 % 360, (a1 - a0) % 360
        return (a - lo) % 360 <= hi

    return Shape(test, (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def outline(pts, w):
    return polyline(list(pts) + [pts[0]], w)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.scale = size / 32.0
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied

    def fill(self, shape, color):
        r, g, b, a = color
        x0, y0, x1, y1 = shape.box
        s = self.scale
        px0 = max(0, int(math.floor(x0 * s)))
        py0 = max(0, int(math.floor(y0 * s)))
        px1 = min(self.size, int(math.ceil(x1 * s)) + 1)
        py1 = min(self.size, int(math.ceil(y1 * s)) + 1)
        for py in range(py0, py1):
            for px in range(px0, px1):
                hits = 0
                for sy in range(SS):
                    y = (py + (sy + 0.5) / SS) / s
                    for sx in range(SS):
                        if shape.test((px + (sx + 0.5) / SS) / s, y):
                            hits += 1
                if hits:
                    cov = a * hits / (SS * SS)
                    p = self.px[py * self.size + px]
                    k = 1 - cov
                    p[0] = r * cov + p[0] * k
                    p[1] = g * cov + p[1] * k
                    p[2] = b * cov + p[2] * k
                    p[3] = cov + p[3] * k

    def outlined(self, shape, fillc, linec, w=1.6):
        """Fills shape in linec, then the shape shrunk by w in fillc (an inner outline)."""
        self.fill(shape, hexcolor(linec))
        self.fill(erode(shape, w), hexcolor(fillc))

    def png(self):
        raw = bytearray()
        for y in range(self.size):
            raw.append(0)
            for x in range(self.size):
                r, g, b, a = self.px[y * self.size + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                raw += bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data
                    + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

        hdr = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", hdr)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def erode(shape, w):
    """Points of shape whose neighbours at distance w (8 directions) are all inside too."""
    offs = [(w * math.cos(k * math.pi / 4), w * math.sin(k * math.pi / 4)) for k in range(8)]

    def test(x, y):
        return shape.test(x, y) and all(shape.test(x + dx, y + dy) for dx, dy in offs)

    return Shape(test, shape.box)


# Stroke glyphs on a 0..1 box (x right, y down), drawn with line width w.
def glyph(ch, x, y, wd, ht, w):
    def P(u, v):
        return (x + u * wd, y + v * ht)

    if ch == "1":
        return polyline([P(0.15, 0.25), P(0.55, 0.0), P(0.55, 1.0)], w)
    if ch == "2":
        return (arc(x + wd * 0.5, y + ht * 0.28, min(wd, ht) * 0.42, w, -40, 180)
                | polyline([P(0.85, 0.4), P(0.08, 1.0), P(0.95, 1.0)], w))
    if ch == "3":
        r = ht * 0.25
        return (arc(x + wd * 0.45, y + r, r, w, -90, 160)
                | arc(x + wd * 0.45, y + ht - r, r, w, -160, 90))
    if ch == "S":
        r = ht * 0.25
        return (arc(x + wd * 0.5, y + r, r, w, 10, 270)
                | arc(x + wd * 0.5, y + ht - r, r, w, 190, 90 + 360 - 360))
    if ch == "D":
        return (polyline([P(0.1, 0.0), P(0.1, 1.0)], w)
                | polyline([P(0.1, 0.0), P(0.45, 0.0)], w)
                | polyline([P(0.1, 1.0), P(0.45, 1.0)], w)
                | arc(x + wd * 0.45, y + ht * 0.5, ht * 0.5, w, -90, 90))
    raise ValueError(ch)


# ---------------------------------------------------------------------------------------------
# The icons.

def icon_quirebay(c):
    c.outlined(rect(6, 1.5, 26, 30.5, 3.5), "#4a5262", "#22262e", 1.5)
    c.fill(rect(9, 4.5, 23, 23.5, 1), hexcolor("#f1ede0"))
    for i, yy in enumerate((7.5, 11, 14.5, 18)):
        c.fill(rect(11, yy, 21 if i != 3 else 17, yy + 1.8), hexcolor("#7a7f8a"))
    c.fill(rect(11, 25.5, 21, 28, 1.2), hexcolor("#9aa3b5"))


def icon_select(c):
    plus = rect(12.5, 3, 19.5, 29, 1.5) | rect(3, 12.5, 29, 19.5, 1.5)
    c.outlined(plus, "#48c04f", "#1d6a22", 1.8)


def icon_unselect(c):
    c.outlined(rect(3, 12.5, 29, 19.5, 1.5), "#e5493e", "#8a1d15", 1.8)


def icon_exit(c):
    c.fill(rect(4, 2.5, 20, 29.5), hexcolor("#5a3b1a"))
    c.fill(rect(6, 4.5, 18, 29.5), hexcolor("#1f1f1f"))
    c.outlined(polygon([(6, 4.5), (15, 7), (15, 30.5), (6, 29.5)]), "#c08540", "#5a3b1a", 1.3)
    c.fill(circle(13, 18, 1.2), hexcolor("#f2d27a"))
    arrow = polygon([(16, 13.5), (23, 13.5), (23, 9), (31, 16.5), (23, 24), (23, 19.5), (16, 19.5)])
    c.outlined(arrow, "#e5493e", "#8a1d15", 1.5)


def gear(cx, cy, r_out, r_in, teeth):
    pts = []
    n = teeth * 4
    for k in range(n):
        a = 2 * math.pi * (k + 0.5) / n
        r = r_out if (k % 4) in (0, 1) else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def icon_config(c):
    g = gear(16, 16, 14.5, 10.5, 8) - circle(16, 16, 4.5)
    c.outlined(g, "#9aa4b0", "#3c434c", 1.7)
    c.fill(ring(16, 16, 4.5, 6), hexcolor("#3c434c"))


ARROW_UP = [(16, 2.5), (29, 15.5), (21, 15.5), (21, 29.5), (11, 29.5), (11, 15.5), (3, 15.5)]


def icon_up(c):
    c.outlined(polygon(ARROW_UP), "#4a8ee6", "#1b4d91", 1.7)


def icon_down(c):
    c.outlined(polygon([(x, 32 - y) for x, y in ARROW_UP]), "#4a8ee6", "#1b4d91", 1.7)


def icon_save(c):
    body = polygon([(3, 3), (25, 3), (29, 7), (29, 29), (3, 29)])
    c.outlined(body, "#3566b8", "#17315e", 1.6)
    c.fill(rect(9, 3, 22, 12), hexcolor("#17315e"))
    c.fill(rect(10.3, 4.2, 20.7, 11), hexcolor("#d5dbe3"))
    c.fill(rect(16.5, 5.5, 19.2, 9.8), hexcolor("#3566b8"))
    c.fill(rect(7, 16, 25, 29), hexcolor("#17315e"))
    c.fill(rect(8.3, 17.3, 23.7, 29), hexcolor("#fbfbf8"))
    c.fill(rect(10, 20, 22, 21.2), hexcolor("#9aa3b5"))
    c.fill(rect(10, 23.5, 22, 24.7), hexcolor("#9aa3b5"))


def list_lines(c, x0):
    for yy in (5, 14.5, 24):
        c.fill(rect(x0, yy, 29.5, yy + 3.5, 1.2), hexcolor("#56647a"))


def icon_enum(c):
    list_lines(c, 13)
    for ch, yy in (("1", 2.5), ("2", 12), ("3", 21.5)):
        c.fill(glyph(ch, 3, yy, 6.5, 8.5, 2.2), hexcolor("#1b4d91"))


def icon_unenum(c):
    list_lines(c, 13)
    cross = line((3, 5), (11, 27), 3.2) | line((11, 5), (3, 27), 3.2)
    c.fill(cross, hexcolor("#d0362b"))


def sort_bars(c, x0, color="#56647a"):
    for i, yy in enumerate((4, 11.5, 19, 26.5)):
        c.fill(rect(x0, yy, x0 + 5 + i * 4.5, yy + 3.5, 1.0), hexcolor(color))


def down_arrow(c, x, y0, y1, w=9):
    shaft = rect(x - 1.9, y0, x + 1.9, y1 - w * 0.6)
    head = polygon([(x - w / 2 - 0.5, y1 - w * 0.75), (x + w / 2 + 0.5, y1 - w * 0.75), (x, y1)])
    c.outlined(shaft | head, "#4a8ee6", "#1b4d91", 1.2)


def icon_sort(c):
    sort_bars(c, 13)
    down_arrow(c, 6.5, 2.5, 30)


def icon_bsort(c):
    sort_bars(c, 13)
    c.fill(polyline([(8.5, 3), (3, 8.5), (8.5, 14)], 2.6), hexcolor("#d9822b"))
    c.fill(polyline([(3.5, 18), (9, 23.5), (3.5, 29)], 2.6), hexcolor("#d9822b"))


def folder(c, x, y, w, h, fillc, linec):
    f = polygon([(x, y), (x + w * 0.4, y), (x + w * 0.5, y + 3), (x + w, y + 3), (x + w, y + h), (x, y + h)])
    c.outlined(f, fillc, linec, 1.3)


def icon_asort(c):
    folder(c, 13, 2, 17, 12, "#f2c14e", "#8a6512")
    folder(c, 13, 17, 17, 12, "#f2c14e", "#8a6512")
    c.fill(rect(16, 9, 27, 10.6), hexcolor("#8a6512"))
    c.fill(rect(16, 24, 27, 25.6), hexcolor("#8a6512"))
    down_arrow(c, 6.5, 2.5, 30)


def icon_bookshelf(c):
    wood, dark = "#b7793a", "#5a3b1a"
    c.fill(rect(2, 2, 30, 30), hexcolor(dark))
    c.fill(rect(3.5, 3.5, 28.5, 28.5), hexcolor("#3a2a18"))
    c.fill(rect(2, 14.5, 30, 17), hexcolor(wood))
    c.fill(rect(2, 27.5, 30, 30), hexcolor(wood))
    books = [(4, 5, "#d0362b"), (7.5, 7, "#2f6fc4"), (11, 6, "#3ca046"), (14.5, 4.5, "#e0a22a"),
             (18, 7.5, "#8a4cc0"), (21.5, 5.5, "#d0362b"), (25, 6.5, "#2f6fc4")]
    for x, top, col in books:
        c.fill(rect(x, top, x + 3, 14.5), hexcolor(col))
    for x, top, col in [(4, 20, "#3ca046"), (7.5, 18.5, "#e0a22a"), (11, 19.5, "#2f6fc4")]:
        c.fill(rect(x, top, x + 3, 27.5), hexcolor(col))
    c.fill(ring(21.5, 21, 3.6, 5.6), hexcolor("#f5f5f5"))
    c.fill(circle(21.5, 21, 3.6), hexcolor("#bfe3ff", 0.85))
    c.fill(line((25.5, 25), (29.5, 29.5), 2.8), hexcolor("#f5f5f5"))


def icon_books(c):
    stripes = [(20.5, 3, 28, "#3ca046"), (12.5, 5, 29, "#2f6fc4"), (4.5, 2, 27, "#d0362b")]
    for y, x0, x1, col in stripes:
        c.fill(rect(x0, y, x1, y + 7.5, 1.2), hexcolor("#2a2a2a"))
        c.fill(rect(x0 + 1.2, y + 1.2, x1 - 1.2, y + 6.3, 0.6), hexcolor(col))
        c.fill(rect(x1 - 6, y + 2, x1 - 1.2, y + 5.5), hexcolor("#f4efe0"))
        c.fill(rect(x0 + 3, y + 3, x0 + 8, y + 4.3), hexcolor("#f2d27a"))


def icon_umount(c):
    tri = polygon([(16, 3), (29.5, 18), (2.5, 18)])
    bar = rect(2.5, 22, 29.5, 28.5, 1.2)
    c.outlined(tri, "#5fa86a", "#24552b", 1.6)
    c.outlined(bar, "#5fa86a", "#24552b", 1.6)


def icon_qticon(c):
    c.outlined(rect(1.5, 1.5, 30.5, 30.5, 6), "#41cd52", "#1f7a2a", 1.2)
    c.fill(ring(12, 15, 4.3, 7.3), hexcolor("#ffffff"))
    c.fill(line((13.5, 17.5), (18, 23.5), 3), hexcolor("#ffffff"))
    c.fill(line((23.5, 8), (23.5, 22), 2.8) | line((19.5, 12.5), (28, 12.5), 2.6),
           hexcolor("#ffffff"))
    c.fill(arc(26.5, 22, 3, 2.8, 180, 300), hexcolor("#ffffff"))


def icon_revert(c):
    body = arc(16.5, 17, 10, 4.6, -130, 150)
    head = polygon([(0.8, 13.5), (12.5, 13.5), (6.7, 22.5)])
    c.fill(body | head, hexcolor("#8a4f0b"))
    c.fill(erode(body | head, 1.4), hexcolor("#f0a030"))


def icon_sd(c):
    card = polygon([(6, 2), (20.5, 2), (26.5, 8), (26.5, 30), (6, 30)])
    c.outlined(card, "#2c4a86", "#121f3d", 1.5)
    for x in (8.5, 12, 15.5, 19):
        c.fill(rect(x, 4, x + 2, 9), hexcolor("#e8c35a"))
    c.fill(rect(8.5, 14, 24, 27, 1.5), hexcolor("#f5f5f5"))
    c.fill(glyph("S", 9.6, 16.2, 6.2, 8.6, 1.8), hexcolor("#2c4a86"))
    c.fill(glyph("D", 16.7, 16.2, 6.2, 8.6, 1.8), hexcolor("#2c4a86"))


ICONS = {
    "quirebay.png": icon_quirebay,
    "select.png": icon_select,
    "unselect.png": icon_unselect,
    "exit.png": icon_exit,
    "config.png": icon_config,
    "up.png": icon_up,
    "down.png": icon_down,
    "save.png": icon_save,
    "enum.png": icon_enum,
    "unenum.png": icon_unenum,
    "sort.png": icon_sort,
    "bsort.png": icon_bsort,
    "asort.png": icon_asort,
    "bookshelf.png": icon_bookshelf,
    "books.png": icon_books,
    "umount.png": icon_umount,
    "qticon.png": icon_qticon,
    "revert.png": icon_revert,
    "SD.png": icon_sd,
}


# Sizes of the application icon that desktops look up in the hicolor theme.
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main():
    if sys.argv[1:] == ["--hicolor"]:
        base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hicolor")
        for size in HICOLOR_SIZES:
            out = os.path.join(base, "%dx%d" % (size, size), "apps")
            os.makedirs(out, exist_ok=True)
            c = Canvas(size)
            icon_quirebay(c)
            with open(os.path.join(out, "quirebay.png"), "wb") as f:
                f.write(c.png())
        return
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 32
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Graphics")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        c = Canvas(size)
        draw(c)
        with open(os.path.join(out, name), "wb") as f:
            f.write(c.png())


if __name__ == "__main__":
    main()
