// The frame writer: exact bytes for small changes (cursor moves, SGR deltas in each colour mode,
// the scroll region for the rows a frame says moved), and replays onto a model terminal for whole
// screens and runs of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/cp437.h"
#include "platform/posix/frame.h"
#include "platform/posix/glyphs.h"
#include "support/frame_check.h"
#include "support/vt_replay.h"

namespace textshow {
namespace {

using test::Caps;
using test::ExpectShows;
using test::VtReplay;

VideoFrame Blank(uint8_t attr = 0x07) {
  VideoFrame f;
  for (int i = 0; i < kVideoBytes; i += 2) {
    f.cells[i] = ' ';
    f.cells[i + 1] = attr;
  }
  f.cursorStartLine = 14;  // hidden
  f.cursorEndLine = 0;
  f.blinkEnabled = false;
  return f;
}

void Put(VideoFrame& f, int column, int row, std::string_view text, uint8_t attr = 0x07) {
  for (char ch : text) {
    f.cells[VideoFrame::Offset(column, row)] = static_cast<uint8_t>(ch);
    f.cells[VideoFrame::Offset(column, row) + 1] = attr;
    ++column;
  }
}

void ShowCursor(VideoFrame& f, int column, int row) {
  f.cursorColumn = static_cast<uint8_t>(column);
  f.cursorRow = static_cast<uint8_t>(row);
  f.cursorStartLine = 6;
  f.cursorEndLine = 7;
}

// Bytes as C escapes, for a failure's message.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(ch);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

// A writer that has drawn the first frame already.
std::unique_ptr<FrameWriter> Settled(ColourMode mode, const VideoFrame& first, bool utf8 = true) {
  auto w = std::make_unique<FrameWriter>(Caps(mode, utf8));
  w->Render(first);
  return w;
}

TEST(TerminalFrame, FirstFrameClearsAndDrawsEveryCell) {
  FrameWriter w(Caps(ColourMode::Ansi16));
  VideoFrame f = Blank();
  Put(f, 1, 1, "Title");
  const std::string bytes(w.Render(f, "\x1b[?1049h"));
  // Inside synchronized output: the prefix, the cursor hidden, the pen reset with the margins and
  // the screen cleared, then the cells.
  const std::string start = "\x1b[?1049h\x1b[?2026h\x1b[?25l\x1b[m\x1b[r\x1b[2J\x1b[37;40mTitle";
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
  VtReplay vt;
  vt.Feed(bytes);
  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  EXPECT_EQ(vt.RowGlyphs(1), "Title" + std::string(75, ' '));
  EXPECT_TRUE(vt.alternateScreen());
  EXPECT_FALSE(vt.synchronized());
  EXPECT_EQ(w.Render(f), "");  // the same frame again writes nothing
}

TEST(TerminalFrame, ChangesTakeTheShortestCursorMoves) {
  VideoFrame f = Blank();
  auto w = Settled(ColourMode::Ansi16, f);
  struct Step {
    const char* name;
    void (*change)(VideoFrame&);
    const char* bytes;
  };
  const Step steps[] = {
      {"nothing changed", [](VideoFrame&) {}, ""},
      {"absolute after the last column", [](VideoFrame& v) { Put(v, 10, 5, "X"); }, "\x1b[5;10HX"},
      {"one unchanged cell rewritten rather than skipped", [](VideoFrame& v) { Put(v, 12, 5, "Y"); }, " Y"},
      {"forward", [](VideoFrame& v) { Put(v, 17, 5, "Z"); }, "\x1b[4CZ"},
      {"line feed and backspace", [](VideoFrame& v) { Put(v, 17, 6, "W"); }, "\n\bW"},
      {"reverse index and back", [](VideoFrame& v) { Put(v, 10, 5, "V"); }, "\x1bM\x1b[8DV"},
      {"to the bottom row", [](VideoFrame& v) { Put(v, 1, 25, "U"); }, "\x1b[25HU"},
      {"last column, then the next row's first",
       [](VideoFrame& v) {
         Put(v, 80, 1, "T");
         Put(v, 1, 2, "S");
       },
       "\x1b[1;80HT\n\rS"},
      {"a new colour", [](VideoFrame& v) { Put(v, 3, 3, "A", 0x1E); }, "\n\x1b[C\x1b[93;44mA"},
      {"the cursor shown as an underline", [](VideoFrame& v) { ShowCursor(v, 5, 5); }, "\x1b[5;5H\x1b[3 q\x1b[?25h"},
      {"cursor already there", [](VideoFrame&) {}, ""},
      {"cursor moved in its row", [](VideoFrame& v) { ShowCursor(v, 9, 5); }, "\x1b[9G"},
      {"cursor hidden", [](VideoFrame& v) { v.cursorStartLine = 14, v.cursorEndLine = 0; }, "\x1b[?25l"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(f);
    EXPECT_EQ(std::string(w->Render(f)), s.bytes);
  }
}

struct SgrCase {
  const char* name;
  ColourMode mode;
  bool blinkEnabled;
  std::vector<uint8_t> attrs;  // cells from (10, 5) on
  const char* bytes;
};

TEST(TerminalFrame, AttributesChangeOnlyTheSgrPartsThatDiffer) {
  const SgrCase cases[] = {
      {"16: yellow on blue", ColourMode::Ansi16, false, {0x1E}, "\x1b[93;44mA"},
      {"16: brown is ANSI yellow, background kept", ColourMode::Ansi16, false, {0x06}, "\x1b[33mA"},
      {"16: PC blue is ANSI blue", ColourMode::Ansi16, false, {0x01}, "\x1b[34mA"},
      {"16: bit 7 with blinking off is a light background", ColourMode::Ansi16, false, {0x97}, "\x1b[104mA"},
      {"16: bit 7 with blinking on blinks", ColourMode::Ansi16, true, {0x97}, "\x1b[5;44mA"},
      {"16: the same attribute twice is set once", ColourMode::Ansi16, false, {0x4F, 0x4F}, "\x1b[97;41mAA"},
      {"16: back to the first attribute", ColourMode::Ansi16, false, {0x1E, 0x07}, "\x1b[93;44mA\x1b[37;40mA"},
      {"256: yellow on blue", ColourMode::Palette256, false, {0x1E}, "\x1b[38;5;227;48;5;19mA"},
      {"256: brown", ColourMode::Palette256, false, {0x06}, "\x1b[38;5;130mA"},
      {"truecolor: brown is AA5500", ColourMode::TrueColour, false, {0x06}, "\x1b[38;2;170;85;0mA"},
      {"truecolor: yellow on blue", ColourMode::TrueColour, false, {0x1E}, "\x1b[38;2;255;255;85;48;2;0;0;170mA"},
      {"truecolor: light background", ColourMode::TrueColour, false, {0xC7}, "\x1b[48;2;255;85;85mA"},
      // Without colour, against the default text 07h and status 70h.
      {"mono: the status colour is reverse video", ColourMode::Mono, false, {0x70}, "\x1b[7mA"},
      {"mono: another colour on the text's background is bold", ColourMode::Mono, false, {0x01}, "\x1b[1mA"},
      {"mono: bit 7 is a light background, never a blink", ColourMode::Mono, true, {0x87}, "\x1b[1mA"},
      {"mono: on the status background, or dark on light, reverse and bold", ColourMode::Mono, false, {0x71, 0x24}, "\x1b[1;7mAA"},
      {"mono: foreground as background is a blank", ColourMode::Mono, false, {0x11}, ""},
      {"mono: a reset is shorter than two offs", ColourMode::Mono, false, {0x79, 0x07}, "\x1b[1;7mA\x1b[mA"},
  };
  for (const SgrCase& c : cases) {
    SCOPED_TRACE(c.name);
    VideoFrame f = Blank();
    f.blinkEnabled = c.blinkEnabled;
    auto w = Settled(c.mode, f);
    for (size_t i = 0; i < c.attrs.size(); ++i) Put(f, 10 + static_cast<int>(i), 5, "A", c.attrs[i]);
    // A cell that shows as the blank it replaces changes nothing.
    EXPECT_EQ(std::string(w->Render(f)), *c.bytes ? std::string("\x1b[5;10H") + c.bytes : "");
  }
}

TEST(TerminalFrame, BlinkSwitchRedrawsOnlyTheCellsWithBit7) {
  VideoFrame f = Blank();
  Put(f, 1, 3, "B", 0x97);
  auto w = Settled(ColourMode::Ansi16, f);
  f.blinkEnabled = true;
  EXPECT_EQ(std::string(w->Render(f)), "\x1b[3H\x1b[5;44mB");
}

// Rows 2 to 24 filled with text that differs from row to row.
VideoFrame TextPage(int firstLine) {
  VideoFrame f = Blank();
  Put(f, 1, 1, "title");
  for (int row = 2; row <= 24; ++row) {
    const int line = firstLine + row - 2;
    std::string text = "line " + std::to_string(line) + " ";
    while (text.size() < 80) text += static_cast<char>('a' + (line + text.size()) % 26);
    Put(f, 1, row, text);
  }
  Put(f, 1, 25, "status");
  return f;
}

// The frame with the rows it says moved: the text rows 2 to 24 by one row, as the viewer's line
// scroll moves them.
VideoFrame Moved(VideoFrame f, RowScroll::Kind kind, int top = 2, int bottom = 24, int rows = 1) {
  f.scroll = RowScroll{kind, static_cast<uint8_t>(top), static_cast<uint8_t>(bottom), static_cast<uint8_t>(rows)};
  return f;
}

TEST(TerminalFrame, OneRowScrollOfTheTextRowsIsARegionScrollAndTheNewRow) {
  auto w = Settled(ColourMode::Ansi16, TextPage(1));
  VtReplay vt;
  vt.Feed(FrameWriter(Caps(ColourMode::Ansi16)).Render(TextPage(1)));

  const VideoFrame down = Moved(TextPage(2), RowScroll::Kind::Up);  // the text moves up by one row
  const std::string up(w->Render(down));
  const std::string row24 = std::string(down.cells.begin(), down.cells.end()).substr(VideoFrame::Offset(1, 24), 160);
  std::string newRow;
  for (int i = 0; i < 160; i += 2) newRow += row24[i];
  EXPECT_EQ(up, "\x1b[2;24r\x1b[24H\n" + newRow);
  vt.Feed(up);

  const VideoFrame back = Moved(TextPage(1), RowScroll::Kind::Down);  // and down again
  const std::string downBytes(w->Render(back));
  std::string firstRow;
  for (int column = 1; column <= 80; ++column) firstRow += static_cast<char>(back.Char(column, 2));
  EXPECT_EQ(downBytes, "\x1b[2H\x1bM" + firstRow);
  vt.Feed(downBytes);

  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  EXPECT_EQ(vt.scrolls(), 2);
  for (int row = 1; row <= 25; ++row) {
    std::string expected;
    for (int column = 1; column <= 80; ++column) expected += static_cast<char>(back.Char(column, row));
    EXPECT_EQ(vt.RowGlyphs(row), expected) << "row " << row;
  }
}

// The frame with the rows top to bottom moved by `rows`, new text in the rows that came in, and
// the move told in its scroll.
VideoFrame Shifted(const VideoFrame& before, int top, int bottom, int rows, bool up, int newText = 0) {
  VideoFrame f = before;
  const int kept = bottom - top + 1 - rows;
  for (int i = 0; i < kept; ++i) {
    const int to = up ? top + i : bottom - i;
    const int from = up ? to + rows : to - rows;
    std::copy_n(&before.cells[VideoFrame::Offset(1, from)], 160, &f.cells[VideoFrame::Offset(1, to)]);
  }
  for (int i = 0; i < rows; ++i) {
    const int row = up ? bottom - i : top + i;
    std::string text = "new row " + std::to_string(newText + i) + " ";
    text.resize(80, static_cast<char>('A' + (newText + i) % 26));
    Put(f, 1, row, text, 0x1F);
  }
  return Moved(f, up ? RowScroll::Kind::Up : RowScroll::Kind::Down, top, bottom, rows);
}

TEST(TerminalFrame, RowsAFrameSaysMovedAreARegionScrollOfExactlyThoseRows) {
  struct Case {
    const char* name;
    int top, bottom, rows;
    bool up;
    RowScroll::Kind told;  // what the frame tells of the move
    const char* start;     // the bytes the frame starts with
  };
  using Kind = RowScroll::Kind;
  const Case cases[] = {
      {"rows 5 to 10, two up", 5, 10, 2, true, Kind::Up, "\x1b[5;10r\x1b[2S"},
      {"rows 5 to 10, two down", 5, 10, 2, false, Kind::Down, "\x1b[5;10r\x1b[2T"},
      {"the text rows, three up", 2, 24, 3, true, Kind::Up, "\x1b[2;24r\x1b[3S"},
      // One row in: the line feed or reverse index leaves the cursor where the row is drawn.
      {"rows 12 to 25, one down", 12, 25, 1, false, Kind::Down, "\x1b[12;25r\x1b[12H\x1bM"},
      // A line feed must never scroll the whole screen: the region leaves out the row that
      // comes in anyway.
      {"the whole screen, one up", 1, 25, 1, true, Kind::Up, "\x1b[1;24r\x1b[24H\n"},
      // Above the region a line feed moves down without scrolling.
      {"the whole screen, one down", 1, 25, 1, false, Kind::Down, "\x1b[2;25r\n\x1bM"},
      // Rows found where they stood before, though the frame does not tell of their move.
      {"moves told as unknown are found", 2, 24, 1, true, Kind::Unknown, "\x1b[2;24r\x1b[24H\n"},
      {"moves not told are found", 5, 20, 4, false, Kind::None, "\x1b[5;20r\x1b[4T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoFrame before = TextPage(1);
    VideoFrame after = Shifted(before, c.top, c.bottom, c.rows, c.up);
    after.scroll.kind = c.told;
    auto w = Settled(ColourMode::Ansi16, before);
    VtReplay vt;
    vt.Feed(FrameWriter(Caps(ColourMode::Ansi16)).Render(before));
    const std::string bytes(w->Render(after));
    vt.Feed(bytes);
    EXPECT_EQ(bytes.substr(0, std::string_view(c.start).size()), c.start);
    EXPECT_EQ(vt.scrolls(), c.rows);
    ExpectShows(vt, after);
  }
}

TEST(TerminalFrame, AScrollOfAnAlmostEmptyPageIsCheaperAsChangedCells) {
  VideoFrame before = Blank();
  Put(before, 1, 10, "only line");
  VideoFrame after = Moved(Blank(), RowScroll::Kind::Up);
  Put(after, 1, 9, "only line");
  auto w = Settled(ColourMode::Ansi16, before);
  const std::string bytes(w->Render(after));
  EXPECT_EQ(bytes.find("\x1b[2;24r"), std::string::npos);
  EXPECT_LT(bytes.size(), 30u);
}

// Every byte value as a cell, under varied attributes, in every mode and both character sets:
// the output must hold no control character outside the writer's own escape sequences (the
// model terminal records any), and every cell must show its glyph.
TEST(TerminalFrame, AllByteValuesReachTheTerminalOnlyAsGlyphs) {
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    for (bool utf8 : {true, false}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << (utf8 ? " UTF-8" : " ASCII"));
      FrameWriter w(Caps(mode, utf8));
      VtReplay vt;
      for (int pass = 0; pass < 2; ++pass) {
        VideoFrame f = Blank();
        f.blinkEnabled = pass == 1;
        for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
          f.cells[2 * i] = static_cast<uint8_t>(i + pass * 3);
          f.cells[2 * i + 1] = static_cast<uint8_t>(i * 7 + 0x11 + pass);
        }
        ShowCursor(f, 80, 25);
        vt.Feed(w.Render(f));
        ASSERT_TRUE(vt.faults().empty()) << vt.faults().front();
        for (int row = 1; row <= 25; ++row) {
          for (int column = 1; column <= 80; ++column) {
            const uint8_t ch = f.Char(column, row);
            bool blank = false;
            PenFor(f.Attr(column, row), f.blinkEnabled, mode, TextColours{}, &blank);
            const std::string glyph = blank ? " " : utf8 ? std::string(Utf8Glyph(ch)) : std::string(1, AsciiGlyph(ch));
            ASSERT_EQ(vt.At(column, row).glyph, glyph) << "byte " << int{ch} << " at " << column << "," << row;
          }
        }
        EXPECT_EQ(vt.cursorRow(), 25);
        EXPECT_EQ(vt.cursorColumn(), 80);
      }
    }
  }
}

// A run of frames (scrolls of the text rows and of other spans, page changes, single cells,
// attribute changes, the cursor, the blink switch) replayed incrementally must leave the terminal exactly as a fresh full
// redraw of the last frame does: same glyphs, same renditions, same cursor.
// On 80 x 24 and on a larger terminal as well, whose cells outside the screen must stay blank in
// the default colours; on terminals that erase in the pen and on those that do not.
TEST(TerminalFrame, IncrementalFramesLeaveTheTerminalAsAFullRedrawDoes) {
  struct Size {
    int columns, rows;
  };
  for (const Size size : {Size{80, 25}, Size{80, 24}, Size{100, 30}})
  for (bool erase : {false, true})
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::TrueColour}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (erase ? " with erase " : " ") + std::to_string(size.columns) +
                 "x" + std::to_string(size.rows));
    FrameWriter w(Caps(mode, true, erase));
    w.SetTerminalSize(size.columns, size.rows);
    VtReplay vt(size.columns, size.rows, erase);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245 + 12345;
      return (seed >> 16) % n;
    };
    VideoFrame f = TextPage(1);
    int top = 1;
    for (int step = 0; step < 300; ++step) {
      switch (next(7)) {
        case 0: f = Moved(TextPage(++top), RowScroll::Kind::Up); break;
        case 1: f = top > 1 ? Moved(TextPage(--top), RowScroll::Kind::Down) : TextPage(top); break;
        case 2: f = TextPage(top = top + 23); break;
        case 3: Put(f, 1 + next(80), 1 + next(25), std::string(1, static_cast<char>(next(256))), static_cast<uint8_t>(next(256))); break;
        case 4:
          if (next(2)) {
            ShowCursor(f, 1 + next(80), 1 + next(25));
          } else {
            f.cursorStartLine = 14, f.cursorEndLine = 0;
          }
          break;
        case 5: f.blinkEnabled = !f.blinkEnabled; break;
        case 6: {
          // Rows of any span moved as the screen's window moves them; now and then the move is
          // told wrong, which may cost bytes but never a cell.
          const int spanTop = 1 + static_cast<int>(next(24));
          const int spanBottom = spanTop + 1 + static_cast<int>(next(25 - spanTop));
          const int rows = 1 + static_cast<int>(next(spanBottom - spanTop));
          f = Shifted(f, spanTop, spanBottom, rows, next(2) == 0, step);
          if (next(5) == 0) f.scroll.rows = static_cast<uint8_t>(1 + next(3));
          break;
        }
      }
      if (next(3) == 0) Put(f, 1, 25, "status " + std::to_string(step), 0x1E);
      vt.Feed(w.Render(f));
      f.scroll = RowScroll{};  // the next frame's moves count from here, as the screen's do
      ASSERT_TRUE(vt.faults().empty()) << "step " << step << ": " << vt.faults().front();
    }
    FrameWriter fresh(Caps(mode));
    fresh.SetTerminalSize(size.columns, size.rows);
    VtReplay full(size.columns, size.rows);
    full.Feed(fresh.Render(f));
    const int screenRows = size.rows == 24 ? 24 : 25;
    for (int row = 1; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        ASSERT_EQ(vt.At(column, row), full.At(column, row)) << column << "," << row;
        if (column > 80 || row > screenRows) {
          ASSERT_EQ(vt.At(column, row), test::VtCell{}) << column << "," << row;
        }
      }
    }
    EXPECT_EQ(vt.cursorVisible(), f.CursorVisible());
    if (f.CursorVisible()) {
      EXPECT_EQ(vt.cursorRow(), std::max(f.cursorRow - (25 - screenRows), 1));
      EXPECT_EQ(vt.cursorColumn(), f.cursorColumn);
    }
    EXPECT_GT(vt.scrolls(), 0);
  }
}

