#!/usr/bin/env python3
"""Writes the page: the template with its style, the font as base64, the module one character per
byte (printable ASCII but "<" as itself, any other byte b as U+0100 + b, so that a document's
text stays readable to gzip), the script, and a Content-Security-Policy that lets through only
that style, that script and the module's compilation, and no request at all.

  make_page.py TEMPLATE STYLE SCRIPT FONT.woff2 FONT.metrics MODULE.wasm OUT.html
"""
import base64
import hashlib
import sys

VGA = ["000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
       "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"]


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()


def module_text(data):
    return "".join(chr(b) if 0x20 <= b <= 0x7E and b != 0x3C else chr(0x100 + b) for b in data)


def main(template, style, script, font, metrics, module, out):
    advance, ascent, descent = (float(v) for v in open(metrics).read().split())
    line = ascent + descent
    css = open(style).read().replace("@LINE@", "%.4f" % line).replace("@WIDTH@", "%.4f" % (80 * advance))
    css = css.replace("@HEIGHT@", "%.4f" % (25 * line))
    css += "".join(".f%x{color:#%s}.b%x{background:#%s}" % (i, c, i, c) for i, c in enumerate(VGA))
    css = "\n" + css
    # The script without its comment lines and indentation: the page is read by browsers.
    js = "\n" + "".join(line.lstrip() for line in open(script) if not line.lstrip().startswith("//"))
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; "
              "base-uri 'none'; form-action 'none'" % (digest(js), digest(css)))
    page = open(template, encoding="utf-8").read()
    for name, value in [("POLICY", policy), ("STYLE", css),
                        ("FONT", base64.b64encode(open(font, "rb").read()).decode()),
                        ("MODULE", module_text(open(module, "rb").read())), ("SCRIPT", js)]:
        page = page.replace("@%s@" % name, value, 1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
