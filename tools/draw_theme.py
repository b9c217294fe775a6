#!/usr/bin/env python3
"""Draws the built-in theme picture into resources/theme/theme.png.

One 400 x 170 RGBA sheet holds every skin piece at the rectangles that
tools/pack_theme.py writes into the theme's element table (the two lists must
change together). The look is flat and light: thin dark-grey glyphs on
transparent caption buttons, a grey wash on hover, red behind the close cross,
white rounded button faces and the catalogue's sky blue for the checked marks.

Shapes are drawn at SCALE times the size and reduced, which gives clean
anti-aliased edges without any drawing library beyond PIL.
Run with Debian's python3: /usr/bin/python3 tools/draw_theme.py
"""
import math
import os

from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "theme", "theme.png")

SCALE = 8
SHEET = (400, 170)

BLUE = (0, 175, 249)
BLUE_DEEP = (0, 140, 214)
GLYPH = (85, 85, 85, 255)
GLYPH_DARK = (34, 34, 34, 255)
WASH_HOVER = (0, 0, 0, 22)
WASH_DOWN = (0, 0, 0, 44)
RED = (232, 17, 35, 255)
RED_DOWN = (196, 43, 28, 255)
WHITE = (255, 255, 255, 255)


class Tile:
    """A supersampled drawing surface for one w x h piece of the sheet."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.im = Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.im)

    def s(self, *v):
        return [x * SCALE for x in v]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0, radius=0.0):
        self.d.rounded_rectangle(self.s(x0, y0, x1, y1), radius=radius * SCALE, fill=fill,
                                 outline=outline, width=int(round(width * SCALE)))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0):
        self.d.ellipse(self.s(x0, y0, x1, y1), fill=fill, outline=outline, width=int(round(width * SCALE)))

    def line(self, points, fill, width=1.0):
        pts = [(x * SCALE, y * SCALE) for x, y in points]
        self.d.line(pts, fill=fill, width=int(round(width * SCALE)), joint="curve")
        r = width * SCALE / 2  # round caps
        for x, y in (pts[0], pts[-1]):
            self.d.ellipse([x - r, y - r, x + r, y + r], fill=fill)

    def polygon(self, points, fill):
        self.d.polygon([(x * SCALE, y * SCALE) for x, y in points], fill=fill)

    def done(self):
        return self.im.resize((self.w, self.h), Image.LANCZOS)


def paste(sheet, tile_image, x, y):
    sheet.alpha_composite(tile_image, (x, y))


# ---------------------------------------------------------------- shadows

def shadow(w, h, content, offset, blur, alpha, body=None, border=None):
    """A soft dark shadow around the content rectangle (left, top, right,
    bottom inside the piece), falling by `offset`. The engine clips the
    content away for window shadows; the menu piece also paints its body."""
    big = Image.new("L", (w * 4, h * 4), 0)
    l, t, r, b = content
    ImageDraw.Draw(big).rectangle([(l + offset[0]) * 4, (t + offset[1]) * 4,
                                   (r + offset[0]) * 4 - 1, (b + offset[1]) * 4 - 1], fill=alpha)
    mask = big.filter(ImageFilter.GaussianBlur(blur * 4)).resize((w, h), Image.LANCZOS)
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    im.putalpha(mask)
    if body is not None:
        d = ImageDraw.Draw(im)
        d.rectangle([l, t, r - 1, b - 1], fill=body)
        if border is not None:
            d.rectangle([l, t, r - 1, b - 1], outline=border)
    return im


def window_shadow(w, h, content, ramp, strength, weight_x, weight_y):
    """The shadow around a top-level window. The picture is nine-grid
    stretched over the whole layered window, so its outer rows and columns
    land on the window's outer band whatever margins the window keeps: the
    alpha therefore rises with the distance from the picture's outer edge
    (0 at the edge, full after `ramp` pixels) rather than from the content,
    and a narrow band (the setup keeps 8 pixels) still shows a soft shadow.
    Weights that grow to the right and downwards across the content
    (`content`: left, top, right, bottom) make it fall that way; they stay
    constant across each band, so that every band only fades outward."""
    left, top, right, bottom = content

    def across(v, low, high):
        return min(max((v - low) / (high - low), 0.0), 1.0)

    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))

    def rise(e):
        t = min(max(e / ramp, 0.0), 1.0)
        return t * t * (3 - 2 * t)

    for y in range(h):
        ey = min(y + 0.5, h - y - 0.5)
        wy = weight_y[0] + (weight_y[1] - weight_y[0]) * across(y, top, bottom)
        for x in range(w):
            ex = min(x + 0.5, w - x - 0.5)
            wx = weight_x[0] + (weight_x[1] - weight_x[0]) * across(x, left, right)
            a = strength * wx * wy * rise(ex) * rise(ey)
            im.putpixel((x, y), (0, 0, 0, int(round(a))))
    return im


# ---------------------------------------------------------------- caption buttons

def caption_face(w, h, state, close=False):
    t = Tile(w, h)
    if state == "highlight":
        t.rect(0, 0, w, h, fill=RED if close else WASH_HOVER)
    elif state == "down":
        t.rect(0, 0, w, h, fill=RED_DOWN if close else WASH_DOWN)
    if close and state != "normal":
        colour = WHITE
    else:
        colour = GLYPH if state == "normal" else GLYPH_DARK
    return t, colour


def glyph_close(t, c):
    cx, cy, r = t.w / 2, t.h / 2, 4.6
    t.line([(cx - r, cy - r), (cx + r, cy + r)], c, 1.3)
    t.line([(cx - r, cy + r), (cx + r, cy - r)], c, 1.3)


def glyph_max(t, c):
    cx, cy = t.w / 2, t.h / 2
    t.rect(cx - 4.5, cy - 4.5, cx + 4.5, cy + 4.5, outline=c, width=1.2, radius=1)


def glyph_restore(t, c):
    cx, cy = t.w / 2, t.h / 2
    t.line([(cx - 2.2, cy - 4.6), (cx + 4.6, cy - 4.6), (cx + 4.6, cy + 2.2)], c, 1.1)
    t.rect(cx - 4.6, cy - 2.4, cx + 2.4, cy + 4.6, outline=c, width=1.1, radius=0.8)


def glyph_min(t, c):
    cx, cy = t.w / 2, t.h / 2
    t.line([(cx - 4.6, cy + 0.5), (cx + 4.6, cy + 0.5)], c, 1.3)


def glyph_menu(t, c):
    cx, cy = t.w / 2, t.h / 2
    for dy in (-3.5, 0, 3.5):
        t.line([(cx - 5, cy + dy), (cx + 5, cy + dy)], c, 1.2)


def glyph_skin(t, c):
    # a small shirt outline: the skin (look) switch
    cx, cy = t.w / 2, t.h / 2
    t.line([(cx - 2, cy - 4.5), (cx - 5.2, cy - 2.6), (cx - 4, cy), (cx - 2.8, cy - 0.6),
            (cx - 2.8, cy + 4.5), (cx + 2.8, cy + 4.5), (cx + 2.8, cy - 0.6), (cx + 4, cy),
            (cx + 5.2, cy - 2.6), (cx + 2, cy - 4.5), (cx, cy - 3.2), (cx - 2, cy - 4.5)], c, 1.0)


def glyph_setting(t, c):
    cx, cy = t.w / 2, t.h / 2
    for k in range(8):
        a = k * math.pi / 4
        t.line([(cx + 3.2 * math.cos(a), cy + 3.2 * math.sin(a)),
                (cx + 5.4 * math.cos(a), cy + 5.4 * math.sin(a))], c, 1.6)
    t.ellipse(cx - 3.8, cy - 3.8, cx + 3.8, cy + 3.8, outline=c, width=1.3)
    t.ellipse(cx - 1.3, cy - 1.3, cx + 1.3, cy + 1.3, outline=c, width=1.0)


def glyph_report(t, c):
    # a speech bubble: feedback
    cx, cy = t.w / 2, t.h / 2
    t.rect(cx - 5.5, cy - 4.5, cx + 5.5, cy + 2.5, outline=c, width=1.1, radius=1.5)
    t.line([(cx - 2.5, cy + 2.5), (cx - 3.5, cy + 5.2), (cx, cy + 2.6)], c, 1.1)
    for dx in (-2.5, 0, 2.5):
        t.ellipse(cx + dx - 0.7, cy - 1.7, cx + dx + 0.7, cy - 0.3, fill=c)


CAPTION = [
    # glyph, (w, h), x of each state (normal, highlight, down), y, close
    (glyph_close, (33, 26), (0, 34, 68), 0, True),
    (glyph_max, (31, 26), (0, 32, 64), 26, False),
    (glyph_min, (25, 26), (0, 26, 52), 52, False),
    (glyph_menu, (28, 26), (0, 29, 58), 78, False),
    (glyph_restore, (28, 26), (89, 121, 153), 78, False),
    (glyph_skin, (13, 26), (185, 199, 213), 78, False),
    (glyph_setting, (16, 26), (230, 250, 270), 78, False),
    (glyph_report, (17, 26), (289, 310, 331), 78, False),
]
STATES = ("normal", "highlight", "down")


# ---------------------------------------------------------------- buttons and boxes

def button_face(state):
    t = Tile(15, 26)
    fill, border = {
        "normal": ((255, 255, 255, 255), (204, 204, 204, 255)),
        "highlight": ((235, 248, 255, 255), BLUE + (255,)),
        "down": ((209, 238, 253, 255), BLUE_DEEP + (255,)),
    }[state]
    t.rect(0.5, 0.5, 14.5, 25.5, fill=fill, outline=border, width=1.0, radius=3.5)
    return t.done()


def check_box(state):
    t = Tile(17, 17)
    if state == "checked":
        t.rect(1, 1, 16, 16, fill=BLUE + (255,), radius=2.5)
        t.line([(4.6, 8.8), (7.4, 11.6), (12.6, 5.6)], WHITE, 1.7)
    else:
        border = BLUE + (255,) if state == "highlight" else (170, 170, 170, 255)
        t.rect(1.5, 1.5, 15.5, 15.5, fill=WHITE, outline=border, width=1.0, radius=2.5)
    return t.done()


def radio_box(state):
    t = Tile(17, 17)
    if state == "checked":
        t.ellipse(1, 1, 16, 16, fill=BLUE + (255,))
        t.ellipse(5.5, 5.5, 11.5, 11.5, fill=WHITE)
    else:
        border = BLUE + (255,) if state == "highlight" else (170, 170, 170, 255)
        t.ellipse(1.5, 1.5, 15.5, 15.5, fill=WHITE, outline=border, width=1.0)
    return t.done()


# ---------------------------------------------------------------- scroll bar

SCROLL = 14  # thickness of the bar's pieces
# Arrow, thumb and track pieces: first row horizontal arrows (left, right),
# second row vertical arrows (up, down), third row thumbs (horizontal,
# vertical), each in the three states; the two tracks sit beside the icons.
SCROLL_ORIGIN = (178, 26)
SCROLL_TRACKS = ((358, 114), (374, 114))


def scroll_arrow(direction, state):
    t = Tile(SCROLL, SCROLL)
    wash = {"normal": None, "highlight": (0, 0, 0, 22), "down": (0, 0, 0, 44)}[state]
    if wash:
        t.rect(0.5, 0.5, SCROLL - 0.5, SCROLL - 0.5, fill=wash, radius=2)
    colour = BLUE_DEEP + (255,) if state != "normal" else (120, 120, 120, 255)
    c = SCROLL / 2
    pts = {"left": [(c + 2, c - 3.5), (c - 2, c), (c + 2, c + 3.5)],
           "right": [(c - 2, c - 3.5), (c + 2, c), (c - 2, c + 3.5)],
           "up": [(c - 3.5, c + 2), (c, c - 2), (c + 3.5, c + 2)],
           "down": [(c - 3.5, c - 2), (c, c + 2), (c + 3.5, c - 2)]}[direction]
    t.polygon(pts, colour)
    return t.done()


def scroll_thumb(state):
    t = Tile(SCROLL, SCROLL)
    fill = {"normal": (193, 193, 193, 255), "highlight": (160, 160, 160, 255), "down": (120, 120, 120, 255)}[state]
    t.rect(2.5, 2.5, SCROLL - 2.5, SCROLL - 2.5, fill=fill, radius=4)
    return t.done()


def scroll_track():
    t = Tile(SCROLL, SCROLL)
    t.rect(0, 0, SCROLL, SCROLL, fill=(241, 241, 241, 255))
    return t.done()


# ---------------------------------------------------------------- combo box

# The box (nine-grid: 4-pixel edges): a white face in a grey frame that turns sky
# blue on hover, press and focus. The drop-down button of the editable box
# is a wash over the right strip; the arrows are chevrons.
COMBO_BOX = {"normal": (323, 0), "highlight": (336, 0), "down": (349, 0), "focus": (323, 21)}
COMBO_BUTTON = {"normal": (372, 0), "highlight": (372, 21), "down": (372, 42)}
COMBO_ARROWS = {"down": (336, 21), "up": (336, 28)}


def combo_box(state):
    t = Tile(12, 20)
    border = {"normal": (190, 190, 190, 255), "highlight": BLUE + (255,), "down": BLUE_DEEP + (255,),
              "focus": BLUE + (255,)}[state]
    t.rect(0, 0, 12, 20, fill=WHITE, outline=border, width=1.0, radius=2)
    return t.done()


def combo_button(state):
    t = Tile(18, 20)
    wash = {"normal": (0, 0, 0, 10), "highlight": (0, 0, 0, 26), "down": (0, 0, 0, 48)}[state]
    t.rect(0, 0, 18, 20, fill=wash, radius=1.5)
    return t.done()


def combo_arrow(direction):
    t = Tile(9, 6)
    if direction == "down":
        t.line([(1.2, 1.5), (4.5, 4.5), (7.8, 1.5)], GLYPH, 1.4)
    else:
        t.line([(1.2, 4.5), (4.5, 1.5), (7.8, 4.5)], GLYPH, 1.4)
    return t.done()


# ---------------------------------------------------------------- message-box icons

def icon(kind):
    t = Tile(48, 48)
    if kind == "warning":
        t.polygon([(24, 4), (45, 42), (3, 42)], (255, 185, 0, 255))
        t.line([(24, 17), (24, 30)], WHITE, 4)
        t.ellipse(21.8, 34, 26.2, 38.4, fill=WHITE)
        return t.done()
    colour = {"error": (232, 17, 35), "question": BLUE, "info": BLUE_DEEP, "success": (16, 170, 90)}[kind]
    t.ellipse(3, 3, 45, 45, fill=colour + (255,))
    if kind == "error":
        t.line([(17, 17), (31, 31)], WHITE, 3.6)
        t.line([(17, 31), (31, 17)], WHITE, 3.6)
    elif kind == "info":
        t.ellipse(21.6, 12, 26.4, 16.8, fill=WHITE)
        t.line([(24, 21.5), (24, 35)], WHITE, 4)
    elif kind == "question":
        pts = [(24 + 6.5 * math.cos(a), 19 + 6.5 * math.sin(a))
               for a in [math.pi * (1 + k / 12) for k in range(0, 19)]]
        t.line(pts + [(24, 27.5), (24, 29.5)], WHITE, 3.6)
        t.ellipse(21.8, 33, 26.2, 37.4, fill=WHITE)
    else:
        t.line([(15, 24.5), (21.5, 31), (33.5, 18)], WHITE, 4)
    return t.done()


ICONS = [("error", 309), ("question", 199), ("warning", 144), ("info", 89), ("success", 254)]


def message_bar():
    # 2 x 113: the message box's light title band over its white body
    im = Image.new("RGBA", (2, 113), (255, 255, 255, 255))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, 1, 35], fill=(242, 246, 250, 255))
    d.line([(0, 36), (1, 36)], fill=(226, 230, 235, 255))
    return im


# ---------------------------------------------------------------- sheet

def main():
    sheet = Image.new("RGBA", SHEET, (0, 0, 0, 0))

    # Window shadows: the visible window sits at the margins, the shadow falls
    # down and to the right. Menu: white body, grey border and a close shadow.
    paste(sheet, window_shadow(72, 72, (15, 9, 55, 49), 12.0, 140, (0.55, 0.9), (0.5, 1.0)), 105, 0)
    paste(sheet, shadow(51, 54, (8, 7, 41, 43), (1, 2), 3.0, 95), 270, 0)
    paste(sheet, shadow(30, 25, (5, 4, 21, 16), (1, 2), 2.2, 90, body=WHITE,
                        border=(214, 214, 214, 255)), 190, 0)

    for glyph, (w, h), xs, y, close in CAPTION:
        for state, x in zip(STATES, xs):
            t, colour = caption_face(w, h, state, close)
            glyph(t, colour)
            paste(sheet, t.done(), x, y)

    for state, x in zip(STATES, (0, 16, 32)):
        paste(sheet, button_face(state), x, 104)
    for state, x in zip(("normal", "highlight", "checked"), (2, 22, 42)):
        paste(sheet, check_box(state), x, 132)
        paste(sheet, radio_box(state), x, 151)

    ox, oy = SCROLL_ORIGIN
    for row, (first, second) in enumerate((("left", "right"), ("up", "down"))):
        for k, state in enumerate(STATES):
            paste(sheet, scroll_arrow(first, state), ox + k * SCROLL, oy + row * SCROLL)
            paste(sheet, scroll_arrow(second, state), ox + (3 + k) * SCROLL, oy + row * SCROLL)
    for k, state in enumerate(STATES):
        paste(sheet, scroll_thumb(state), ox + k * SCROLL, oy + 2 * SCROLL)
        paste(sheet, scroll_thumb(state), ox + (3 + k) * SCROLL, oy + 2 * SCROLL)
    for x, y in SCROLL_TRACKS:
        paste(sheet, scroll_track(), x, y)

    for kind, x in ICONS:
        paste(sheet, icon(kind), x, 115)
    paste(sheet, message_bar(), 365, 0)

    for state, (x, y) in COMBO_BOX.items():
        paste(sheet, combo_box(state), x, y)
    for state, (x, y) in COMBO_BUTTON.items():
        paste(sheet, combo_button(state), x, y)
    for direction, (x, y) in COMBO_ARROWS.items():
        paste(sheet, combo_arrow(direction), x, y)

    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    sheet.save(OUT, optimize=True)


if __name__ == "__main__":
    main()