// A page as the viewer shows one: the text rows in 1Fh with lines of differing length, the status
// row in 70h.
VideoFrame ViewerPage(int firstLine) {
  VideoFrame f = Blank(0x1F);
  Put(f, 1, 1, std::string(80, ' '), 0x70);
  Put(f, 1, 1, "title", 0x70);
  for (int row = 2; row <= 24; ++row) {
    const int line = firstLine + row - 2;
    Put(f, 1, row, "line " + std::to_string(line) + " " + std::string(static_cast<size_t>(20 + line % 40), static_cast<char>('a' + line % 26)), 0x1F);
  }
  Put(f, 1, 25, std::string(80, ' '), 0x70);
  Put(f, 1, 25, " More..   keys" + std::string(60, ' ') + std::to_string(firstLine + 22), 0x70);
  return f;
}

int Count(const std::string& bytes, std::string_view what) {
  int n = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalFrame, ViewerStepsCostTheirChangeAndLittleMore) {
  FrameWriter w(Caps(ColourMode::Ansi16, true, true));
  VtReplay vt;
  // The first frame: cleared in the text's pen, so that no row tail needs an erase.
  const std::string first(w.Render(ViewerPage(1)));
  vt.Feed(first);
  EXPECT_EQ(first.rfind("\x1b[?2026h\x1b[?25l\x1b[0;97;44m\x1b[r\x1b[2J", 0), 0u);
  EXPECT_EQ(Count(first, "\x1b[K"), 2) << "the title and status rows' tails only";
  ExpectShows(vt, ViewerPage(1));

  // A line down: the status row first in the pen it ended with, then the scroll in the text's
  // pen, which leaves the new row's tail blank: one colour change.
  const std::string down(w.Render(Moved(ViewerPage(2), RowScroll::Kind::Up)));
  vt.Feed(down);
  EXPECT_EQ(down, "\b4\x1b[97;44m\x1b[2;24r\x1b[24H\nline 24 " + std::string(44, 'y'));
  ExpectShows(vt, ViewerPage(2));

  // A page down keeps one line, which moves from row 24 to row 2 instead of being drawn again.
  const std::string page(w.Render(ViewerPage(24)));
  vt.Feed(page);
  EXPECT_NE(page.find("\x1b[22S"), std::string::npos);
  EXPECT_EQ(page.find("line 24 "), std::string::npos);
  EXPECT_EQ(Count(page, "\x1b[K"), 0) << "the rows that came in are blank in the text's pen";
  ExpectShows(vt, ViewerPage(24));

  // A prompt and its field over the status row: the field's blanks share the prompt's background
  // and are erased without a colour of their own.
  VideoFrame prompt = ViewerPage(24);
  Put(prompt, 1, 25, "Find: ", 0x1E);
  Put(prompt, 7, 25, std::string(28, ' '), 0x1F);
  const std::string find(w.Render(prompt));
  vt.Feed(find);
  EXPECT_EQ(find, "\r\x1b[93;44mFind:\x1b[29X");
  ExpectShows(vt, prompt);
}

