/*
 * Maps a byte through a table for 80h-9Fh and returns any other byte as its own code point, as in
 * Latin-1: 80h gives U+20AC, E9h gives U+00E9.
 */
#include "pack/cp1252.h"

namespace textshow::pack {

char32_t Cp1252CodePoint(uint8_t b) {
  constexpr char32_t k80To9F[32] = {
      U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
      U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
      0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
      U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178'};
  return b >= 0x80 && b < 0xA0 ? k80To9F[b - 0x80] : b;
}

}  // namespace textshow::pack
