/*
 * Drives the console's key functions with scripted keystrokes and checks the bytes they return,
 * what they leave queued and how Ctrl-Break ends the program. Tests that need keys script them on
 * a ScriptedMachine before the first read or poll. The console's own state is then read from c,
 * and what reached the machine, such as waits, bells and the frame shown, from m.
 */
#include <gtest/gtest.h>

#include "screen/console.h"
#include "support/scripted_machine.h"

namespace textshow {
namespace {

using test::MachineExit;
using test::ScriptedMachine;

TEST(Keyboard, GetKeyGivesCharactersAndScanCodes) {
  ScriptedMachine m;
  m.Key('a').Ext(scan::Up).Key(0, 0).Enter();
  Console c(m);
  EXPECT_EQ(GetKey(c), 'a');
  EXPECT_FALSE(c.ExtendedKey);
  EXPECT_EQ(GetKey(c), scan::Up);
  EXPECT_TRUE(c.ExtendedKey);
  // The Ctrl-Break keystroke without a break pending reads as 3.
  EXPECT_EQ(GetKey(c), 3);
  EXPECT_FALSE(c.ExtendedKey);
  EXPECT_EQ(GetKey(c), 13);
}

TEST(Keyboard, ReadKeyByteHoldsTheScanCodeForTheNextCaller) {
  ScriptedMachine m;
  m.Ext(scan::Up);
  Console c(m);
  EXPECT_TRUE(KeyWaiting(c));
  // The first read returns 0 and takes the whole keystroke from the machine, so from here on the
  // scan code exists only in PendingScanCode.
  EXPECT_EQ(ReadKeyByte(c), 0);
  EXPECT_EQ(m.KeysLeft(), 0u);
  EXPECT_TRUE(KeyWaiting(c));  // the held scan code, with the buffer empty
  EXPECT_EQ(c.PendingScanCode, scan::Up);
  EXPECT_EQ(GetKey(c), scan::Up);  // the next caller takes it as a plain key
  EXPECT_FALSE(c.ExtendedKey);
  EXPECT_FALSE(KeyWaiting(c));
}

TEST(Keyboard, KeyWaitingConsumesNothing) {
  ScriptedMachine m;
  // Pause(2) makes two polls find nothing before 'x' turns up. The fourth poll repeats the third
  // one's answer because polling leaves the key in place.
  m.Pause(2).Key('x');
  Console c(m);
  EXPECT_FALSE(KeyWaiting(c));
  EXPECT_FALSE(KeyWaiting(c));
  EXPECT_TRUE(KeyWaiting(c));
  EXPECT_TRUE(KeyWaiting(c));
  EXPECT_EQ(ReadKeyByte(c), 'x');
}

TEST(Keyboard, UpperCaseFoldsOnlyAToZ) {
  // '[', '`' and '{' border the two letter ranges, so they catch a comparison that is off by one.
  const struct { uint8_t in, out; } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'[', '['}, {'{', '{'},
                                               {'`', '`'}, {'5', '5'}, {0x84, 0x84}, {0xE1, 0xE1}, {118, 86}};
  for (auto k : cases) EXPECT_EQ(UpperCase(k.in), k.out) << int(k.in);
}

TEST(Keyboard, WaitsAreRecordedAndKeepKeysQueued) {
  ScriptedMachine m;
  m.Key('q');
  Console c(m);
  WaitMs(c, 0);
  EXPECT_TRUE(m.waits.empty());
  WaitMs(c, 2000);
  EXPECT_EQ(m.waits, std::vector<uint16_t>{2000});
  EXPECT_EQ(m.KeysLeft(), 1u);
  EXPECT_EQ(GetKey(c), 'q');
}

TEST(Keyboard, BeepLeavesScreenAndCursor) {
  ScriptedMachine m;
  Console c(m);
  ScreenStartup(c);
  PutCursor(c, 40, 12);
  const auto before = c.video;
  Beep(c);
  EXPECT_EQ(m.bells, 1);
  EXPECT_EQ(c.video.cells, before.cells);
  EXPECT_EQ(c.video.cursorColumn, 40);
  EXPECT_EQ(c.video.cursorRow, 12);
}

void CountCleanup(void* context) { ++*static_cast<int*>(context); }

TEST(Keyboard, CtrlBreakWritesCaretCAndEndsWith255) {
  ScriptedMachine m;
  m.Key('a').Break().Key('b');
  Console c(m);
  ScreenStartup(c);
  SetVideoMode(c, 3);
  int cleanups = 0;
  m.SetEndingCleanup(CountCleanup, &cleanups);
  PutCursor(c, 10, 5);
  c.CurrentAttr = 0x4C;
  EXPECT_EQ(ReadKeyByte(c), 'a');
  try {
    // The break ends the program from inside this read, so the read must not return. The 'b'
    // queued behind it is thrown away with the rest of the buffer.
    ReadKeyByte(c);
    FAIL() << "the break did not end the program";
  } catch (const MachineExit& end) {
    EXPECT_EQ(end.code, 255);
    EXPECT_TRUE(end.afterBreak);
  }
  EXPECT_EQ(cleanups, 1);
  // "^C" goes out at the cursor in CurrentAttr, and the line end that follows takes the cursor
  // from row 5 to column 1 of row 6.
  EXPECT_EQ(m.shown.Char(10, 5), '^');
  EXPECT_EQ(m.shown.Char(11, 5), 'C');
  EXPECT_EQ(m.shown.Attr(11, 5), 0x4C);
  EXPECT_EQ(m.shown.cursorColumn, 1);
  EXPECT_EQ(m.shown.cursorRow, 6);
  EXPECT_EQ(m.KeysLeft(), 0u);  // the keyboard buffer was emptied
}

TEST(Keyboard, CtrlBreakAtTheLastCellScrollsTheScreen) {
  ScriptedMachine m;
  m.Break();
  Console c(m);
  ScreenStartup(c);
  SetVideoMode(c, 3);
  WriteAt(c, 1, 2, 0x07, "second row");
  PutCursor(c, 80, 25);
  EXPECT_THROW(ReadKeyByte(c), MachineExit);
  // "^" at column 80 wraps below row 25: the screen scrolls, "C" lands on the new row 25, and the
  // line end scrolls once more.
  EXPECT_EQ(m.shown.Char(80, 23), '^');
  EXPECT_EQ(m.shown.Char(1, 24), 'C');
  EXPECT_EQ(test::RowText(m.shown, 1).substr(0, 10), std::string(10, ' '));
}

}  // namespace
}  // namespace textshow