// The rows of a frame are drawn in the order that writes fewer bytes, chosen before they are
// written: a row whose change shows in the pen at hand goes first where that saves a pen change,
// and the rows go top to bottom where jumping to such rows would cost more in moves.
TEST(TerminalFrame, RowsGoInTheOrderThatCostsFewerBytes) {
  const auto sgrs = [](const std::string& bytes) {
    int n = 0;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
      const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      n += end != std::string::npos && bytes[end] == 'm';
    }
    return n;
  };
  // The rows each cursor position (CUP) goes to, in order.
  const auto cupRows = [](const std::string& bytes) {
    std::vector<int> rows;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
      const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && bytes[end] == 'H') rows.push_back(end == at + 2 ? 1 : std::atoi(bytes.c_str() + at + 2));
    }
    return rows;
  };
  {
    SCOPED_TRACE("the status row first, in the pen it was left in");
    VideoFrame before = ViewerPage(1);
    auto w = Settled(ColourMode::Ansi16, before);
    VideoFrame after = before;
    Put(after, 1, 10, "another line", 0x1F);
    Put(after, 70, 25, "changed", 0x70);
    const std::string bytes(w->Render(after));
    VtReplay vt;
    vt.Feed(FrameWriter(Caps(ColourMode::Ansi16)).Render(before));
    vt.Feed(bytes);
    ExpectShows(vt, after);
    EXPECT_EQ(sgrs(bytes), 1) << Escaped(bytes);
  }
  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    SCOPED_TRACE("top to bottom, though the prompt's pen erases some rows' tails, in mode " +
                 std::to_string(static_cast<int>(mode)));
    // The text in 13h and the prompt in 1Eh share the blue background: a row that turns blank
    // shows in the prompt's pen too.
    VideoFrame before = Blank(0x13);
    for (int row = 2; row <= 24; ++row) Put(before, 1, row, "old line " + std::to_string(row) + std::string(50, 'o'), 0x13);
    Put(before, 1, 25, "Find: twelve", 0x1E);
    auto w = Settled(mode, before);
    VideoFrame after = Blank(0x13);
    for (int row = 2; row <= 24; ++row) {
      if (row % 3 != 0) Put(after, 1, row, "new line " + std::to_string(row) + std::string(40, 'n'), 0x13);
    }
    Put(after, 1, 25, "Find: twelve", 0x1E);
    const std::string bytes(w->Render(after));
    VtReplay vt;
    vt.Feed(FrameWriter(Caps(mode)).Render(before));
    vt.Feed(bytes);
    ExpectShows(vt, after);
    const std::vector<int> rows = cupRows(bytes);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << Escaped(bytes);
  }
}

