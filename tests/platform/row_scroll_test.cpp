// How rows moved, from the screen's window to the terminal: moves combine into one, the screen
// records the ones it makes and hands them over with each frame, and the terminal's output adds
// up the moves of frames it has not written yet and sends them as one region scroll.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/frame_output.h"
#include "screen/console.h"
#include "support/scripted_machine.h"
#include "frame_check.h"
#include "vt_replay.h"

namespace textshow {
namespace {

using Kind = RowScroll::Kind;
using test::ExpectShows;
using test::VtReplay;

RowScroll Move(Kind kind, int top = 0, int bottom = 0, int rows = 0) {
  return RowScroll{kind, static_cast<uint8_t>(top), static_cast<uint8_t>(bottom), static_cast<uint8_t>(rows)};
}

std::string Text(const RowScroll& s) {
  const char* kinds[] = {"none", "up", "down", "unknown"};
  std::string text = kinds[static_cast<int>(s.kind)];
  if (s.kind == Kind::Up || s.kind == Kind::Down) {
    text += " " + std::to_string(s.rows) + " in " + std::to_string(s.top) + ".." + std::to_string(s.bottom);
  }
  return text;
}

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

// Rows 1 to 25 of the console, each of its own text.
void FillScreen(Console& c) {
  for (int row = 1; row <= 25; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    text += std::string(80 - text.size(), static_cast<char>('a' + row));
    WriteAt(c, 1, static_cast<uint8_t>(row), 0x07, text);
  }
}

// The screen's own operations record what they moved; PresentFrame hands it over with the frame
// and starts afresh. The frame presented, written after the one before, scrolls the terminal's
// region by the rows recorded and leaves it showing the frame.
TEST(RowScroll, TheScreenRecordsItsMovesAndTheTerminalRepeatsThem) {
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
    test::ScriptedMachine m;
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

    FrameWriter w(ColourMode::Ansi16, true);
    VtReplay vt;
    vt.Feed(w.Render(before));
    vt.Feed(w.Render(m.shown));
    const bool moved = c.recorded.kind == Kind::Up || c.recorded.kind == Kind::Down;
    EXPECT_EQ(vt.scrolls(), moved ? c.recorded.rows : 0);
    ExpectShows(vt, m.shown);
  }
}

// What FrameOutput writes to standard output, caught in a pipe.
class CapturedOutput {
 public:
  CapturedOutput() {
    if (pipe2(ends_, O_NONBLOCK) != 0) return;
    saved_ = dup(STDOUT_FILENO);
    dup2(ends_[1], STDOUT_FILENO);
  }
  ~CapturedOutput() {
    Restore();
    close(ends_[0]);
  }
  std::string Take() {
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
  }
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(ends_[1]);
    saved_ = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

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
  EXPECT_EQ(written[0].rfind("\x1b[?1049h", 0), 0u);
  EXPECT_EQ(written[1].rfind("\x1b[2;24r\x1b[24H\n\n", 0), 0u);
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
