#!/usr/bin/env python3
"""Draws the program's small bitmaps and icons (resources/images/<id>.png).

The images are our own: simple shapes in plain colours. Bitmaps are opaque with white (255, 255, 255) as
their transparent colour, as the drawing code expects; icons carry an alpha channel. Run it again after a
change and commit the PNG files.
"""
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
GREY = (128, 128, 128, 255)
HIGHLIGHT = (0, 120, 215, 255)
SELECTED = (0, 170, 0, 255)
CONNECTED = (255, 225, 0, 255)


class Image:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour)

    def triangle(self, points, colour):
        (x0, y0), (x1, y1), (x2, y2) = points

        def side(ax, ay, bx, by, px, py):
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax)

        for y in range(self.height):
            for x in range(self.width):
                d0 = side(x0, y0, x1, y1, x, y)
                d1 = side(x1, y1, x2, y2, x, y)
                d2 = side(x2, y2, x0, y0, x, y)
                if (d0 >= 0 and d1 >= 0 and d2 >= 0) or (d0 <= 0 and d1 <= 0 and d2 <= 0):
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - width // 2, y - width // 2, x - width // 2 + width, y - width // 2 + width, colour)

    def png(self):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def territory(colour, kind, selected):
    """An 18 x 18 territory mark: state (flag), region (large square), county (diamond), PSAP (house); a green
    border when selected."""
    image = Image(18, 18, WHITE)
    if selected:
        image.frame(0, 0, 18, 18, SELECTED)
    if kind == "state":
        image.rect(4, 3, 5, 16, BLACK)
        image.rect(5, 3, 15, 10, colour)
    elif kind == "region":
        image.rect(3, 3, 15, 15, colour)
        image.frame(3, 3, 15, 15, BLACK)
    elif kind == "county":
        image.triangle([(9, 2), (16, 9), (2, 9)], colour)
        image.triangle([(2, 9), (16, 9), (9, 16)], colour)
    else:
        image.triangle([(9, 2), (16, 8), (2, 8)], colour)
        image.rect(4, 8, 14, 16, colour)
        image.rect(8, 11, 10, 16, WHITE)
    return image


def radio(online, selected):
    """An 18 x 18 radio port: a handset with an aerial, green on yellow when its unit is connected, grey on white
    (transparent) when not; a green border when selected."""
    body = (0, 150, 0, 255) if online else GREY
    image = Image(18, 18, CONNECTED if online else WHITE)
    if selected:
        image.frame(0, 0, 18, 18, SELECTED)
    image.rect(5, 6, 13, 16, body)
    image.rect(7, 8, 11, 11, (220, 220, 220, 255))
    image.rect(11, 2, 12, 6, BLACK)
    return image


def workstation(online, selected, background=None):
    """An 18 x 18 workstation: a screen on a foot, blue on yellow when its unit is connected, grey on white
    (transparent) when not; a green border when selected. background overrides the yellow or white."""
    screen = (30, 90, 200, 255) if online else GREY
    image = Image(18, 18, background or (CONNECTED if online else WHITE))
    if selected:
        image.frame(0, 0, 18, 18, SELECTED)
    image.rect(3, 3, 15, 12, BLACK)
    image.rect(4, 4, 14, 11, screen)
    image.rect(8, 12, 10, 14, BLACK)
    image.rect(5, 14, 13, 15, BLACK)
    return image


def status_icon(kind):
    """18 x 18 status icons: success (green tick), failed (red cross), in progress (amber clock)."""
    image = Image(18, 18, CLEAR)
    if kind == "success":
        image.line(3, 9, 7, 13, (0, 160, 0, 255), 3)
        image.line(7, 13, 15, 4, (0, 160, 0, 255), 3)
    elif kind == "failed":
        image.line(4, 4, 14, 14, (210, 0, 0, 255), 3)
        image.line(14, 4, 4, 14, (210, 0, 0, 255), 3)
    else:
        image.disc(9, 9, 7, (230, 160, 0, 255))
        image.line(9, 9, 9, 4, BLACK)
        image.line(9, 9, 12, 11, BLACK)
    return image