// Rows whose colour changes every cell or so: the text rows in `attrs` by turns, flipped by
// `phase` (an odd one makes every letter a capital, so that no row stands elsewhere), with every
// `blankEvery`th cell a blank (0: none).
VideoFrame Checkerboard(std::initializer_list<uint8_t> attrs, int phase, int blankEvery = 0) {
  VideoFrame f = Blank();
  const std::vector<uint8_t> cycle(attrs);
  for (int row = 2; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool blank = blankEvery != 0 && column % blankEvery == 0;
      const char glyph = blank ? ' ' : static_cast<char>((phase % 2 == 0 ? 'a' : 'A') + (row + column) % 26);
      Put(f, column, row, std::string(1, glyph), cycle[static_cast<size_t>(row + column + phase) % cycle.size()]);
    }
  }
  return f;
}

// A page of such rows costs its glyphs and a move over each cell of the other colour, not a
// colour change per cell; and the terminal ends up showing every cell in its own colours.
TEST(TerminalFrame, RowsWhoseColoursChangeEveryCellAreDrawnByColour) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> attrs;
    int blankEvery;
    size_t most;  // bytes of the page step at most; 0: any
  };
  // Two colours: per row 80 glyphs, then 40 glyphs with a move over each cell between.
  const Case cases[] = {
      {"two colours", {0x07, 0x0E}, 0, 23 * (80 + 40 * 4 + 2 * 20 + 8)},
      {"three colours and blanks", {0x07, 0x0E, 0x1F}, 7, 0},
      {"two colours and blanks", {0x4C, 0x40}, 3, 0},
  };
  for (const Case& c : cases)
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    SCOPED_TRACE(testing::Message() << c.name << ", mode " << static_cast<int>(mode));
    auto w = Settled(mode, Checkerboard(c.attrs, 0, c.blankEvery));
    VtReplay vt;
    vt.Feed(FrameWriter(Caps(mode)).Render(Checkerboard(c.attrs, 0, c.blankEvery)));
    const VideoFrame next = Checkerboard(c.attrs, 1, c.blankEvery);
    const std::string bytes(w->Render(next));
    vt.Feed(bytes);
    if (c.most != 0 && mode != ColourMode::Mono) {
      EXPECT_LE(bytes.size(), c.most);
    }
    ASSERT_TRUE(vt.faults().empty()) << vt.faults().front();
    VtReplay full;
    full.Feed(FrameWriter(Caps(mode)).Render(next));
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(vt.At(column, row), full.At(column, row)) << column << "," << row;
    }
  }
}

