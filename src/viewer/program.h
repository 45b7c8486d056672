// The records of one run, created by the entry and passed by reference to every command, so
// that a test can run the whole program many times in one process. The viewer owns its own
// state and holds the lower layers' records, handing each of them only what it uses.
#pragma once

#include <cstdint>

#include "document/block.h"
#include "document/colour_schemes.h"
#include "document/line_index.h"
#include "output/print_state.h"
#include "prompts/prompter.h"
#include "screen/console.h"
#include "screen/short_string.h"

namespace textshow {

struct ViewerState : LineIndex {
  uint16_t BottomLine = 0;  // the line on row 24
  uint16_t DrawPos = 1;     // the next text position to draw
  uint8_t LastKey = 0;      // the folded code of the key that started the command
  uint16_t LastMatchEnd = 0;  // the last byte of the last occurrence found
  bool MatchFound = false;    // an occurrence has been found in this run
};

struct Program {
  Program(Console& c, const Document& d);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console& console;
  const Document& doc;
  ViewerState vs;
  ColourSet colours;
  uint8_t AdapterClass = 3;
  uint8_t SavedAttr = 0x07;
  ShortString SearchText;  // at most 28 characters

  PromptState prompts;
  PrintState print;
  // The prompts' view of the run: they put row 25 back through StatusLine.
  Prompter prompter;
};

}  // namespace textshow
