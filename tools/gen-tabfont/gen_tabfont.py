#!/usr/bin/python3
"""Builds the tablature glyph font "VornakSoundTab" (TrueType, 2048 units per em, ascent 1716,
descent 418) with one simple glyph for every character the tab view draws with it.

    gen_tabfont.py OUTPUT_FILE

The glyphs are plain geometric shapes; the output depends only on this file, so two runs give
identical bytes.
"""

import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 2048
ASCENT = 1716
DESCENT = 418
FAMILY = "VornakSoundTab"
FIXED_DATE = timestampFromString("Mon Jan  1 00:00:00 2024")
STYLE = "Regular"


# --- shapes -------------------------------------------------------------------------------
# Every shape is a list of closed polygons (lists of (x, y) points in font units). Overlapping
# polygons are fine: they are all wound the same way and TrueType fills by non-zero winding.

def _clockwise(points):
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    return points if area < 0 else list(reversed(points))


def rect(x0, y0, x1, y1):
    return [[(x0, y0), (x0, y1), (x1, y1), (x1, y0)]]


def polygon(points):
    return [list(points)]


def disc(cx, cy, r, steps=20):
    return [[(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
             for i in range(steps)]]


def ring(cx, cy, r, width, steps=24):
    points = [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
              for i in range(steps + 1)]
    return stroke(points, width)


def stroke(points, width):
    """A polyline drawn with square ends: one quadrilateral per segment plus round-ish joints."""
    shapes = []
    half = width / 2.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * half, dx / length * half
        shapes.append([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])
    for x, y in points[1:-1]:
        shapes += disc(x, y, half, 8)
    return shapes


def dashed(points, width, dash, gap):
    """A dashed polyline: dashes `dash` long with `gap` between them, along the whole line."""
    shapes = []
    on, left = True, dash
    current = [points[0]]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        pos = 0.0
        while pos < length:
            step = min(left, length - pos)
            pos += step
            x, y = x0 + (x1 - x0) * pos / length, y0 + (y1 - y0) * pos / length
            if on:
                current.append((x, y))
            left -= step
            if left <= 0:
                if on and len(current) > 1:
                    shapes += stroke(current, width)
                on = not on
                left = dash if on else gap
                current = [(x, y)]
    if on and len(current) > 1:
        shapes += stroke(current, width)
    return shapes


def arrow_head(x, y, angle, size, spread=0.45):
    """A filled triangle pointing along `angle` (radians) with its tip at (x, y), its sides `spread`
    radians either side of its axis."""
    back = angle + math.pi
    return polygon([(x, y),
                    (x + size * math.cos(back + spread), y + size * math.sin(back + spread)),
                    (x + size * math.cos(back - spread), y + size * math.sin(back - spread))])


def curve(p0, p1, p2, steps=12):
    """Points along a quadratic curve."""
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (i / steps for i in range(steps + 1))]


def translate(shapes, dx, dy, scale=1.0):
    return [[(x * scale + dx, y * scale + dy) for x, y in poly] for poly in shapes]


# Serif numerals for time signatures, centred on the baseline: about 700 wide, from -450 to 450.
# Each is a stroked outline (heavier on the curves' sides) with flat serifs where a stroke ends.

def arc(cx, cy, rx, ry, a0, a1, steps=16):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def serif(x, y, half=110, t=60):
    return rect(x - half, y - t / 2, x + half, y + t / 2)


def digit(ch):
    heavy, light = 130, 80
    if ch == "0":
        return ring_shape(350, 0, 250, 430, heavy)
    if ch == "1":
        return (rect(300, -450, 420, 450) + stroke([(300, 420), (160, 300)], light)
                + rect(170, -450, 550, -390))
    if ch == "2":
        return (stroke(arc(350, 190, 230, 230, 160, -40), heavy) + stroke([(520, 40), (110, -400)], heavy)
                + rect(110, -450, 610, -360) + serif(130, 260, 40, 120))
    if ch == "3":
        return (stroke(arc(340, 220, 210, 210, 150, -90), light + 20)
                + stroke(arc(340, -200, 240, 240, 90, -150), heavy)
                + rect(260, -10, 360, 40))
    if ch == "4":
        return (rect(420, -450, 530, 450) + stroke([(470, 440), (90, -160)], light)
                + rect(90, -200, 640, -120) + rect(330, -450, 620, -390))
    if ch == "5":
        return (rect(170, 360, 590, 450) + rect(170, 40, 270, 450)
                + stroke(arc(350, -170, 240, 250, 120, -150), heavy))
    if ch == "6":
        return (ring_shape(350, -190, 230, 250, heavy)
                + stroke(arc(600, 0, 470, 430, 180, 105), heavy))
    if ch == "7":
        return (rect(110, 360, 620, 450) + stroke([(600, 400), (290, -450)], heavy)
                + serif(130, 330, 40, 120))
    if ch == "8":
        return ring_shape(350, 230, 190, 200, light + 20) + ring_shape(350, -220, 235, 230, heavy)
    # "9": the 6 turned over.
    return [[(700 - x, -y) for x, y in poly] for poly in digit("6")]


