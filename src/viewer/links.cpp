// Menu links: the pressed digit, any attribute codes, LinkMark and the target line's digits.
#include "viewer/links.h"

#include "document/text_format.h"
#include "prompts/messages.h"
#include "prompts/number.h"
#include "viewer/page.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

// The scan covers the page's lines and the line just below it.
constexpr uint16_t kLinesScanned = kTextRows + 1;
constexpr size_t kTargetDigits = 4;

}  // namespace

void FollowLink(Program& p, uint8_t key) {
  ViewerState& vs = p.vs;
  const Document& doc = p.doc;
  const uint32_t end = vs.TextEnd;
  const uint16_t top = vs.BottomLine > kPageStep ? vs.BottomLine - kPageStep : 1;
  if (top > vs.LineCount + 1) return;

  uint32_t pos = vs.LineStart[top];
  uint16_t lineEnds = 0;
  for (;;) {
    if (pos > end) return;
    const uint8_t b = doc.At(pos);
    if (b == kCR) ++lineEnds;
    if (b == key) {
      uint32_t next = pos + 1;
      while (next <= end && AttrCodes(doc.At(next))) ++next;
      if (next <= end && doc.At(next) == LinkMark) {
        pos = next + 1;
        break;
      }
      // An ordinary digit: the byte that ended the codes is examined like any other, so a CR
      // there still counts and a further digit there can be the entry.
      pos = next;
      continue;
    }
    if (lineEnds >= kLinesScanned) return;
    ++pos;
  }

  // Only the first four digits of the target count; the rest of the run is ignored.
  const LinkSpan link = ReadLink(doc, pos, end + 1, CodesAfterMark::EndTheLink);
  char digits[kTargetDigits];
  size_t count = 0;
  for (uint32_t at = link.digits; count < kTargetDigits && at < link.end; ++at) {
    digits[count++] = static_cast<char>(doc.At(at));
  }
  const auto target = count == 0 ? std::nullopt : ParseNumber(std::string_view(digits, count));
  if (!target || *target == 0 || *target > vs.LineCount) {
    Beep(p.console);
    ShowError(p.prompter, "Invalid line number");
    return;
  }
  ShowPageFrom(p, static_cast<uint16_t>(*target));
}

}  // namespace textshow
