// Windows-1252, the encoding of text written on Windows: Latin-1 with printable characters in
// 80h-9Fh in place of its control characters.
#pragma once

#include <cstdint>

namespace textshow::pack {

// The character of a byte, or 0 for the five bytes that are none (81h, 8Dh, 8Fh, 90h, 9Dh).
char32_t Cp1252CodePoint(uint8_t b);

}  // namespace textshow::pack