TEST(TerminalFrame, ABlankRowTailInOnePenIsOneErase) {
  VideoFrame f;
  for (int row = 1; row <= 25; ++row) Put(f, 1, row, std::string(80, ' '), 0x1F);
  Put(f, 1, 3, "abc", 0x1F);
  Put(f, 1, 4, "x", 0x70);  // a tail in another attribute than its row start
  f.cursorStartLine = 14, f.cursorEndLine = 0;
  FrameWriter w(Caps(ColourMode::Ansi16, true, true));
  const std::string first(w.Render(f));
  VtReplay vt;
  vt.Feed(first);
  EXPECT_TRUE(vt.faults().empty());
  EXPECT_EQ(vt.RowGlyphs(3).substr(0, 4), "abc ");
  EXPECT_EQ(vt.At(80, 3).pen, "bg=44 ");
  EXPECT_EQ(vt.At(2, 4).pen, "bg=44 ");
  EXPECT_LT(first.size(), 200u);  // one erase per row instead of 2000 blanks

  // A change that leaves a long blank tail erases it; a short one writes the blanks.
  Put(f, 4, 3, std::string(77, 'y'), 0x1F);
  w.Render(f);
  Put(f, 4, 3, std::string(77, ' '), 0x1F);
  EXPECT_EQ(std::string(w.Render(f)), "\x1b[4G\x1b[K");
  Put(f, 78, 3, "zzz", 0x1F);
  w.Render(f);
  Put(f, 78, 3, "   ", 0x1F);
  EXPECT_EQ(std::string(w.Render(f)), "\x1b[78G   ");

  // Blanks in reverse video (the status colour without colour) are written out: an erase would
  // leave them plain.
  VideoFrame mono;
  for (int row = 1; row <= 25; ++row) Put(mono, 1, row, std::string(80, ' '), 0x70);
  FrameWriter m(Caps(ColourMode::Mono, true, true));
  EXPECT_EQ(std::string(m.Render(mono)).find("\x1b[K"), std::string::npos);
}

