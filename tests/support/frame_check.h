// What the frame tests check on the model terminal: that it shows a frame as a fresh redraw of
// the frame would, and took every byte as intended on the way.
#pragma once

#include <gtest/gtest.h>

#include "platform/frame.h"
#include "support/vt_replay.h"

namespace textshow::test {

// A terminal of the mode: UTF-8, and with `erase` one that erases in the current pen.
inline TerminalCapabilities Caps(ColourMode mode, bool utf8 = true, bool erase = false) {
  TerminalCapabilities caps;
  caps.colourMode = mode;
  caps.utf8 = utf8;
  caps.eraseInPen = erase;
  return caps;
}

inline void ExpectShows(const VtReplay& vt, const VideoFrame& f) {
  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  VtReplay full;
  full.Feed(FrameWriter(Caps(ColourMode::Ansi16)).Render(f));
  for (int row = 1; row <= VtReplay::kRows; ++row) EXPECT_EQ(vt.RowGlyphs(row), full.RowGlyphs(row)) << "row " << row;
}

}  // namespace textshow::test
