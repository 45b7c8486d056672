// The byte format of a document's text: line ends, tabs, attribute codes, menu links, header.
#pragma once

#include <cstdint>

namespace textshow {

inline constexpr uint8_t kCR = 13;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t LinkMark = 15;
inline constexpr int kMaxLines = 6999;

// Attribute codes: 3/4 underline, 6/5 bold, 16/17 italic on paper; on the screen each pair
// switches between the highlight and the normal colour.
constexpr bool AttrCodes(uint8_t b) { return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17; }
constexpr bool AttrCodeOn(uint8_t b) { return b == 3 || b == 6 || b == 16; }
constexpr bool Digits(uint8_t b) { return b >= '0' && b <= '9'; }
// What an input field accepts: blank to "}".
constexpr bool Printable(uint8_t b) { return b >= 32 && b <= 125; }
constexpr bool HeaderFlags(uint8_t b) { return b == '#' || b == 'f' || b == 'p'; }

}  // namespace textshow