TEST(TerminalFrame, InvalidateRedrawsEverythingFromAClearScreen) {
  const VideoFrame f = TextPage(1);
  auto w = Settled(ColourMode::Ansi16, f);
  w->Invalidate();
  const std::string bytes(w->Render(f));
  EXPECT_EQ(bytes.rfind("\x1b[?2026h\x1b[?25l\x1b[m\x1b[r\x1b[2J", 0), 0u);
  VtReplay vt;
  vt.Feed("garbage everywhere");
  vt.Feed(bytes);
  EXPECT_EQ(vt.RowGlyphs(2).substr(0, 7), "line 1 ");
  EXPECT_EQ(vt.RowGlyphs(25).substr(0, 7), "status ");
}

// Each terminal family's fills decide how rows come in: a line up (the text rows scrolled down
// by one) in a page whose text has a background. Where a scroll down or a reverse index fills in
// the default colours (tmux), the row's tail is not left to it: an insert of lines at the
// region's top moves the rows, or the tail is erased again; where erases too fill in the default
// colours (GNU screen), the tail is written; where nothing is known, the rows move in a pen of the
// default background.
TEST(TerminalFrame, RowsComeInAsEachFamilyFills) {
  const auto has = [](const std::string& bytes, std::string_view what) { return bytes.find(what) != std::string::npos; };
  struct Case {
    const char* name;
    TerminalFamily family;
    bool (*shows)(const std::string& bytes, decltype(has) has);
  };
  const Case cases[] = {
      {"xterm: the fill is the text's", TerminalFamily::Xterm,
       [](const std::string& b, decltype(has) h) { return (h(b, "\x1bM") || h(b, "\x1b[T")) && !h(b, "\x1b[K"); }},
      {"tmux: an insert of a line, or the tail erased", TerminalFamily::Tmux,
       [](const std::string& b, decltype(has) h) { return h(b, "\x1b[L") || h(b, "\x1b[K"); }},
      {"GNU screen: no erase in the text's colour", TerminalFamily::Screen,
       [](const std::string& b, decltype(has) h) { return !h(b, "\x1b[K") && !h(b, "X"); }},
      {"unknown: the default pen before the rows move", TerminalFamily::Unknown,
       [](const std::string& b, decltype(has) h) {
         const std::string before = b.substr(0, b.find("\x1b[2;24r"));
         return (h(before, "\x1b[m") || h(before, "49m")) && !h(b, "\x1b[K");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCapabilities caps = Caps(ColourMode::Ansi16);
    caps.fills = FillsOf(c.family, false);
    FrameWriter w(caps);
    w.Render(ViewerPage(2));
    const std::string up(w.Render(Moved(ViewerPage(1), RowScroll::Kind::Down)));
    EXPECT_TRUE(c.shows(up, has)) << Escaped(up);
  }
}

// REP repeats a glyph only where the terminal carries it out: the real xterm any character,
// tmux ASCII only, others not at all. (The model terminal has no REP: the judges in
// tests/terminals show the frames with REP on real ones.)
TEST(TerminalFrame, RepeatsOnlyWhereTheTerminalCarriesThemOut) {
  struct Case {
    const char* name;
    bool repeatChar, repeatAnyChar;
    const char* rule;  // how a row of 60 rule glyphs and 60 equals signs is written
    const char* equals;
  };
  const Case cases[] = {
      {"xterm", true, true, "\xe2\x94\x80\x1b[59b", "=\x1b[59b"},
      {"tmux", true, false, "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80", "=\x1b[59b"},
      {"others", false, false, "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80", "======"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCapabilities caps = Caps(ColourMode::Ansi16);
    caps.repeatChar = c.repeatChar;
    caps.repeatAnyChar = c.repeatAnyChar;
    FrameWriter w(caps);
    VideoFrame f = Blank();
    w.Render(f);
    Put(f, 5, 3, std::string(60, '\xc4'));
    Put(f, 5, 4, std::string(60, '='));
    Put(f, 5, 5, "aaaa");  // a REP of three costs as much as the glyphs
    const std::string bytes(w.Render(f));
    EXPECT_NE(bytes.find(c.rule), std::string::npos) << Escaped(bytes);
    EXPECT_NE(bytes.find(c.equals), std::string::npos) << Escaped(bytes);
    EXPECT_NE(bytes.find("aaaa"), std::string::npos) << Escaped(bytes);
  }
}

}  // namespace
}  // namespace textshow
