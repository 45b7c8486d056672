// Lists the code points of the 256 code page 437 glyphs as the core shows them, one hexadecimal
// number a line, for the build that cuts the page's font down to them.
#include <cstdio>

#include "document/cp437.h"

int main() {
  for (int b = 0; b < 256; ++b) std::printf("%X\n", static_cast<unsigned>(textshow::CodePointOf(static_cast<uint8_t>(b))));
  return 0;
}
