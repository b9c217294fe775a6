#!/usr/bin/env python3
"""Draws the program icon (16 and 32 pixels) into resources/app.ico.

The mark: a rounded square in the catalogue's sky blue with a white stylised
headset visor, readable at 16 pixels.
"""
import os
from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BLUE = (0, 175, 249, 255)
DEEP = (0, 120, 220, 255)


def draw(size):
    scale = 8
    s = size * scale
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    r = s * 0.22
    for i in range(s):  # vertical gradient body
        t = i / (s - 1)
        c = tuple(int(BLUE[k] * (1 - t) + DEEP[k] * t) for k in range(3)) + (255,)
        d.line([(0, i), (s, i)], fill=c)
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, s - 1, s - 1], radius=r, fill=255)
    im.putalpha(mask)
    # visor: a white capsule with two lens cut-outs
    m = s * 0.16
    top, bottom = s * 0.34, s * 0.68
    d.rounded_rectangle([m, top, s - m, bottom], radius=(bottom - top) / 2, fill=(255, 255, 255, 255))
    lw = s * 0.2
    for cx in (s * 0.36, s * 0.64):
        d.ellipse([cx - lw / 2, top + s * 0.08, cx + lw / 2, bottom - s * 0.08], fill=DEEP)
    d.rectangle([s * 0.46, bottom - s * 0.06, s * 0.54, bottom], fill=DEEP)
    return im.resize((size, size), Image.LANCZOS)


def main():
    big = draw(32)
    small = draw(16)
    out = os.path.join(ROOT, "resources", "app.ico")
    big.save(out, format="ICO", sizes=[(16, 16), (32, 32)], append_images=[small], bitmap_format="bmp")
    print("wrote", out)


if __name__ == "__main__":
    main()
