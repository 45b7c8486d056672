#!/usr/bin/env python3
"""Cuts a monospace font down to the code page 437 glyphs and writes it as WOFF2, keeping its
copyright and licence records, and prints the metrics the page's layout needs.

  make_font.py FONT CODEPOINTS OUT.woff2 OUT.metrics
CODEPOINTS: one hexadecimal code point a line (the glyph list). The metrics: the advance width,
the ascent and the descent in units of the em, "ADVANCE ASCENT DESCENT".
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main(font_path, codepoints_path, out_path, metrics_path):
    wanted = sorted({int(line, 16) for line in open(codepoints_path) if line.strip()} - {0, 0x20, 0xA0})
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    missing = [c for c in wanted if c not in cmap]
    if missing:
        raise SystemExit("%s lacks %s" % (font_path, " ".join("U+%04X" % c for c in missing)))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]  # the copyright and licence go with every copy
    options.notdef_outline = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted + [0x20, 0xA0])
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(out_path)
    units = font["head"].unitsPerEm
    advance = font["hmtx"][cmap[0x2588]][0]  # the full block: one cell
    hhea = font["hhea"]
    with open(metrics_path, "w") as out:
        out.write("%.5f %.5f %.5f\n" % (advance / units, hhea.ascent / units, -hhea.descent / units))


if __name__ == "__main__":
    main(*sys.argv[1:])