def ring_shape(cx, cy, rx, ry, width):
    points = arc(cx, cy, rx, ry, 0, 360, 32)
    return stroke(points, width)


# The fractions of bend and whammy amounts are drawn 12 pixels high (174 units a pixel): a small
# numerator up left and denominator down right, each 5 pixels tall in strokes a pixel wide with
# square corners, a slash between them; about 11 pixels in all, so 1/4, 1/2 and 3/4 read apart.
SMALL_DIGITS = {
    # Polylines in a box 520 wide and 900 high, origin at the lower left.
    "1": [[(100, 700), (320, 900), (320, 0)]],
    "2": [[(40, 720), (160, 880), (380, 880), (480, 720), (480, 580), (40, 20), (520, 20)]],
    "3": [[(40, 880), (480, 880), (240, 520), (400, 500), (490, 380), (490, 150), (380, 20), (40, 20)]],
    "4": [[(380, 0), (380, 900), (30, 260), (520, 260)]],
}


def small_digit(ch, dx, dy):
    shapes = []
    for line in SMALL_DIGITS[ch]:
        shapes += stroke([(x + dx, y + dy) for x, y in line], 170)
    return shapes


def fraction(top, bottom):
    shapes = small_digit(top, 40, 800)
    shapes += small_digit(bottom, 700, -380)
    shapes += stroke([(230, -380), (1010, 1700)], 130)
    return shapes


def flags(count):
    shapes = rect(60, -200, 120, 900)
    for i in range(count):
        y = 900 - i * 230
        shapes += stroke(curve((120, y), (420, y - 120), (380, y - 420)), 80)
    return shapes


# JUCE sizes a font by ascent + descent (2134 units), so at height 20 one pixel is 106.7 units:
# chain glyphs advance 534 units, five pixels, and a chain drawn every five pixels joins up.
CHAIN_ADVANCE = 534


def wave(width=CHAIN_ADVANCE, amplitude=110, y=300):
    points = [(i * width / 16, y + amplitude * math.sin(2 * math.pi * i / 16)) for i in range(17)]
    return stroke(points, 70)


