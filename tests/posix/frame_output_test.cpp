// The frames' way out to the terminal: what the first frame begins with and what gives the
// terminal back, with and without an alternate screen and keypad strings; the screen on every
// terminal size, and the notice on one too small.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/frame_output.h"
#include "screen/console.h"
#include "support/frame_check.h"
#include "support/row_moves.h"
#include "support/scripted_machine.h"
#include "support/vt_replay.h"

namespace textshow::test {
namespace {

TerminalCapabilities Xterm() {
  TerminalCapabilities caps = Caps(ColourMode::Ansi16, true, true);
  caps.keypadOn = TermString{"\x1b[?1h\x1b=", 7};
  caps.keypadOff = TermString{"\x1b[?1l\x1b>", 7};
  return caps;
}

TerminalCapabilities LinuxConsole() {
  TerminalCapabilities caps = Caps(ColourMode::Ansi16, true, true);
  caps.alternateScreen = false;
  caps.cursorShapes = false;
  return caps;
}

struct Written {
  std::string first, restore;
};

// The first frame (a full screen with the cursor shown) and the restore string after it.
Written FirstFrameAndRestore(const TerminalCapabilities& caps, VtReplay& vt) {
  ScriptedMachine m;
  Console console(m);
  FillScreen(console);
  CursorOn(console);
  PresentFrame(console);
  Written w;
  CapturedOutput out;
  FrameOutput output(caps);
  output.SetSize(80, 25);
  output.Present(m.shown);
  output.Show();
  w.first = out.Take();
  char restore[FrameOutput::kMaxRestoreBytes];
  w.restore.assign(restore, output.RestoreString(restore));
  out.Restore();
  vt.Feed(w.first);
  vt.Feed(w.restore);
  return w;
}

TEST(FrameOutput, WithAnAlternateScreenTheWheelScrollsAndEverythingIsUndone) {
  VtReplay vt;
  const Written w = FirstFrameAndRestore(Xterm(), vt);
  EXPECT_EQ(w.first.rfind("\x1b[?1049;1007h\x1b[?1h\x1b=", 0), 0u);
  EXPECT_EQ(w.restore, "\x1b[m\x1b[r\x1b[999;1H\x1b[K\x1b[0 q\x1b[?25h\x1b[?1l\x1b>\x1b[?1007;1049l");
  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  EXPECT_FALSE(vt.alternateScreen());
  EXPECT_FALSE(vt.alternateScroll());
  EXPECT_FALSE(vt.applicationKeys());
  EXPECT_TRUE(vt.cursorVisible());
  // The wheel comes as cursor keys; nothing ever asks for mouse reports.
  for (const char* mode : {"1000", "1002", "1003", "1005", "1006", "1015"}) {
    EXPECT_EQ((w.first + w.restore).find(mode), std::string::npos) << mode;
  }
}

// As less leaves such a terminal: the last page stays, and the prompt comes on the last row,
// cleared in the terminal's own colours.
TEST(FrameOutput, WithoutAnAlternateScreenTheEndLeavesThePageAndClearsTheLastRow) {
  VtReplay vt;
  const Written w = FirstFrameAndRestore(LinuxConsole(), vt);
  EXPECT_EQ((w.first + w.restore).find("1049"), std::string::npos);
  EXPECT_EQ((w.first + w.restore).find("1007"), std::string::npos);
  EXPECT_EQ(w.restore, "\x1b[m\x1b[r\x1b[999;1H\x1b[K\x1b[?25h");
  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  for (int row = 1; row <= 24; ++row) EXPECT_NE(vt.At(1, row), VtCell{}) << "row " << row;
  for (int column = 1; column <= 80; ++column) ASSERT_EQ(vt.At(column, 25), VtCell{}) << column;
  EXPECT_EQ(vt.cursorRow(), 25);
  EXPECT_EQ(vt.cursorColumn(), 1);
  EXPECT_TRUE(vt.cursorVisible());
}

// A frame shown after each size in turn, replayed onto a terminal of that size.
TEST(FrameOutput, EverySizeShowsTheScreenOrTheNotice) {
  ScriptedMachine m;
  Console console(m);
  FillScreen(console);
  PresentFrame(console);
  CapturedOutput out;
  FrameOutput output(Xterm());
  struct Size {
    int columns, rows;
    const char* shows;  // the notice as cut to the width, or null for the screen
  };
  const Size sizes[] = {
      {80, 25, nullptr},
      {80, 24, nullptr},
      {120, 40, nullptr},
      {79, 40, "Please enlarge the terminal to 80 x 24"},
      {200, 23, "Please enlarge the terminal to 80 x 24"},
      {20, 10, "Please enlarge the t"},
      {80, 25, nullptr},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows));
    output.SetSize(s.columns, s.rows);
    output.Present(m.shown);
    output.Show();
    VtReplay vt(s.columns, s.rows);
    vt.Feed(out.Take());
    EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
    EXPECT_EQ(output.TooSmall(), s.shows != nullptr);
    if (s.shows != nullptr) {
      EXPECT_EQ(Trimmed(vt.RowGlyphs(1)), s.shows);
      continue;
    }
    // 24 rows leave out the title row; the status row stands on the terminal's last.
    const int skip = s.rows == 24 ? 1 : 0;
    for (int row = 1 + skip; row <= 25; ++row) {
      EXPECT_EQ(vt.RowGlyphs(row - skip).substr(0, 80), RowText(m.shown, row)) << "row " << row;
      EXPECT_EQ(vt.RowGlyphs(row - skip).substr(80), std::string(s.columns - 80, ' '));
    }
  }
}

}  // namespace
}  // namespace textshow::test
