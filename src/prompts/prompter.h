// What the prompts on row 25 keep for the whole run, and what a caller hands them: the console,
// that state, the colour a field leaves behind, and how row 25 is put back afterwards.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace textshow {

// The row that the prompts borrow from the key help.
inline constexpr uint8_t kStatusRow = 25;

struct PromptState {
  bool InsertMode = true;  // the line editor inserts, or overwrites, for the rest of the run
  // The last input field, whichever it was, was left with Enter; Repeat reads it.
  bool EditOk = false;
};

// Puts the key help back on row 25 when a message or a question is over.
struct RowRestorer {
  void (*restore)(void* context) = nullptr;
  void* context = nullptr;

  void operator()() const {
    if (restore != nullptr) restore(context);
  }
};

struct Prompter {
  Console& console;
  PromptState& state;
  const uint8_t& normalColour;  // CurrentAttr once a field is left
  RowRestorer statusLine;
};

}  // namespace textshow
