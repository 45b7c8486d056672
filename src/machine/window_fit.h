// How the 80 x 25 screen fits a window of another size: whole from 80 x 25 up, at its top-left;
// without its title row at 80 x 24 (the window shows rows 2 to 25); not at all in a smaller
// window, which shows a notice asking for 80 x 24 instead.
#pragma once

#include "machine/machine.h"

namespace textshow {

inline constexpr int kSmallestColumns = kScreenColumns;
inline constexpr int kSmallestRows = kScreenRows - 1;

struct WindowFit {
  bool fits = true;
  int firstRow = 1;  // the screen row on the window's top row
};

constexpr WindowFit FitScreen(int columns, int rows) {
  if (columns < kSmallestColumns || rows < kSmallestRows) return WindowFit{false, 1};
  return WindowFit{true, rows < kScreenRows ? 2 : 1};
}

}  // namespace textshow