def glyph_shapes():
    g = {}
    for ch in "0123456789":
        g[ch] = (digit(ch), 760)
    g[":"] = (fraction("1", "4"), 1300)
    g[";"] = (fraction("1", "2"), 1300)
    g["\u037e"] = g[";"]
    g["<"] = (fraction("3", "4"), 1300)
    g["("] = (stroke(curve((60, 200), (500, 600), (940, 200)), 70), 1000)
    g[")"] = (stroke(curve((60, 500), (500, 100), (940, 500)), 70), 1000)
    g["="] = (rect(80, 0, 130, 1200) + rect(230, 0, 280, 1200), 360)
    g[">"] = ([[(x, y * 0.75) for x, y in poly] for poly in disc(250, 0, 200)] + rect(400, 0, 460, 1000), 560)
    g["?"] = (disc(200, 200, 90) + disc(200, 600, 90), 400)
    for i, ch in enumerate("ABCD"):
        g[ch] = (flags(i + 1), 560)
    g["E"] = (disc(160, 300, 110), 320)
    g["s"] = g["E"]
    # Rests: quarter (zigzag), then eighth to sixty-fourth: a hair-thin stem slanting down to the
    # left and, for each value, a big round blob with a thin hook to the stem. Nothing like the
    # strip's bold digits: no bar, no stroke as heavy as theirs, and taller than them.
    g["F"] = (stroke([(260, 1000), (120, 750), (320, 500), (160, 250), (300, 0)], 90), 460)
    for i, ch in enumerate("GHIJ"):
        shapes = stroke([(470, 960), (200, -300 - 200 * i)], 45)
        for k in range(i + 1):
            y = 900 - k * 270
            shapes += disc(150, y - 90, 125) + stroke(curve((150, y - 200), (330, y - 230), (470 - 40 * k, y + 50)), 45)
        g[ch] = (shapes, 600)
    g["a"] = (stroke([(100, 100), (700, 700)], 160) + stroke([(100, 700), (700, 100)], 160), 800)
    g["b"] = (rect(80, 200, 380, 500) + rect(480, 200, 780, 500), 860)
    g["c"] = (stroke([(400, 700), (700, 400), (400, 100), (100, 400), (400, 700)], 80), 800)
    g["d"] = (polygon([(400, 700), (700, 400), (400, 100), (100, 400)]), 800)
    # Bends, drawn in a box about 1000 units square above the baseline, in strokes a pixel wide at
    # the strip's 20 pixels.
    g["e"] = (stroke(curve((80, 100), (520, 100), (560, 820)), 100) + arrow_head(560, 1000, math.pi / 2, 320, 0.5), 800)
    g["f"] = (stroke(curve((80, 100), (420, 100), (440, 860)), 100) + stroke(curve((440, 860), (480, 300), (760, 240)), 100)
              + arrow_head(800, 120, -math.pi / 2.6, 320, 0.5), 1000)
    g["g"] = (stroke(curve((60, 100), (300, 100), (320, 800)), 100) + stroke(curve((320, 800), (380, 200), (560, 200)), 100)
              + stroke(curve((560, 200), (740, 200), (760, 800)), 100) + arrow_head(770, 1000, math.pi / 2, 320, 0.5), 1000)
    g["h"] = (dashed([(120, 80), (120, 840)], 100, 160, 100) + stroke([(120, 840), (640, 840)], 100)
              + arrow_head(840, 840, 0.0, 320, 0.5), 1000)
    g["i"] = (dashed([(120, 80), (120, 840)], 100, 160, 100) + stroke(curve((120, 840), (620, 840), (660, 260)), 100)
              + arrow_head(670, 80, -math.pi / 2, 320, 0.5), 900)
    g["k"] = (stroke([(80, 100), (520, 700)], 70), 600)
    g["l"] = (stroke([(80, 700), (520, 100)], 70), 600)
    g["m"] = (wave(), CHAIN_ADVANCE)
    g["n"] = (stroke([(i * CHAIN_ADVANCE / 4, 300 + (200 if i % 2 else -200)) for i in range(5)], 90), CHAIN_ADVANCE)
    # "tr": a t and an r from strokes.
    g["o"] = (stroke([(200, 0), (200, 1000)], 110) + stroke([(60, 700), (380, 700)], 90)
              + stroke([(200, 0), (380, 0)], 90) + stroke([(520, 0), (520, 700)], 110)
              + stroke(curve((520, 520), (620, 720), (860, 680)), 90), 960)
    for i, ch in enumerate("pqr"):
        shapes = []
        for k in range(i + 1):
            y = 200 + k * 260
            shapes += polygon([(80, y), (520, y + 180), (520, y + 300), (80, y + 120)])
        g[ch] = (shapes, 600)
    g["t"] = (stroke([(60, 800), (400, 200), (740, 800)], 70), 800)
    g["u"] = (stroke([(60, 900), (1400, 100)], 70), 1460)
    # The releases' brackets as tall as a dip's V, in dashes long enough to read at the strip's size.
    g["v"] = (dashed([(80, 200), (80, 800), (1200, 800), (1200, 200)], 70, 160, 100), 1280)
    g["w"] = (stroke([(60, 200), (400, 800), (740, 200)], 70), 800)
    g["x"] = (stroke([(60, 100), (1400, 900)], 70), 1460)
    g["y"] = (dashed([(80, 800), (80, 200), (1200, 200), (1200, 800)], 70, 160, 100), 1280)
    return g


def draw(shapes):
    pen = TTGlyphPen(None)
    for poly in shapes:
        pts = _clockwise([(round(x), round(y)) for x, y in poly])
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def build(path):
    shapes = glyph_shapes()
    chars = sorted(shapes)
    names = {ch: "uni%04X" % ord(ch) for ch in chars}
    order = [".notdef", "space"] + [names[ch] for ch in chars]

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", **{ord(ch): names[ch] for ch in chars}})

    # .notdef stays empty: a character the font lacks draws nothing.
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (600, 0), "space": (400, 0)}
    for ch in chars:
        outline, advance = shapes[ch]
        glyphs[names[ch]] = draw(outline)
    fb.setupGlyf(glyphs)
    for ch in chars:
        metrics[names[ch]] = (shapes[ch][1], fb.font["glyf"][names[ch]].xMin)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({"familyName": FAMILY, "styleName": STYLE,
                       "uniqueFontIdentifier": FAMILY + "-" + STYLE, "fullName": FAMILY + " " + STYLE,
                       "psName": FAMILY + "-" + STYLE, "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, achVendID="VKSD")
    fb.setupPost()
    # Fixed dates keep the output byte-identical from run to run.
    fb.setupHead(unitsPerEm=UPM, created=FIXED_DATE, modified=FIXED_DATE)
    fb.font.recalcTimestamp = False
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: gen_tabfont.py OUTPUT_FILE")
    build(sys.argv[1])
