// The publishing tool's readers on any input: the first byte chooses the raw form, the raw form
// as code page 437, the source form, or the program-file reader; the rest is the file. A document
// that reads without errors must pack into a block that the checks accept, and its source must
// read back into the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/text_format.h"
#include "pack/document.h"
#include "pack/program_file.h"
#include "pack/raw_form.h"
#include "pack/source_form.h"
#include "pack/typography.h"
#include "pack/wrap.h"

namespace {

using namespace textshow::pack;

void Check(bool condition) {
  if (!condition) std::abort();
}

void PackDocument(const Document& read, size_t capacity, bool wrap) {
  Diagnostics checks;
  Document doc = read;
  ExpandTabs(doc);
  if (wrap) {
    WrapLines(doc, checks);
    // Folded, every document line fits the screen.
    int over = 0;
    for (size_t n = doc.hasHeader ? 1 : 0; n < doc.lines.size(); ++n)
      Check(LineWidth(doc.lines[n].bytes, over) <= textshow::kLineColumns);
  }
  CheckDocument(doc, capacity, "fuzz", true, checks);
  Check(checks.Count() <= 1000000);
  if (checks.HasErrors()) return;
  const std::string text = TextOf(doc);
  Check(text.size() <= capacity);
  // What the source form writes of the block reads back as the same block.
  Diagnostics again;
  Typography typography(false);
  const Document back =
      ReadSource(WriteSource(text, doc.colours.value_or(textshow::ColourSet{})), {}, typography, again);
  Check(!again.HasErrors());
  Check(TextOf(back) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
    case 1: {
      Diagnostics diagnostics;
      Typography typography(false);
      const RawOptions options{data[0] % 4 == 1 ? Encoding::Cp437 : static_cast<Encoding>(data[0] / 4 % 3), false};
      Document doc = ReadRaw(file, options, typography, diagnostics);
      if (!diagnostics.HasErrors()) PackDocument(doc, 20000, data[0] & 0x80);
      break;
    }
    case 2: {
      Diagnostics diagnostics;
      Typography typography(false);
      const Document doc = ReadSource(std::string(file), {}, typography, diagnostics);
      if (!diagnostics.HasErrors()) PackDocument(doc, 10000, data[0] & 0x80);
      break;
    }
    case 3: {
      BlockLocation where;
      if (!LocateBlock(file, where).empty()) break;
      Check(where.offset + 8 + where.capacity + 3 <= file.size());
      const BlockContents block = ReadBlock(file, where);
      Check(block.text.size() <= where.capacity);
      const std::string out = WithBlock(file, where, block);
      Check(out.size() == file.size());
      break;
    }
  }
  return 0;
}
