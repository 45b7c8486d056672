// Code page 437 glyphs for the terminal: each cell byte as UTF-8, or as one ASCII stand-in when
// the locale's character set is not UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace textshow {

// The glyph of a cell byte; never a control character, at most 3 bytes.
std::string_view Utf8Glyph(uint8_t cellByte);
char AsciiGlyph(uint8_t cellByte);

// Whether the locale's character set is UTF-8, from LC_ALL, LC_CTYPE and LANG in the C library's
// order (the first non-empty one wins). A static program cannot load locales, so the names are
// read rather than set with setlocale.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace textshow
