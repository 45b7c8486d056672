#include "document/line_index.h"

#include <algorithm>

#include "document/text_format.h"

namespace textshow {

void BuildLineIndex(const Document& doc, LineIndex& index) {
  // A stored length of 0 reads as an empty text; one beyond the block as the whole block.
  const uint16_t stored = doc.storedLength;
  index.TextEnd = std::min<uint16_t>(stored == 0 ? 0 : stored - 1, doc.capacity);
  index.TextStart = 1;
  index.TitleEnd = 0;
  index.PrinterAllowed = false;
  index.FileAllowed = false;

  bool headerWithoutEnd = false;
  if (index.TextEnd >= 1 && HeaderFlags(doc.At(1))) {
    uint16_t p = 1;
    while (p <= index.TextEnd && doc.At(p) != kCR) ++p;
    // Without a CR the whole text is the header line.
    headerWithoutEnd = p > index.TextEnd;
    index.TitleEnd = headerWithoutEnd ? index.TextEnd : p - 1;
    index.TextStart = headerWithoutEnd ? index.TextEnd + 1 : p + 1;
    index.FileAllowed = doc.At(1) == kFlagFile;
    index.PrinterAllowed = doc.At(1) == kFlagPrinter;
  }

  index.LineStart[1] = index.TextStart;
  if (headerWithoutEnd) {
    index.LineCount = 0;
    return;
  }
  uint16_t k = 1;
  for (uint32_t p = index.TextStart; p <= index.TextEnd; ++p) {
    if (doc.At(static_cast<uint16_t>(p)) != kCR) continue;
    if (k == kMaxLines) {
      // The table holds 6999 lines: the text ends with the CR of the last of them.
      index.TextEnd = static_cast<uint16_t>(p);
    }
    ++k;
    index.LineStart[k] = static_cast<uint16_t>(p + 1);
    if (k > kMaxLines) break;
  }
  if (index.TextEnd >= 1 && doc.At(index.TextEnd) == kCR) {
    index.LineCount = k - 1;
  } else {
    index.LineCount = k;
    index.LineStart[k + 1] = index.TextEnd + 1;
  }
}

}  // namespace textshow
