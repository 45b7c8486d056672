// The one-line input field on row 25.
#pragma once

#include <cstdint>
#include <string_view>

#include "prompts/prompter.h"
#include "screen/short_string.h"

namespace textshow {

// Edits a field of MaxLength cells at (Column, Row), starting from Initial. EditOk becomes true
// when the field was left with Enter, false with Esc (which gives Initial back). Ins switches
// p.state.InsertMode for every later field.
ShortString EditField(Prompter& p, uint16_t Column, uint16_t Row, std::string_view Initial, uint8_t MaxLength,
                      bool& EditOk);

}  // namespace textshow
