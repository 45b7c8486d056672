// The glyphs of the cell bytes on a terminal: in UTF-8 code page 437's own (Utf8Glyph), else
// one ASCII stand-in each; and the test for the locale's character set.
#pragma once

#include <cstdint>

#include "document/cp437.h"

namespace textshow {

// One printable ASCII character that stands in for a cell byte's glyph.
char AsciiGlyph(uint8_t cellByte);

// Whether the locale's character set is UTF-8, from LC_ALL, LC_CTYPE and LANG in the C library's
// order (the first non-empty one wins). A static program cannot load locales, so the names are
// read rather than set with setlocale.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace textshow
