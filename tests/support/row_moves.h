// Rows that moved, as a test builds and names them, and a screen whose rows all differ.
#pragma once

#include <string>

#include "machine/machine.h"
#include "screen/console.h"

namespace textshow::test {

inline RowScroll Move(RowScroll::Kind kind, int top = 0, int bottom = 0, int rows = 0) {
  return RowScroll{kind, static_cast<uint8_t>(top), static_cast<uint8_t>(bottom), static_cast<uint8_t>(rows)};
}

inline std::string Text(const RowScroll& s) {
  const char* kinds[] = {"none", "up", "down", "unknown"};
  std::string text = kinds[static_cast<int>(s.kind)];
  if (s.kind == RowScroll::Kind::Up || s.kind == RowScroll::Kind::Down) {
    text += " " + std::to_string(s.rows) + " in " + std::to_string(s.top) + ".." + std::to_string(s.bottom);
  }
  return text;
}

// Rows 1 to 25 of the console, each of its own text.
inline void FillScreen(Console& c) {
  for (int row = 1; row <= 25; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    text += std::string(80 - text.size(), static_cast<char>('a' + row));
    WriteAt(c, 1, static_cast<uint8_t>(row), 0x07, text);
  }
}

}  // namespace textshow::test
