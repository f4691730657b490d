#!/usr/bin/env python3
"""Generates the glyph tables of the built-in fonts (graphics/fonts/*.cpp).

Sources, all from Debian packages whose licences allow copying and modification:
  - console font  "5x8-L1":     X11 misc-fixed 5x8, ISO 8859-1 (xfonts-base, 5x8-ISO8859-1.pcf.gz).
                                Licence: "Public domain font.  Share and enjoy."
  - GUI font      "clR6x12-L1": Schumacher Clean 6x12, ISO 8859-1 (xfonts-base,
                                clR6x12-ISO8859-1.pcf.gz). Licence: Copyright 1989 Dale Schumacher;
                                permission to use, copy, modify and distribute for any purpose and
                                without fee, provided the copyright and permission notices are kept.
  - big GUI font  "helvB12-L1": Adobe Helvetica Bold 12 at 75 dpi, ISO 8859-1 (xfonts-75dpi,
                                helvB12-ISO8859-1.pcf.gz). Licence: Copyright 1984-1989, 1994 Adobe
                                Systems Incorporated, 1988, 1994 Digital Equipment Corporation;
                                permission to use, copy, modify, distribute and sell for any purpose
                                and without fee, provided the copyright and permission notices are kept.
  - message font  (VerdoFont):  the 5x8 glyphs above, each cut to its inked columns and given an advance
                                of its ink width plus one blank column (the blank gets 3), which makes
                                a proportional font 8 pixels high.

How to run it (the outputs are committed, so only a change of the fonts needs this):
  apt-get install xfonts-base xfonts-75dpi pcf2bdf      (or: apt-get download + dpkg-deb -x)
  tools/fontgen/make_builtin_fonts.py \
      --console /usr/share/fonts/X11/misc/5x8-ISO8859-1.pcf.gz \
      --gui /usr/share/fonts/X11/misc/clR6x12-ISO8859-1.pcf.gz \
      --big /usr/share/fonts/X11/75dpi/helvB12-ISO8859-1.pcf.gz \
      --out graphics/fonts
A .pcf or .pcf.gz input is converted with pcf2bdf; a .bdf input is read as it is.
test/graphics/builtin_fonts_test.cpp reruns the script on the packages' fonts (when they are installed)
and fails when its output differs from the committed files in any byte.

The tables are laid out exactly as the host's BDF reader lays out a loaded font (glyphs in file order,
codes without a glyph sharing the default character's glyph, offset/width/box tables left out when they
say nothing), and the script checks every metric the host's font descriptions promise. Where a font did
not meet them, its glyphs would have to be padded or cropped here; the three fonts above meet them as
they are, so any mismatch is reported as an error rather than patched silently.
"""

import argparse
import gzip
import os
import subprocess
import sys
import tempfile

LICENCE = {
    "console": [
        "Glyphs: X11 misc-fixed 5x8 (ISO 8859-1), from Debian's xfonts-base.",
        'Licence of the glyphs: "Public domain font.  Share and enjoy."',
    ],
    "gui": [
        "Glyphs: Schumacher Clean 6x12 (ISO 8859-1), from Debian's xfonts-base.",
        "Copyright 1989 Dale Schumacher, dal@syntel.mn.org, 399 Beacon Ave., St. Paul, MN 55104-3527.",
        "Permission to use, copy, modify, and distribute this software and its documentation for any",
        "purpose and without fee is hereby granted, provided that the above copyright notice appear in",
        "all copies and that both that copyright notice and this permission notice appear in supporting",
        "documentation, and that the name of Dale Schumacher not be used in advertising or publicity",
        "pertaining to distribution of the software without specific, written prior permission. Dale",
        "Schumacher makes no representations about the suitability of this software for any purpose. It",
        'is provided "as is" without express or implied warranty.',
    ],
    "big": [
        "Glyphs: Adobe Helvetica Bold 12 pt at 75 dpi (ISO 8859-1), from Debian's xfonts-75dpi.",
        "Copyright 1984-1989, 1994 Adobe Systems Incorporated.",
        "Copyright 1988, 1994 Digital Equipment Corporation.",
        "Adobe is a trademark of Adobe Systems Incorporated which may be registered in certain",
        "jurisdictions. Permission to use these trademarks is hereby granted only in association with",
        "the images described in this file.",
        "Permission to use, copy, modify, distribute and sell this software and its documentation for any",
        "purpose and without fee is hereby granted, provided that the above copyright notices appear in",
        "all copies and that both those copyright notices and this permission notice appear in supporting",
        "documentation, and that the names of Adobe Systems and Digital Equipment Corporation not be used",
        "in advertising or publicity pertaining to distribution of the software without specific, written",
        "prior permission. Adobe Systems and Digital Equipment Corporation make no representations about",
        'the suitability of this software for any purpose. It is provided "as is" without express or',
        "implied warranty.",
        "Helvetica is a trademark of Linotype-Hell AG and/or its subsidiaries.",
    ],
}
LICENCE["verdo"] = [
    "Glyphs: X11 misc-fixed 5x8 (ISO 8859-1), from Debian's xfonts-base, cut to their inked columns.",
    'Licence of the glyphs: "Public domain font.  Share and enjoy."',
]

