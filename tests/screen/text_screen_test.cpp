/*
 * Checks the 80 by 25 text screen: direct writes, row moves, windows, the cursor, console output
 * and adapter set-up. The Screen fixture starts the console in mode 3, and its tests compare the
 * cells and the cursor in c.video after an operation. WriteAt addresses the whole screen, while
 * PutCursor, DeleteRow, InsertRow and ConsoleWrite work inside the window that SetWindow chose.
 * The adapter detection test builds its own machines, because their mode has to be set before the
 * console starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "support/scripted_machine.h"

namespace textshow {
namespace {

using test::RowText;
using test::ScriptedMachine;

class Screen : public testing::Test {
 protected:
  Screen() {
    ScreenStartup(c);
    SetVideoMode(c, 3);
  }
  // Fills every row with its own letter so that moves show.
  void LetterRows() {
    // Row n is filled with the letter 'A' + n - 1, so row 2 holds B and row 25 holds Y. WriteAt
    // takes no notice of the window, so the rows can be refilled while a smaller one is set.
    for (uint8_t row = 1; row <= 25; ++row)
      WriteAt(c, 1, row, row, std::string(80, static_cast<char>('A' + row - 1)));
  }
  std::string Row(int row) const { return RowText(c.video, row); }

  ScriptedMachine m;
  Console c{m};
};

// Offsets count cells from 0 at the top left, as (row - 1) * 80 + column - 1: column 75 of row 3
// is cell 234.
struct WriteCase {
  const char* name;
  uint8_t column, row;
  size_t length;
  int firstOffset;  // cell index of the first cell written
  size_t written;   // cells written
};

TEST_F(Screen, WriteAtPlacesTextAndRunsOnIntoTheNextRow) {
  // Column 0 of row 1 works out as cell -1, so the first of three characters is lost and the other
  // two land in cells 0 and 1. From column 79 of row 25 only cells 1998 and 1999 are left, so five
  // characters are cut to two.
  const WriteCase cases[] = {
      {"LastCell", 80, 25, 1, 1999, 1},
      {"RunOnFromColumn75", 75, 3, 10, 2 * 80 + 74, 10},
      {"HundredFromTopLeft", 1, 1, 100, 0, 100},
      {"CutAtTheEndOfTheScreen", 79, 25, 5, 1998, 2},
      {"ColumnZeroStartsBeforeTheCell", 0, 1, 3, 0, 2},
      {"Empty", 10, 10, 0, 0, 0},
  };
  for (const WriteCase& w : cases) {
    SetVideoMode(c, 3);
    const auto before = c.video;
    WriteAt(c, w.column, w.row, 0x4E, std::string(w.length, '#'));
    size_t changed = 0;
    // Going through all 2000 cells also catches a character that lands outside the expected run.
    for (int cell = 0; cell < 2000; ++cell) {
      const bool inside = cell >= w.firstOffset && cell < w.firstOffset + static_cast<int>(w.written);
      const bool isWritten = c.video.cells[cell * 2] == '#' && c.video.cells[cell * 2 + 1] == 0x4E;
      EXPECT_EQ(isWritten, inside) << w.name << " cell " << cell;
      changed += isWritten;
    }
    EXPECT_EQ(changed, w.written) << w.name;
    EXPECT_EQ(c.video.cursorColumn, before.cursorColumn) << w.name;
    EXPECT_EQ(c.CurrentAttr, 0x07) << w.name;
  }
}

TEST_F(Screen, DeleteAndInsertRowScrollTheTextRowsOnly) {
  LetterRows();
  c.CurrentAttr = 0x1F;
  // The window covers screen rows 2 to 24, so row 1 in PutCursor means screen row 2. Deleting it
  // lifts C to X by one row and blanks row 24 in CurrentAttr, while rows 1 and 25 lie outside and
  // stay.
  SetWindow(c, 1, 2, 80, 24);
  PutCursor(c, 1, 1);
  DeleteRow(c);
  EXPECT_EQ(Row(1), std::string(80, 'A'));
  EXPECT_EQ(Row(2), std::string(80, 'C'));
  EXPECT_EQ(Row(23), std::string(80, 'X'));
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(c.video.Attr(1, 24), 0x1F);
  EXPECT_EQ(Row(25), std::string(80, 'Y'));

  LetterRows();
  PutCursor(c, 1, 1);
  // The insert moves rows down: B goes from row 2 to 3, W from row 23 to 24, and X drops out at
  // the window's bottom.
  InsertRow(c);
  EXPECT_EQ(Row(2), std::string(80, ' '));
  EXPECT_EQ(c.video.Attr(80, 2), 0x1F);
  EXPECT_EQ(Row(3), std::string(80, 'B'));
  EXPECT_EQ(Row(24), std::string(80, 'W'));
  EXPECT_EQ(Row(25), std::string(80, 'Y'));
}

TEST_F(Screen, ScrollOnTheBottomRowBlanksOnlyThatRow) {
  for (bool insert : {false, true}) {
    LetterRows();
    SetWindow(c, 1, 2, 80, 24);
    // Row 23 of this window is screen row 24, its last, so no row below is left to move and both
    // operations come down to blanking it.
    PutCursor(c, 1, 23);
    insert ? InsertRow(c) : DeleteRow(c);
    EXPECT_EQ(Row(23), std::string(80, 'W')) << insert;
    EXPECT_EQ(Row(24), std::string(80, ' ')) << insert;
    EXPECT_EQ(Row(25), std::string(80, 'Y')) << insert;
  }
}

TEST_F(Screen, InvalidWindowsAndCursorPositionsChangeNothing) {
  // This window is 68 columns by 17 rows, so column 69 and row 18 are the first positions outside
  // it. Cursor 2, 2 in it is screen column 4, row 5.
  SetWindow(c, 3, 4, 70, 20);
  PutCursor(c, 2, 2);
  // Each entry breaks one rule: left beyond right, right beyond 80, left at 0, top beyond bottom,
  // bottom beyond 25.
  const struct { uint8_t l, t, r, b; } windows[] = {{5, 2, 4, 24}, {1, 1, 81, 25}, {0, 1, 80, 25}, {1, 5, 80, 4}, {1, 1, 80, 26}};
  for (auto w : windows) {
    SetWindow(c, w.l, w.t, w.r, w.b);
    EXPECT_EQ(c.window.left, 3);
    EXPECT_EQ(c.window.bottom, 20);
    EXPECT_EQ(CursorColumn(c), 2);
    EXPECT_EQ(CursorRow(c), 2);
  }
  const struct { uint8_t column, row; } positions[] = {{69, 1}, {1, 18}, {0, 1}, {1, 0}, {255, 255}};
  for (auto p : positions) {
    PutCursor(c, p.column, p.row);
    EXPECT_EQ(c.video.cursorColumn, 4);
    EXPECT_EQ(c.video.cursorRow, 5);
  }
  PutCursor(c, 68, 17);
  EXPECT_EQ(c.video.cursorColumn, 70);
  EXPECT_EQ(c.video.cursorRow, 20);
}

TEST_F(Screen, SetVideoModeBlanksTheScreenAndResetsTheConsole) {
  LetterRows();
  SetWindow(c, 2, 2, 10, 10);
  c.CurrentAttr = 0x4F;
  SetVideoMode(c, 3);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' '));
  EXPECT_EQ(c.window.left, 1);
  EXPECT_EQ(c.window.bottom, 25);
  EXPECT_EQ(c.video.cursorColumn, 1);
  EXPECT_EQ(c.video.cursorRow, 1);
  EXPECT_EQ(c.CurrentAttr, c.NormalAttr);
}

TEST_F(Screen, ConsoleWriteMovesTheCursorWrapsAndScrolls) {
  c.CurrentAttr = 0x2A;
  // The backspace steps onto 'b', which X replaces, and the carriage return goes back to column 1,
  // where Y replaces 'a'.
  ConsoleWrite(c, "ab\bX\rY");
  EXPECT_EQ(Row(1).substr(0, 3), "YX ");
  EXPECT_EQ(c.video.Attr(2, 1), 0x2A);
  EXPECT_EQ(c.video.cursorColumn, 2);

  // Wrap at the window's right column, then a scroll at its bottom.
  SetWindow(c, 11, 21, 15, 22);
  // The window is five columns by two rows. 12345 and 67890 fill it, and the last 1 needs a third
  // row, so 12345 scrolls out and 67890 moves up to row 21.
  ConsoleWrite(c, "12345678901");
  EXPECT_EQ(Row(21).substr(10, 5), "67890");
  EXPECT_EQ(Row(22).substr(10, 5), "1    ");
  EXPECT_EQ(c.video.cursorColumn, 12);
  EXPECT_EQ(c.video.cursorRow, 22);
  EXPECT_EQ(Row(20), std::string(80, ' '));  // nothing above the window moved
}

TEST_F(Screen, ConsoleWriteNumbersAndBell) {
  // The width is a minimum: 7 is padded on the left to four columns, while 12345 is written in
  // full.
  const struct { long number; int width; const char* shown; } numbers[] = {
      {7, 4, "   7"}, {12345, 4, "12345"}, {23, 0, "23"}, {0, 1, "0"}};
  for (auto n : numbers) {
    SetVideoMode(c, 3);
    ConsoleWrite(c, n.number, n.width);
    EXPECT_EQ(Row(1).substr(0, 6), (std::string(n.shown) + "      ").substr(0, 6)) << n.number;
  }
  SetVideoMode(c, 3);
  PutCursor(c, 5, 5);
  const auto before = c.video;
  ConsoleWrite(c, '\a');
  EXPECT_EQ(m.bells, 1);
  EXPECT_EQ(c.video.cells, before.cells);
  EXPECT_EQ(c.video.cursorColumn, 5);
}

struct AdapterCase {
  const char* name;
  uint8_t mode;
  bool egaVga;
  uint16_t videoBase;
  bool snow;
  uint8_t cursorStart, cursorEnd;
};

TEST(Adapter, DetectionAndCursorShapes) {
  const AdapterCase cases[] = {
      {"Monochrome", 7, true, 0xB000, false, 12, 13},
      {"Cga", 3, false, 0xB800, true, 6, 7},
      {"EgaVga", 3, true, 0xB800, false, 6, 7},
  };
  // Mode 7 decides for monochrome even with egaVga set. Snow checking is expected only for a
  // colour mode without EGA or VGA.
  for (const AdapterCase& a : cases) {
    ScriptedMachine m;
    m.videoMode = a.mode;
    m.egaVga = a.egaVga;
    m.startAttr = 0x9E;
    Console c(m);
    ScreenStartup(c);
    EXPECT_EQ(c.VideoBase, a.videoBase) << a.name;
    EXPECT_EQ(c.SnowCheck, a.snow) << a.name;
    EXPECT_EQ(c.NormalAttr, 0x1E) << a.name;  // bit 7 cleared
    CursorOn(c);
    EXPECT_EQ(c.video.cursorStartLine, a.cursorStart) << a.name;
    EXPECT_EQ(c.video.cursorEndLine, a.cursorEnd) << a.name;
    EXPECT_TRUE(c.video.CursorVisible());
    CursorOff(c);
    EXPECT_FALSE(c.video.CursorVisible());
  }
}

TEST(Adapter, BlinkSwitchActsOnColourClassesOnly) {
  ScriptedMachine m;
  Console c(m);
  for (uint8_t adapterClass : {0, 1, 4}) {
    BlinkOff(c, adapterClass);
    EXPECT_TRUE(c.video.blinkEnabled) << int(adapterClass);
  }
  for (uint8_t adapterClass : {2, 3}) {
    BlinkOff(c, adapterClass);
    EXPECT_FALSE(c.video.blinkEnabled);
    BlinkOn(c, adapterClass);
    EXPECT_TRUE(c.video.blinkEnabled);
  }
}

TEST(Attributes, MakeAttrAndRepeatChar) {
  // The foreground comes first and the background goes into the high four bits: 14 on 1 is 1 * 16
  // + 14 = 0x1E.
  EXPECT_EQ(MakeAttr(0, 15), 0xF0);
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(MakeAttr(0, 7), 0x70);
  EXPECT_EQ(RepeatChar('x', 0).view(), "");
  EXPECT_EQ(RepeatChar('-', 255).view(), std::string(255, '-'));
}

}  // namespace
}  // namespace textshow
