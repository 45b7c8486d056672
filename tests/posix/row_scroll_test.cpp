// How rows moved, on the terminal's side: moves combine into one, and the terminal's output adds
// up the moves of frames it has not written yet and sends them as one region scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/frame.h"
#include "platform/posix/frame_output.h"
#include "screen/console.h"
#include "support/row_moves.h"
#include "support/scripted_machine.h"
#include "support/frame_check.h"
#include "support/vt_replay.h"

namespace textshow {
namespace {

using Kind = RowScroll::Kind;
using test::Move;
using test::Text;
using test::FillScreen;
using test::ExpectShows;
using test::CapturedOutput;
using test::VtReplay;

TEST(RowScroll, MovesCombineIntoOne) {
  struct Case {
    const char* name;
    RowScroll first, then, combined;
  };
  const Case cases[] = {
      {"nothing, then a move", Move(Kind::None), Move(Kind::Up, 2, 24, 1), Move(Kind::Up, 2, 24, 1)},
      {"a move, then nothing", Move(Kind::Down, 5, 10, 2), Move(Kind::None), Move(Kind::Down, 5, 10, 2)},
      {"two moves up add up", Move(Kind::Up, 2, 24, 1), Move(Kind::Up, 2, 24, 2), Move(Kind::Up, 2, 24, 3)},
      {"up and down cancel out", Move(Kind::Up, 2, 24, 1), Move(Kind::Down, 2, 24, 1), Move(Kind::None)},
      {"more down than up", Move(Kind::Up, 2, 24, 1), Move(Kind::Down, 2, 24, 3), Move(Kind::Down, 2, 24, 2)},
      {"every row moved out", Move(Kind::Up, 5, 10, 4), Move(Kind::Up, 5, 10, 2), Move(Kind::Unknown)},
      {"spans that differ", Move(Kind::Up, 2, 24, 1), Move(Kind::Up, 2, 23, 1), Move(Kind::Unknown)},
      {"unknown stays unknown", Move(Kind::Unknown), Move(Kind::Up, 2, 24, 1), Move(Kind::Unknown)},
      {"unknown after a move", Move(Kind::Up, 2, 24, 1), Move(Kind::Unknown), Move(Kind::Unknown)},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.first.Then(c.then)), Text(c.combined)) << c.name;
}

TEST(RowScroll, FramesThatShowTheSameAreEqualHoweverTheirRowsMoved) {
  VideoFrame a, b;
  b.scroll = Move(Kind::Up, 2, 24, 1);
  EXPECT_TRUE(a == b);
  b.cells[0] = 'x';
  EXPECT_FALSE(a == b);
}

TEST(RowScroll, FramesNotWrittenYetAddUpTheirMoves) {
  test::ScriptedMachine m;
  Console console(m);
  FillScreen(console);
  std::vector<std::string> written;
  CapturedOutput out;
  {
    FrameOutput output(TerminalCapabilities{});
    output.ReadSize();  // a pipe has no size: 80 x 25
    const auto present = [&] {
      PresentFrame(console);
      output.Present(m.shown);
    };
    const auto show = [&] {
      output.Show();
      written.push_back(out.Take());
    };
    present();
    show();

    // Two line scrolls, each presented, written at one wait; between them a frame presented
    // again as it was.
    SetWindow(console, 1, 2, 80, 24);
    DeleteRow(console);
    present();
    present();
    DeleteRow(console);
    present();
    show();

    // The moves written are spent: the next frame scrolls by its own alone.
    DeleteRow(console);
    present();
    show();
  }
  out.Restore();

  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].rfind("\x1b[?1049;1007h", 0), 0u);
  // One scroll of both rows, after the pen that an unknown terminal fills in for sure.
  EXPECT_EQ(written[1].find("\x1b[2;24r\x1b[2S"), 3u);
  VtReplay vt;
  vt.Feed(written[0]);
  vt.Feed(written[1]);
  EXPECT_EQ(vt.scrolls(), 2);
  vt.Feed(written[2]);
  EXPECT_EQ(vt.scrolls(), 3);
  ExpectShows(vt, console.video);
}

}  // namespace
}  // namespace textshow