# What the host's descriptions promise for each font; the generated tables must match exactly.
EXPECTED = {
    "console": dict(name="5x8-L1", maxwidth=5, height=8, fbb=(5, 8, 0, -1), ascent=7, firstchar=0,
                    size=256, offset=True, width=False, bbx=False, defaultchar=0, bits_size=1784),
    "gui": dict(name="clR6x12-L1", maxwidth=6, height=12, fbb=(6, 12, 0, -3), ascent=9, firstchar=0,
                size=256, offset=True, width=False, bbx=False, defaultchar=0, bits_size=2676),
    "big": dict(name="helvB12-L1", maxwidth=13, height=14, fbb=(13, 15, -1, -3), ascent=11, firstchar=32,
                size=224, offset=True, width=True, bbx=True, defaultchar=32, bits_size=1644),
}
START_CHAR = {"console": 0, "gui": 0, "big": 32}
LIMIT_CHAR = 255

OUTPUT = {
    "console": ("consolefont.cpp", "consoleFontDesc", "consoleFont"),
    "gui": ("sysfont.cpp", "sysFontDesc", "sysFont"),
    "big": ("sysfont_big.cpp", "sysFontBigDesc", "sysFontBig"),
}

VERDO_CHARS = 226
VERDO_HEIGHT = 8
VERDO_BLANK_ADVANCE = 3


def fail(msg):
    sys.exit("make_builtin_fonts: " + msg)


def read_bdf_text(path):
    if path.endswith(".bdf"):
        with open(path, "r", encoding="latin-1") as f:
            return f.read()
    data = open(path, "rb").read()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    with tempfile.TemporaryDirectory() as tmp:
        pcf = os.path.join(tmp, "in.pcf")
        bdf = os.path.join(tmp, "out.bdf")
        with open(pcf, "wb") as f:
            f.write(data)
        subprocess.run(["pcf2bdf", "-o", bdf, pcf], check=True)
        with open(bdf, "r", encoding="latin-1") as f:
            return f.read()


class Glyph:
    def __init__(self, code, advance, box, rows):
        self.code = code
        self.advance = advance
        self.box = box  # (w, h, x, y)
        self.rows = rows  # one int per row, the row's hex value as written


def parse_bdf(text):
    props = {}
    glyphs = []
    cur = None
    in_bitmap = False
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        if not line or line.startswith("COMMENT"):
            continue
        if in_bitmap:
            if line.startswith("ENDCHAR"):
                in_bitmap = False
                glyphs.append(cur)
                cur = None
            else:
                cur.rows.append(int(line, 16))
            continue
        key, _, rest = line.partition(" ")
        if key == "STARTCHAR":
            cur = Glyph(-1, -1, (-1, -1, -1, -1), [])
        elif key == "ENCODING" and cur is not None:
            cur.code = int(rest.split()[0])
        elif key == "DWIDTH" and cur is not None:
            cur.advance = int(rest.split()[0])
        elif key == "BBX" and cur is not None:
            cur.box = tuple(int(v) for v in rest.split()[:4])
        elif key == "BITMAP":
            in_bitmap = True
        elif key in ("FONTBOUNDINGBOX",):
            props[key] = tuple(int(v) for v in rest.split()[:4])
        elif key in ("FONT_ASCENT", "FONT_DESCENT", "DEFAULT_CHAR", "CHARS"):
            props[key] = int(rest.split()[0])
    return props, glyphs


