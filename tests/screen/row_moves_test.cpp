// The screen's own operations record what they moved; PresentFrame hands it over with the frame
// and starts afresh, and the terminal repeats the move as a region scroll.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/frame.h"
#include "screen/console.h"
#include "support/frame_check.h"
#include "support/row_moves.h"
#include "support/scripted_machine.h"
#include "support/vt_replay.h"

namespace textshow::test {
namespace {

using Kind = RowScroll::Kind;

// The screen's own operations record what they moved; PresentFrame hands it over with the frame
// and starts afresh. The frame presented, written after the one before, scrolls the terminal's
// region by the rows recorded and leaves it showing the frame.
TEST(RowMoves, TheScreenRecordsItsMovesAndTheTerminalRepeatsThem) {
  struct Case {
    const char* name;
    ConsoleWindow window;
    const char* steps;  // D DeleteRow, I InsertRow, L a line feed, 1-9 the cursor to that row
    RowScroll recorded;
  };
  const Case cases[] = {
      {"two rows deleted from rows 5 to 10", {1, 5, 80, 10}, "1DD", Move(Kind::Up, 5, 10, 2)},
      {"a row deleted below the cursor", {1, 5, 80, 10}, "3D", Move(Kind::Up, 7, 10, 1)},
      {"a row inserted", {1, 5, 80, 10}, "1I", Move(Kind::Down, 5, 10, 1)},
      {"the viewer's line scroll", {1, 2, 80, 24}, "1D", Move(Kind::Up, 2, 24, 1)},
      {"a line feed on the window's bottom row", {1, 5, 80, 10}, "6L", Move(Kind::Up, 5, 10, 1)},
      {"inserted and deleted at one row", {1, 5, 80, 10}, "1ID", Move(Kind::None)},
      {"moves at two cursor rows", {1, 5, 80, 10}, "1D2D", Move(Kind::Unknown)},
      {"a window narrower than the screen", {1, 5, 40, 10}, "1D", Move(Kind::Unknown)},
      {"a window of one row moves nothing", {1, 5, 80, 5}, "1D", Move(Kind::None)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine m;
    Console console(m);
    FillScreen(console);
    const VideoFrame before = console.video;
    SetWindow(console, c.window.left, c.window.top, c.window.right, c.window.bottom);
    for (const char* step = c.steps; *step != '\0'; ++step) {
      if (*step >= '1' && *step <= '9') PutCursor(console, 1, static_cast<uint8_t>(*step - '0'));
      if (*step == 'D') DeleteRow(console);
      if (*step == 'I') InsertRow(console);
      if (*step == 'L') ConsoleWrite(console, "\n");
    }
    PresentFrame(console);
    EXPECT_EQ(Text(m.shown.scroll), Text(c.recorded));
    EXPECT_EQ(Text(console.video.scroll), Text(Move(Kind::None)));

    FrameWriter w(test::Caps(ColourMode::Ansi16));
    VtReplay vt;
    vt.Feed(w.Render(before));
    vt.Feed(w.Render(m.shown));
    const bool moved = c.recorded.kind == Kind::Up || c.recorded.kind == Kind::Down;
    // Moves told are repeated; others the terminal may still find by the rows' contents.
    if (moved) {
      EXPECT_EQ(vt.scrolls(), c.recorded.rows);
    }
    ExpectShows(vt, m.shown);
  }
}

}  // namespace
}  // namespace textshow::test
