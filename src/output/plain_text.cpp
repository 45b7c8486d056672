/*
 * Walks the text line by line and hands it to a sink as UTF-8 or ASCII. The encoder gathers the
 * bytes and remembers a failed write, so the walk runs on and the last flush gives the result.
 */
#include "output/plain_text.h"

#include <cstring>

#include "document/cp437.h"
#include "document/line_walk.h"

namespace textshow {

void PlainTextEncoder::EmitChar(const WalkStep& step) {
  if (step.kind == WalkKind::Tab) {
    Put(std::string_view("        ", kTabWidth));
  } else if (step.kind == WalkKind::Shown) {
    const char standIn = AsciiGlyph(step.byte);
    Put(utf8_ ? Utf8Glyph(step.byte) : std::string_view(&standIn, 1));
  }
}

void PlainTextEncoder::Put(std::string_view bytes) {
  // Flushing first keeps a piece whole: with 4090 bytes used, a tab's 8 blanks start an empty
  // buffer.
  if (used_ + bytes.size() > sizeof buffer_) Flush();
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

bool PlainTextEncoder::Flush() {
  if (used_ > 0 && !sink_.Write(buffer_, used_)) failed_ = true;
  // Emptied after a failure too, so Put always finds room.
  used_ = 0;
  return !failed_;
}

bool WritePlainText(const Document& doc, const LineIndex& index, bool utf8, TextSink& sink) {
  PlainTextEncoder out(sink, utf8);
  // TextEnd is itself part of the text, hence one more.
  const uint32_t limit = index.TextEnd + 1u;
  for (uint32_t line = 1; line <= index.LineCount; ++line) {
    const uint32_t start = index.LineStart[line];
    // An empty text still counts one line, with nothing in it to write.
    if (start >= limit) break;
    LineWalk walk(doc, start, limit, CodesAfterMark::EndTheLink);
    for (WalkStep step = walk.Next(); !step.EndsLine(); step = walk.Next()) out.EmitChar(step);
    out.LineEnd();
  }
  return out.Flush();
}

}  // namespace textshow