def build_font(kind, text):
    """Lays a BDF font out as the host's reader does and checks it against the promised metrics."""
    props, glyphs = parse_bdf(text)
    exp = EXPECTED[kind]
    start = START_CHAR[kind]
    fbbw, fbbh, fbbx, fbby = props["FONTBOUNDINGBOX"]
    ascent, descent = props["FONT_ASCENT"], props["FONT_DESCENT"]
    glyphs = [g for g in glyphs if start <= g.code <= LIMIT_CHAR]
    if not glyphs:
        fail("%s: no glyphs in range" % kind)
    lowest = min(g.code for g in glyphs)
    highest = max(g.code for g in glyphs)
    default = props.get("DEFAULT_CHAR", -1)
    if default < 0 or default < lowest or default > highest:
        default = lowest
    size = highest - lowest + 1

    bits = []  # (word, glyph code, row index, box width)
    offset = [None] * size
    width = [0] * size
    bbx = [None] * size
    first_code_at = {}
    for g in glyphs:
        i = g.code - lowest
        if offset[i] is not None:
            fail("%s: duplicate glyph %d" % (kind, g.code))
        w, h, x, y = g.box
        if w > 16:
            fail("%s: glyph %d is wider than 16 pixels" % (kind, g.code))
        advance = g.advance if g.advance >= 1 else fbbw - fbbx
        offset[i] = len(bits)
        first_code_at[len(bits)] = g.code
        width[i] = advance
        bbx[i] = (w, h, x, y)
        for r in range(h):
            v = g.rows[r] if r < len(g.rows) else 0
            if w < 9:
                v <<= 8
            bits.append((v & 0xFFFF, g.code, r, w))
    maxwidth = max(g.advance for g in glyphs)
    d = default - lowest
    for i in range(size):
        if offset[i] is None:
            offset[i], width[i], bbx[i] = offset[d], width[d], bbx[d]

    font = dict(
        name=exp["name"], maxwidth=maxwidth, height=ascent + descent, fbb=(fbbw, fbbh, fbbx, fbby),
        ascent=ascent, firstchar=lowest, size=size, defaultchar=default, bits_size=len(bits),
        bits=bits, first_code_at=first_code_at,
        offset=None if all(offset[i] == i * fbbh for i in range(size)) else offset,
        width=None if all(v == maxwidth for v in width) else width,
        bbx=None if all(b == (fbbw, fbbh, fbbx, fbby) for b in bbx) else bbx,
    )
    for key in ("maxwidth", "height", "fbb", "ascent", "firstchar", "size", "defaultchar", "bits_size"):
        if font[key] != exp[key]:
            fail("%s: %s is %r, the description promises %r" % (kind, key, font[key], exp[key]))
    for key in ("offset", "width", "bbx"):
        if (font[key] is not None) != exp[key]:
            fail("%s: %s table presence differs from the description" % (kind, key))
    if maxwidth > 16:
        fail("%s: advances above 16" % kind)
    return font


def char_label(code):
    if 33 <= code <= 126 and chr(code) not in "\\":
        return "'%s'" % chr(code)
    return "0x%02X" % code


def art(word, cols):
    return "".join("#" if word & (0x8000 >> c) else "." for c in range(cols))


def header(lines, sources):
    out = ["// Generated by tools/fontgen/make_builtin_fonts.py from %s; do not edit." % sources]
    out += ["// " + l for l in lines]
    return out


def emit_newfont(kind, font, source_name):
    file_name, desc_name, prefix = OUTPUT[kind]
    fbbw, fbbh, fbbx, fbby = font["fbb"]
    out = header(LICENCE[kind], source_name)
    out += ["", '#include "graphics/fonts/builtin.h"', "", "namespace Graphics {", ""]
    out.append("// Glyph rows, one word per row, bit 15 the leftmost column.")
    out.append("static const uint16 %s_Bits[%d] = {" % (prefix, font["bits_size"]))
    for idx, (word, code, row, w) in enumerate(font["bits"]):
        if idx in font["first_code_at"]:
            out.append("\t// %d %s" % (code, char_label(code)))
        out.append("\t0x%04X, // %s" % (word, art(word, w if w > 0 else 0)))
    out.append("};")
    out.append("")
    if font["offset"] is not None:
        out.append("// Index of each character's first row in the glyph rows.")
        out.append("static const uint32 %s_Offset[%d] = {" % (prefix, font["size"]))
        for i, v in enumerate(font["offset"]):
            code = font["firstchar"] + i
            out.append("\t%d, // %d %s" % (v, code, char_label(code)))
        out.append("};")
        out.append("")
    if font["width"] is not None:
        out.append("// Advance of each character in pixels.")
        out.append("static const byte %s_Width[%d] = {" % (prefix, font["size"]))
        for i, v in enumerate(font["width"]):
            code = font["firstchar"] + i
            out.append("\t%d, // %d %s" % (v, code, char_label(code)))
        out.append("};")
        out.append("")
    if font["bbx"] is not None:
        out.append("// Glyph box of each character: columns, rows, left edge, bottom row above the baseline.")
        out.append("static const GlyphBox %s_Bbx[%d] = {" % (prefix, font["size"]))
        for i, (w, h, x, y) in enumerate(font["bbx"]):
            code = font["firstchar"] + i
            out.append("\t{%d, %d, %d, %d}, // %d %s" % (w, h, x, y, code, char_label(code)))
        out.append("};")
        out.append("")
    out.append("const FontDesc %s = {" % desc_name)
    out.append('\t"%s",' % font["name"])
    out.append("\t%d, // maxwidth" % font["maxwidth"])
    out.append("\t%d, // height" % font["height"])
    out.append("\t%d, %d, %d, %d, // fbbw, fbbh, fbbx, fbby" % (fbbw, fbbh, fbbx, fbby))
    out.append("\t%d, // ascent" % font["ascent"])
    out.append("\t%d, // firstchar" % font["firstchar"])
    out.append("\t%d, // size" % font["size"])
    out.append("\t%s_Bits," % prefix)
    out.append("\t%s," % ("%s_Offset" % prefix if font["offset"] is not None else "nullptr"))
    out.append("\t%s," % ("%s_Width" % prefix if font["width"] is not None else "nullptr"))
    out.append("\t%s," % ("%s_Bbx" % prefix if font["bbx"] is not None else "nullptr"))
    out.append("\t%d, // defaultchar" % font["defaultchar"])
    out.append("\t%d // bits_size" % font["bits_size"])
    out.append("};")
    out.append("")
    out.append("} // End of namespace Graphics")
    return file_name, "\n".join(out) + "\n"


