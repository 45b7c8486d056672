// The line index built over the text once at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "document/block.h"

namespace textshow {

struct LineIndex {
  uint16_t TextStart = 1;
  uint16_t TextEnd = 0;
  // LineStart[1] .. LineStart[7000]; entry 0 is unused.
  std::array<uint16_t, 7001> LineStart{};
  uint16_t LineCount = 0;
  // The last byte of the title (positions 2 to TitleEnd); below 2 when there is none.
  uint16_t TitleEnd = 0;
  bool PrinterAllowed = false;
  bool FileAllowed = false;
};

// Reads the block soundly whatever it holds: the text is limited to the block, a header line
// without its CR takes the whole text, and the text ends at the CR of line 6999.
void BuildLineIndex(const Document& doc, LineIndex& index);

}  // namespace textshow
