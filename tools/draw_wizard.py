#!/usr/bin/env python3
"""Draws the wizard's pictures into resources/wizard/ (run by /usr/bin/python3).

background.png  700 x 280  the window's upper half: a bright sky with soft
                            light planes and a faint grid horizon
logo.png        300 x 91   the headset mark and the "Tamilo" word
finish.png      253 x 45   a check mark and "安装完成"
close-*.png     21 x 21    the close button: normal, hover, pressed
"""
import math
import os
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "wizard")
BLUE = (0, 175, 249)
DEEP = (0, 120, 220)
SKY = (231, 246, 255)
INK = (52, 52, 52)
LATIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def lerp(a, b, t):
    return tuple(int(a[k] + (b[k] - a[k]) * t) for k in range(len(a)))


def background():
    w, h = 700, 280
    im = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):  # sky fading into white toward the page
        d.line([(0, y), (w, y)], fill=lerp(SKY, (255, 255, 255), (y / (h - 1)) ** 1.4))
    glow = Image.new("RGBA", (w, h), (255, 255, 255, 0))
    g = ImageDraw.Draw(glow)
    # light planes, as if seen through a visor
    g.polygon([(0, 0), (260, 0), (120, 190), (0, 150)], fill=BLUE + (26,))
    g.polygon([(700, 0), (470, 0), (600, 210), (700, 170)], fill=BLUE + (30,))
    g.polygon([(330, 0), (420, 0), (520, 140), (430, 150)], fill=DEEP + (14,))
    g.ellipse([520, -90, 760, 120], fill=(255, 255, 255, 90))
    g.ellipse([-80, 150, 200, 330], fill=(255, 255, 255, 120))
    glow = glow.filter(ImageFilter.GaussianBlur(6))
    im = Image.alpha_composite(im.convert("RGBA"), glow)
    # a grid floor running to a horizon, faint
    grid = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    gg = ImageDraw.Draw(grid)
    horizon, vx = 205, w / 2
    for i in range(-14, 15):
        gg.line([(vx + i * 12, horizon), (vx + i * 80, h)], fill=BLUE + (40,), width=1)
    for k in range(1, 8):
        y = horizon + (h - horizon) * (k / 7) ** 1.8
        gg.line([(0, y), (w, y)], fill=BLUE + (36,), width=1)
    fade = Image.new("L", (w, h), 0)
    fd = ImageDraw.Draw(fade)
    for y in range(horizon, h):
        fd.line([(0, y), (w, y)], fill=int(255 * (1 - (y - horizon) / (h - horizon)) ** 0.7))
    grid.putalpha(Image.composite(grid.getchannel("A"), Image.new("L", (w, h), 0), fade))
    im = Image.alpha_composite(im, grid)
    # a few sparkles
    s = ImageDraw.Draw(im)
    for x, y, r in [(90, 60, 2), (150, 110, 1), (610, 70, 2), (560, 130, 1), (400, 40, 1), (300, 90, 1)]:
        s.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 255, 230))
    return im.convert("RGB")


def headset(size, scale=4):
    s = size * scale
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    r = s * 0.24
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, s - 1, s - 1], radius=r, fill=255)
    body = Image.new("RGBA", (s, s))
    bd = ImageDraw.Draw(body)
    for y in range(s):
        bd.line([(0, y), (s, y)], fill=lerp(BLUE, DEEP, y / (s - 1)) + (255,))
    im.paste(body, (0, 0), mask)
    m = s * 0.15
    top, bottom = s * 0.33, s * 0.69
    d.rounded_rectangle([m, top, s - m, bottom], radius=(bottom - top) / 2, fill=(255, 255, 255, 255))
    lw = s * 0.2
    for cx in (s * 0.36, s * 0.64):
        d.ellipse([cx - lw / 2, top + s * 0.08, cx + lw / 2, bottom - s * 0.08], fill=DEEP + (255,))
    d.rectangle([s * 0.46, bottom - s * 0.07, s * 0.54, bottom], fill=DEEP + (255,))
    return im.resize((size, size), Image.LANCZOS)


def logo():
    w, h, k = 300, 91, 4
    im = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    mark = headset(70, 4).resize((70 * k, 70 * k), Image.LANCZOS)
    im.alpha_composite(mark, (6 * k, 10 * k))
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(LATIN, 46 * k)
    d.text((88 * k, 8 * k), "Tamilo", font=font, fill=DEEP + (255,))
    small = ImageFont.truetype(CJK, 15 * k)
    d.text((91 * k, 62 * k), "VR 游戏 · 一站畅玩", font=small, fill=(110, 130, 150, 255))
    return im.resize((w, h), Image.LANCZOS)


def finish():
    w, h, k = 253, 45, 4
    im = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.ellipse([2 * k, 2 * k, 43 * k, 43 * k], fill=BLUE + (255,))
    d.line([(12 * k, 23 * k), (20 * k, 31 * k), (34 * k, 15 * k)], fill=(255, 255, 255, 255), width=5 * k,
           joint="curve")
    font = ImageFont.truetype(CJK, 30 * k)
    d.text((58 * k, 2 * k), "安装完成", font=font, fill=INK + (255,))
    return im.resize((w, h), Image.LANCZOS)


def close(state):
    size, k = 21, 8
    im = Image.new("RGBA", (size * k, size * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    if state == "normal":
        cross = (150, 160, 170, 255)
    else:
        disc = (43, 189, 250, 255) if state == "hover" else (0, 158, 233, 255)
        d.ellipse([0, 0, size * k - 1, size * k - 1], fill=disc)
        cross = (255, 255, 255, 255)
    a, b = 6.5 * k, 14.5 * k
    d.line([(a, a), (b, b)], fill=cross, width=int(1.8 * k))
    d.line([(a, b), (b, a)], fill=cross, width=int(1.8 * k))
    return im.resize((size, size), Image.LANCZOS)


def save(im, name):
    path = os.path.join(OUT, name)
    im.save(path, optimize=True)
    print("wrote", path, im.size)


def main():
    os.makedirs(OUT, exist_ok=True)
    save(background(), "background.png")
    save(logo(), "logo.png")
    save(finish(), "finish.png")
    for state in ("normal", "hover", "pressed"):
        save(close(state), "close-%s.png" % state)


if __name__ == "__main__":
    main()