def build_verdo(text):
    """The 5x8 glyphs cut to their inked columns: 226 advances and 226 glyphs of 8 byte rows."""
    props, glyphs = parse_bdf(text)
    ascent = props["FONT_ASCENT"]
    by_code = {g.code: g for g in glyphs}
    widths = [0] * VERDO_CHARS
    rows = [[0] * VERDO_HEIGHT for _ in range(VERDO_CHARS)]
    for code in range(VERDO_CHARS):
        if code < 32 or 127 <= code < 160 or code not in by_code:
            continue  # control codes: no glyph, advance 0
        g = by_code[code]
        w, h, x, y = g.box
        if w > 8:
            fail("verdo: glyph %d is wider than 8 pixels" % code)
        top = ascent - y - h  # first glyph row in the 8-row cell
        cell = [0] * VERDO_HEIGHT
        for r in range(h):
            cr = top + r
            if 0 <= cr < VERDO_HEIGHT:
                cell[cr] = (g.rows[r] >> max(0, x)) & 0xFF if x >= 0 else (g.rows[r] << -x) & 0xFF
        ink = 0
        for v in cell:
            ink |= v
        if ink == 0:
            widths[code] = VERDO_BLANK_ADVANCE
            continue
        left = next(c for c in range(8) if ink & (0x80 >> c))
        right = max(c for c in range(8) if ink & (0x80 >> c))
        rows[code] = [(v << left) & 0xFF for v in cell]
        widths[code] = right - left + 2
    return widths, rows


def emit_verdo(widths, rows, source_name):
    out = header(LICENCE["verdo"], source_name)
    out += ["", '#include "graphics/fonts/builtin.h"', "", "namespace Graphics {", ""]
    total = 6 + VERDO_CHARS + VERDO_CHARS * VERDO_HEIGHT
    out.append("// Header (bytes 4 and 5: number of advances, glyph height), the advances of characters")
    out.append("// 0-%d, then their glyphs, 8 rows each, bit 7 the leftmost column." % (VERDO_CHARS - 1))
    out.append("const byte verdoFontData[%d] = {" % total)
    out.append("\t0, 0, 0, 0, %d, %d," % (VERDO_CHARS, VERDO_HEIGHT))
    out.append("\t// advances")
    for base in range(0, VERDO_CHARS, 16):
        chunk = widths[base:base + 16]
        out.append("\t" + " ".join("%d," % v for v in chunk) + " // %d-%d" % (base, base + len(chunk) - 1))
    for code in range(VERDO_CHARS):
        out.append("\t// %d %s" % (code, char_label(code)))
        for v in rows[code]:
            out.append("\t0x%02X, // %s" % (v, "".join("#" if v & (0x80 >> c) else "." for c in range(8))))
    out.append("};")
    out.append("")
    out.append("} // End of namespace Graphics")
    return "verdofont_data.cpp", "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--console", required=True, help="5x8-ISO8859-1 (.bdf, .pcf or .pcf.gz)")
    ap.add_argument("--gui", required=True, help="clR6x12-ISO8859-1 (.bdf, .pcf or .pcf.gz)")
    ap.add_argument("--big", required=True, help="helvB12-ISO8859-1 (.bdf, .pcf or .pcf.gz)")
    ap.add_argument("--out", required=True, help="output directory (graphics/fonts)")
    args = ap.parse_args()

    outputs = []
    texts = {}
    for kind in ("console", "gui", "big"):
        path = getattr(args, kind)
        texts[kind] = read_bdf_text(path)
        source = os.path.basename(path).split(".")[0]
        outputs.append(emit_newfont(kind, build_font(kind, texts[kind]), source))
    widths, rows = build_verdo(texts["console"])
    outputs.append(emit_verdo(widths, rows, os.path.basename(args.console).split(".")[0]))

    for name, content in outputs:
        with open(os.path.join(args.out, name), "w") as f:
            f.write(content)
        print("wrote", os.path.join(args.out, name))


if __name__ == "__main__":
    main()
