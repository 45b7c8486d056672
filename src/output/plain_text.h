// The document as plain text, for a standard output that is not a screen: what the rows show
// of each line (codes and links hidden, a tab as 8 blanks), each line ended by LF.
#pragma once

#include <cstddef>

#include "document/block.h"
#include "document/line_index.h"

namespace textshow {

// Where the text goes, in pieces of up to 4 KB: false when a write failed.
class TextSink {
 public:
  virtual bool Write(const char* bytes, size_t count) = 0;

 protected:
  ~TextSink() = default;
};

// Writes the lines of the text to `sink`, each character as its glyph in UTF-8 or, without
// utf8, as its ASCII stand-in. False when a write failed.
bool WritePlainText(const Document& doc, const LineIndex& index, bool utf8, TextSink& sink);

}  // namespace textshow