def sort_icon(ascending):
    """16 x 16 sort marks: an upward triangle (ascending) or a downward one (descending)."""
    image = Image(16, 16, CLEAR)
    if ascending:
        image.triangle([(8, 4), (13, 11), (3, 11)], GREY)
    else:
        image.triangle([(3, 5), (13, 5), (8, 12)], GREY)
    return image


def unit_without_resource():
    image = Image(18, 18, CLEAR)
    image.frame(3, 5, 15, 13, GREY)
    image.rect(5, 8, 13, 10, GREY)
    return image


def application_icon(size):
    """The program's icon: a blue disc with three white waves."""
    image = Image(size, size, CLEAR)
    centre = size // 2
    image.disc(centre, centre, size // 2 - 1, (0, 84, 166, 255))
    for radius in (size // 8, size // 4, 3 * size // 8):
        for x in range(size):
            for y in range(size):
                d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
                if abs(d - radius) < 0.8 and x > centre:
                    image.put(x, y, WHITE)
    return image


def toolbar_strip():
    """Toolbar 349: six 32 x 32 buttons side by side on white (the transparent colour): reconnect unit, login,
    logout, connection list, send profile, help."""
    size = 32
    image = Image(size * 6, size, WHITE)
    blue = (0, 84, 166, 255)
    green = (0, 140, 60, 255)
    red = (190, 30, 30, 255)
    grey = (90, 90, 90, 255)
    # Reconnect unit: a unit box with a circular arrow.
    image.rect(6, 14, 26, 26, grey)
    image.frame(6, 14, 26, 26, (0, 0, 0, 255))
    image.line(10, 9, 22, 9, blue, 2)
    image.triangle([(22, 5), (27, 9), (22, 13)], blue)
    # Login: a door with an arrow going in.
    x = size
    image.frame(x + 16, 4, x + 28, 28, grey)
    image.line(x + 3, 16, x + 18, 16, green, 3)
    image.triangle([(x + 16, 10), (x + 23, 16), (x + 16, 22)], green)
    # Logout: a door with an arrow going out.
    x = 2 * size
    image.frame(x + 4, 4, x + 16, 28, grey)
    image.line(x + 12, 16, x + 25, 16, red, 3)
    image.triangle([(x + 24, 10), (x + 30, 16), (x + 24, 22)], red)
    # Connection list: three rows with connecting lines.
    x = 3 * size
    for row in (6, 14, 22):
        image.rect(x + 4, row, x + 10, row + 5, blue)
        image.line(x + 12, row + 2, x + 28, row + 2, grey)
    # Send profile: a sheet with an arrow.
    x = 4 * size
    image.rect(x + 5, 4, x + 19, 24, (240, 240, 200, 255))
    image.frame(x + 5, 4, x + 19, 24, grey)
    image.line(x + 14, 20, x + 26, 20, green, 3)
    image.triangle([(x + 24, 14), (x + 30, 20), (x + 24, 26)], green)
    # Help: a question mark in a disc.
    x = 5 * size
    image.disc(x + 16, 16, 13, blue)
    image.line(x + 12, 10, x + 20, 10, WHITE, 2)
    image.line(x + 20, 10, x + 20, 15, WHITE, 2)
    image.line(x + 16, 15, x + 20, 15, WHITE, 2)
    image.line(x + 16, 15, x + 16, 19, WHITE, 2)
    image.rect(x + 15, 22, x + 18, 25, WHITE)
    return image


def reports_toolbar_strip():
    """Toolbar 348 of the System Reports window: two 32 x 32 buttons on white (the transparent colour): the connected
    users list and the SIP servers status."""
    size = 32
    image = Image(size * 2, size, WHITE)
    blue = (0, 84, 166, 255)
    green = (0, 150, 60, 255)
    red = (190, 30, 30, 255)
    grey = (90, 90, 90, 255)
    # Connected users list: two persons beside the lines of a list.
    for cx, colour in ((8, blue), (17, (0, 120, 200, 255))):
        image.disc(cx, 10, 4, colour)
        image.rect(cx - 5, 16, cx + 6, 27, colour)
    for row in (8, 14, 20, 26):
        image.line(24, row, 30, row, grey, 2)
    # SIP servers status: a server cabinet with two drive slots and a green and a red status light.
    x = size
    image.rect(x + 7, 3, x + 25, 29, (210, 214, 220, 255))
    image.frame(x + 7, 3, x + 25, 29, BLACK)
    for top in (7, 14):
        image.rect(x + 10, top, x + 22, top + 4, grey)
    image.disc(x + 12, 23, 2, green)
    image.disc(x + 20, 23, 2, red)
    return image


def splash():
    """The start-up picture: a mast sending waves over a row of linked units, on a blue ground."""
    width, height = 475, 371
    image = Image(width, height, WHITE)
    for y in range(height):
        shade = (0, 40 + 60 * y // height, 90 + 90 * y // height, 255)
        for x in range(width):
            image.pixels[y][x] = shade
    mast_x, mast_top = 110, 90
    image.triangle(((mast_x, mast_top), (mast_x - 28, 250), (mast_x + 28, 250)), (200, 210, 225, 255))
    image.triangle(((mast_x, mast_top + 30), (mast_x - 16, 250), (mast_x + 16, 250)), (0, 60, 120, 255))
    for radius in (40, 75, 110, 145):
        for y in range(max(0, mast_top - radius), min(height, mast_top + radius + 1)):
            for x in range(mast_x, min(width, mast_x + radius + 1)):
                d = ((x - mast_x) ** 2 + (y - mast_top) ** 2) ** 0.5
                if abs(d - radius) < 2.5 and abs(y - mast_top) < 0.7 * (x - mast_x) + 1:
                    image.put(x, y, WHITE)
    boxes = [(60 + i * 95, 290) for i in range(4)]
    for (x, y), (next_x, _) in zip(boxes, boxes[1:]):
        image.line(x + 20, y + 12, next_x, y + 12, (255, 200, 0, 255), 3)
    for x, y in boxes:
        image.rect(x, y, x + 40, y + 24, (230, 235, 245, 255))
        image.frame(x, y, x + 40, y + 24, BLACK)
        image.rect(x + 6, y + 8, x + 12, y + 14, (0, 170, 60, 255))
    image.frame(0, 0, width, height, BLACK)
    return image


def group(selected):
    """An 18 x 18 group: three heads side by side; a green border when selected."""
    image = Image(18, 18, WHITE)
    if selected:
        image.frame(0, 0, 18, 18, SELECTED)
    for x in (4, 9, 14):
        image.disc(x, 7, 2, (120, 60, 160, 255))
        image.rect(x - 2, 10, x + 3, 15, (120, 60, 160, 255))
    return image


def images():
    # 267 to 282 are plain and selected pairs (state, region, county, PSAP, radio port and workstation without and
    # with a connection or configuration file); the groups pair and a spare pair follow. The territory tree's image
    # list is the run 267 to 286 (image i = bitmap 267 + i).
    yield 283, group(False)
    yield 284, group(True)
    yield 285, group(False)
    yield 286, group(True)
    yield 267, territory((160, 0, 160, 255), "state", False)
    yield 268, territory((160, 0, 160, 255), "state", True)
    yield 269, territory((0, 90, 180, 255), "region", False)
    yield 270, territory((0, 90, 180, 255), "region", True)
    yield 271, territory((0, 150, 150, 255), "county", False)
    yield 272, territory((0, 150, 150, 255), "county", True)
    yield 273, territory((220, 110, 0, 255), "psap", False)
    yield 274, territory((220, 110, 0, 255), "psap", True)
    yield 275, radio(False, False)
    yield 276, radio(False, True)
    yield 277, radio(True, False)
    yield 278, radio(True, True)
    yield 279, workstation(False, False)
    yield 280, workstation(False, True)
    yield 281, workstation(True, False)
    yield 282, workstation(True, True)
    yield 369, status_icon("success")
    yield 370, status_icon("failed")
    yield 371, status_icon("progress")
    yield 376, sort_icon(True)
    yield 377, sort_icon(False)
    yield 378, workstation(False, False)
    yield 379, workstation(True, False, WHITE)
    yield 382, unit_without_resource()
    yield 391, application_icon(32)
    yield 394, application_icon(32)
    yield 349, toolbar_strip()
    yield 348, reports_toolbar_strip()
    yield 396, splash()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources",
                                                                  "images")
    os.makedirs(folder, exist_ok=True)
    for resource_id, image in images():
        with open(os.path.join(folder, "%d.png" % resource_id), "wb") as out:
            out.write(image.png())


if __name__ == "__main__":
    main()
