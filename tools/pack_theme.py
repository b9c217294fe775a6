#!/usr/bin/env python3
"""Writes the theme's element table (resources/theme/theme.xml) and packs it
with the picture (resources/theme/theme.png, from tools/draw_theme.py) into
the built-in theme package resources/theme/default.theme.

Package layout, little-endian, read by the helper library's loadTheme:
  header, 26 bytes:
    "ZZVT"                      magic
    u16 version                 1
    u16 flags                   bit 0: password-protected (never set here)
    u32 inflated size           bytes the stream inflates to
    u32 CRC-32                  of the inflated bytes
    u32 compressed size         bytes of the zlib stream, which ends the file
    u32 reserved, u16 reserved  0
  zlib stream, inflating to:
    u32 length, the XML text (gb2312)
    u32 length, the PNG picture without its 8-byte signature
Run with Debian's python3: /usr/bin/python3 tools/pack_theme.py
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
THEME_DIR = os.path.join(ROOT, "resources", "theme")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

STATE3 = ("normal", "highlight", "down")

def scrollbar_attributes():
    # Pieces of 14 x 14 from (178, 26) in rows of six (see tools/draw_theme.py).
    size, ox, oy = 14, 178, 26
    at = lambda col, row: "%d,%d,%d,%d" % (ox + col * size, oy + row * size, size, size)
    attrs = []
    for prefix, first, second, row in (("h_", "left_", "right_", 0), ("v_", "up_", "down_", 1)):
        for k, state in enumerate(STATE3):
            attrs.append((prefix + first + state, at(k, row)))
            attrs.append((prefix + second + state, at(3 + k, row)))
        for k, state in enumerate(STATE3):
            attrs.append((prefix + state, at(k + (0 if prefix == "h_" else 3), 2)))
        attrs.append((prefix + "gird", "5,5,4,4"))
        attrs.append((prefix + "bg", "358,114,14,14" if prefix == "h_" else "374,114,14,14"))
        attrs.append((prefix + "bg_gird", "3,3,8,8"))
    return attrs


SCROLLBAR = scrollbar_attributes()

# Element name, then its attributes in order. Rectangles are x, y, width,
# height inside the picture; "margin" is left, top, right, bottom.
ELEMENTS = [
    ("SysShadow.HostWnd", [("rect", "105,0,72,72"), ("gird", "16,10,40,40"), ("margin", "15,9,-17,-23"),
                           ("rectround", "0"), ("crborder", ""), ("cycaption", "30")]),
    ("SysShadow.SubWnd", [("rect", "270,0,51,54"), ("gird", "15,15,19,22"), ("margin", "8,7,-10,-11"),
                          ("rectround", "0"), ("crborder", ""), ("cycaption", "36")]),
    ("SysShadow.Menu", [("rect", "190,0,30,25"), ("gird", "12,13,1,1"), ("margin", "5,4,-9,-9"),
                        ("left_cutline", "2"), ("right_cutline", "-2"), ("left_icon", "5"),
                        ("left_text", "30")]),
    ("SysButton", [("top", "0"), ("offsetright", "0")]),
    ("SysButton.Close", [("size", "0,0,33,26"), ("normal", "0,0,33,26"), ("highlight", "34,0,33,26"),
                         ("down", "68,0,33,26")]),
    ("SysButton.Max", [("size", "0,0,28,26"), ("normal", "0,26,31,26"), ("highlight", "32,26,31,26"),
                       ("down", "64,26,31,26")]),
    ("SysButton.Restore", [("size", "0,0,28,26"), ("normal", "89,78,28,26"), ("highlight", "121,78,28,26"),
                           ("down", "153,78,28,26")]),
    ("SysButton.Min", [("size", "0,0,28,26"), ("normal", "0,52,25,26"), ("highlight", "26,52,25,26"),
                       ("down", "52,52,25,26"), ("filltype", "2")]),
    ("SysButton.Menu", [("size", "0,0,28,26"), ("normal", "0,78,28,26"), ("highlight", "29,78,28,26"),
                        ("down", "58,78,28,26")]),
    ("SysButton.Skn", [("size", "0,0,28,26"), ("normal", "185,78,13,26"), ("highlight", "199,78,13,26"),
                       ("down", "213,78,13,26"), ("filltype", "2")]),
    ("SysButton.Report", [("size", "0,0,28,26"), ("normal", "289,78,17,26"), ("highlight", "310,78,17,26"),
                          ("down", "331,78,17,26"), ("filltype", "2")]),
    ("SysButton.Setting", [("size", "0,0,28,26"), ("normal", "230,78,16,26"), ("highlight", "250,78,16,26"),
                           ("down", "270,78,16,26"), ("filltype", "2")]),
    ("Button", [("normal", "0,104,15,26"), ("highlight", "16,104,15,26"), ("down", "32,104,15,26"),
                ("focus", "0,104,15,26"), ("gird", "6,6,3,14"), ("margin", "3,3,-3,-3")]),
    ("CheckButton", [("size", "0,0,17,17"), ("normal", "2,132,17,17"), ("highlight", "22,132,17,17"),
                     ("down", "22,132,17,17"), ("normal_ck", "42,132,17,17"), ("highlight_ck", "42,132,17,17"),
                     ("down_ck", "42,132,17,17"), ("filltype", "2")]),
    ("RadioButton", [("size", "0,0,17,17"), ("normal", "2,151,17,17"), ("highlight", "22,151,17,17"),
                     ("down", "22,151,17,17"), ("normal_ck", "42,151,17,17"), ("highlight_ck", "42,151,17,17"),
                     ("down_ck", "42,151,17,17"), ("filltype", "2")]),
    ("ScrollBar", SCROLLBAR),
    ("ComboBox", [("normal", "323,0,12,20"), ("highlight", "336,0,12,20"), ("down", "349,0,12,20"),
                  ("focus", "323,21,12,20"), ("gird", "4,4,4,12"), ("margin", "1,1,-2,-2"),
                  ("normal_btn", "372,0,18,20"), ("highlight_btn", "372,21,18,20"), ("down_btn", "372,42,18,20"),
                  ("gird_btn", "3,3,12,14"), ("margin_btn", "1,1,-2,-2"), ("spin_down", "336,21,9,6"),
                  ("spin_up", "336,28,9,6")]),
    ("MsgBox", [("rect", "365,0,2,113"), ("blocksize", "0,0,102,10"), ("barheight", "36"),
                ("m16", "309,115,48,48"), ("m32", "199,115,48,48"), ("m48", "144,115,48,48"),
                ("m64", "89,115,48,48"), ("m128", "254,115,48,48"), ("iconsize", "0,0,48,48")]),
]


def xml_text():
    lines = ['<?xml version="1.0" encoding="gb2312"?>',
             '<Zo_ZizizaVI_ThemesPack ThemesName="Zo_ZizizaVI">']
    for name, attributes in ELEMENTS:
        attrs = "".join(' %s="%s"' % (key, value) for key, value in attributes)
        lines.append('  <common name="%s"%s/>' % (name, attrs))
    lines.append("</Zo_ZizizaVI_ThemesPack>")
    return ("\r\n".join(lines) + "\r\n").encode("gb2312")


def pack(xml, png):
    if not png.startswith(PNG_SIGNATURE):
        raise SystemExit("theme.png is not a PNG picture")
    body = png[len(PNG_SIGNATURE):]
    inflated = struct.pack("<I", len(xml)) + xml + struct.pack("<I", len(body)) + body
    stream = zlib.compress(inflated, 9)
    header = struct.pack("<4sHHIIIIH", b"ZZVT", 1, 0, len(inflated), zlib.crc32(inflated) & 0xFFFFFFFF,
                         len(stream), 0, 0)
    assert len(header) == 26
    return header + stream


def main():
    xml = xml_text()
    with open(os.path.join(THEME_DIR, "theme.png"), "rb") as f:
        png = f.read()
    with open(os.path.join(THEME_DIR, "theme.xml"), "wb") as f:
        f.write(xml)
    with open(os.path.join(THEME_DIR, "default.theme"), "wb") as f:
        f.write(pack(xml, png))


if __name__ == "__main__":
    main()
