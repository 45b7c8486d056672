// The page's geometry: the title on row 1, the document on rows 2 to 24, the key help and the
// position on row 25.
#pragma once

#include <cstdint>

#include "prompts/prompter.h"

namespace textshow {

inline constexpr uint8_t kTitleRow = 1;
inline constexpr uint8_t kFirstTextRow = 2;
inline constexpr uint8_t kLastTextRow = 24;
inline constexpr uint16_t kTextRows = kLastTextRow - kFirstTextRow + 1;  // 23
// A page forward or back keeps one line of the old page in view.
inline constexpr uint16_t kPageStep = kTextRows - 1;  // 22
static_assert(kStatusRow == kLastTextRow + 1);

}  // namespace textshow
