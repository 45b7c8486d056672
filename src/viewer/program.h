// The records of one run of the viewer, created by the entry and passed by reference to every
// command, so that a test can run the whole program many times in one process.
#pragma once

#include <cstdint>

#include "document/block.h"
#include "document/line_index.h"
#include "output/print_state.h"
#include "document/colour_schemes.h"
#include "screen/console.h"
#include "screen/short_string.h"

namespace textshow {

struct ViewerState : LineIndex {
  uint16_t BottomLine = 0;  // the line on row 24
  uint16_t DrawPos = 1;     // the next text position to draw
  uint8_t LastKey = 0;      // the folded code of the key that started the command
  uint16_t LastMatchEnd = 0;  // the last byte of the last occurrence found
  bool MatchFound = false;    // an occurrence has been found in this run
  uint8_t PageLength = 66;
};

struct Program {
  Program(Console& c, const Document& d) : console(c), doc(d) {}

  Console& console;
  const Document& doc;
  ViewerState vs;
  ColourSet colours;
  uint8_t AdapterClass = 3;
  uint8_t SavedAttr = 0x07;

  ShortString SearchText;  // at most 28 characters
  bool EditOk = false;
  bool InsertMode = true;

  PrintState print;
};

}  // namespace textshow
