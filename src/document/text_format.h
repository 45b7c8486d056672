// The byte format of a document's text: line ends, tabs, attribute codes, menu links, the header
// line, and how wide each byte shows on the screen. Every reader of the text takes the format
// from here.
#pragma once

#include <cstdint>

namespace textshow {

inline constexpr uint8_t kCR = 13;
inline constexpr uint8_t kTab = 9;
inline constexpr int kTabWidth = 8;  // a tab shows as this many blanks wherever it stands
inline constexpr uint8_t LinkMark = 15;
inline constexpr int kMaxLines = 6999;
inline constexpr int kLineColumns = 80;   // the widest document line the screen shows
inline constexpr int kTitleColumns = 79;  // column 80 of the title row stays blank

// Attribute codes: on the screen each pair switches between the highlight and the normal
// colour; on paper each pair switches one style.
enum class CodeStyle : uint8_t { Underline, Bold, Italic };
inline constexpr uint8_t kUnderlineOn = 3, kUnderlineOff = 4;
inline constexpr uint8_t kBoldOn = 6, kBoldOff = 5;
inline constexpr uint8_t kItalicOn = 16, kItalicOff = 17;

constexpr bool AttrCodes(uint8_t b) {
  return b == kUnderlineOn || b == kUnderlineOff || b == kBoldOn || b == kBoldOff || b == kItalicOn ||
         b == kItalicOff;
}
constexpr bool AttrCodeOn(uint8_t b) { return b == kUnderlineOn || b == kBoldOn || b == kItalicOn; }
// AttrCodes(b) must hold.
constexpr CodeStyle AttrCodeStyle(uint8_t b) {
  return b == kUnderlineOn || b == kUnderlineOff ? CodeStyle::Underline
         : b == kBoldOn || b == kBoldOff         ? CodeStyle::Bold
                                                 : CodeStyle::Italic;
}

constexpr bool Digits(uint8_t b) { return b >= '0' && b <= '9'; }
// What an input field accepts: blank to "}".
constexpr bool Printable(uint8_t b) { return b >= 32 && b <= 125; }

// The header line's first byte: "#" no output, "f" file or printer, "p" printer only.
inline constexpr uint8_t kFlagNoOutput = '#', kFlagFile = 'f', kFlagPrinter = 'p';
constexpr bool HeaderFlags(uint8_t b) { return b == kFlagNoOutput || b == kFlagFile || b == kFlagPrinter; }

// The columns a byte of a document line takes on the screen: a tab 8, an attribute code and a
// link mark 0 (a link's digits take 0 too: LineWalk passes over them), anything else 1.
constexpr int ShownWidth(uint8_t b) { return b == kTab ? kTabWidth : AttrCodes(b) || b == LinkMark ? 0 : 1; }

// The readings of what follows a link mark differ: the screen hides only the digits right
// behind the mark, so a code there ends the link; search and the printer pass over codes
// behind the mark and take the digits after them as the link's.
enum class CodesAfterMark : uint8_t { EndTheLink, PartOfTheLink };

// Positions of a link as [digits, end): the target's digits, and the first position after the
// link.
struct LinkSpan {
  uint32_t digits = 0;
  uint32_t end = 0;
};

// The link whose mark stands just before `afterMark`, read no further than `limit` (the first
// position not to read). at(position) gives the byte at a position.
template <typename ByteAt>
constexpr LinkSpan ReadLink(const ByteAt& at, uint32_t afterMark, uint32_t limit, CodesAfterMark codes) {
  uint32_t p = afterMark;
  if (codes == CodesAfterMark::PartOfTheLink) {
    while (p < limit && AttrCodes(at(p))) ++p;
  }
  const uint32_t digits = p;
  while (p < limit && Digits(at(p))) ++p;
  return {digits, p};
}

}  // namespace textshow
