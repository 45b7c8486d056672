// Code page 437, the character set of the document and of the screen, between its bytes and
// Unicode. The viewer shows each byte as its glyph; the publishing tool reads the glyphs back.
#pragma once

#include <cstdint>
#include <string_view>

namespace textshow {

// The glyph of a byte in UTF-8, at most 3 bytes and never a control character: 00h shows as a
// blank, 01h-1Fh and 7Fh as the PC's symbols, FFh as a no-break space.
std::string_view Utf8Glyph(uint8_t b);

// One printable ASCII character that stands in for the glyph, where the reader's character set
// is not UTF-8.
char AsciiGlyph(uint8_t b);

// The code point of that glyph.
char32_t CodePointOf(uint8_t b);

// The byte whose glyph is the code point, or -1 when code page 437 has none. A few look-alikes
// that editors give instead of the code page's own choice are taken too (β for ß). Byte 00h
// has no character of its own, so no code point gives it.
int ByteForCodePoint(char32_t c);

}  // namespace textshow
