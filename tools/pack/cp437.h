// Code page 437, the character set of the screen, between its bytes and Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace textshow::pack {

// The byte whose glyph is the code point, or -1 when code page 437 has none. Byte 00h has no
// character of its own (it shows as a blank), so no code point gives it.
int ByteForCodePoint(char32_t c);

// The glyph of a byte in UTF-8, as the viewer shows it.
std::string GlyphOf(uint8_t b);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace textshow::pack
