// The document as plain text, for a standard output that is not a screen: what the rows show
// of each line (codes and links hidden, a tab as 8 blanks), each line ended by LF.
#pragma once

#include <cstddef>

#include "document/block.h"
#include "document/line_index.h"
#include "output/encoders.h"

namespace textshow {

// Where the text goes, in pieces of up to 4 KB: false when a write failed.
class TextSink {
 public:
  virtual bool Write(const char* bytes, size_t count) = 0;

 protected:
  ~TextSink() = default;
};

// Each shown character as its glyph in UTF-8 or, without utf8, as its ASCII stand-in; a tab as
// 8 blanks, codes as nothing, LF line ends. Gathered and handed to the sink in pieces.
class PlainTextEncoder final : public Encoder {
 public:
  PlainTextEncoder(TextSink& sink, bool utf8) : sink_(sink), utf8_(utf8) {}

  void EmitChar(const WalkStep& step) override;
  void LineEnd() override { Put("\n"); }
  // Hands on what is gathered. False when a write has failed.
  bool Flush();

 private:
  void Put(std::string_view bytes);

  TextSink& sink_;
  bool utf8_;
  bool failed_ = false;
  size_t used_ = 0;
  char buffer_[4096];
};

// Writes the lines of the text to `sink` through a PlainTextEncoder. False when a write failed.
bool WritePlainText(const Document& doc, const LineIndex& index, bool utf8, TextSink& sink);

}  // namespace textshow
