#include "output/plain_text.h"

#include <cstring>

#include "document/cp437.h"
#include "document/text_format.h"

namespace textshow {
namespace {

class Writer {
 public:
  explicit Writer(TextSink& sink) : sink_(sink) {}

  void Put(std::string_view bytes) {
    if (used_ + bytes.size() > sizeof buffer_) Flush();
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  bool Flush() {
    if (used_ > 0 && !sink_.Write(buffer_, used_)) failed_ = true;
    used_ = 0;
    return !failed_;
  }

 private:
  TextSink& sink_;
  bool failed_ = false;
  size_t used_ = 0;
  char buffer_[4096];
};

}  // namespace

bool WritePlainText(const Document& doc, const LineIndex& index, bool utf8, TextSink& sink) {
  Writer out(sink);
  const uint32_t limit = index.TextEnd + 1u;
  for (uint32_t line = 1; line <= index.LineCount; ++line) {
    uint32_t pos = index.LineStart[line];
    // An empty text still counts one line, with nothing in it to write.
    if (pos >= limit) break;
    while (pos < limit && doc.At(pos) != kCR) {
      const uint8_t b = doc.At(pos++);
      if (b == kTab) {
        out.Put(std::string_view("        ", kTabWidth));
      } else if (b == LinkMark) {
        pos = ReadLink(doc, pos, limit, CodesAfterMark::EndTheLink).end;
      } else if (!AttrCodes(b)) {
        const char standIn = AsciiGlyph(b);
        out.Put(utf8 ? Utf8Glyph(b) : std::string_view(&standIn, 1));
      }
    }
    out.Put("\n");
  }
  return out.Flush();
}

}  // namespace textshow
