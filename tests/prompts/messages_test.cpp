// Messages, questions and the banner on row 25: their cells and attributes, the wait, the keys
// they read and the keys they leave.
#include "prompts/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "support/scripted_machine.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

using namespace test;

constexpr uint8_t kStatus = 0x3B;

struct Row25 {
  ScriptedMachine m;
  TestDocument doc{"pT\rText\r"};
  Console c{m};
  Program p{c, doc};
  VideoFrame keyHelp;

  Row25() {
    ScreenStartup(c);
    p.colours = ColourSet{0x4C, 0x40, kStatus};
    BuildLineIndex(doc, p.vs);
    StatusLine(p);
    WriteAt(c, 77, 25, 0x07, "1234");  // what ShowPosition would have left there
    PutCursor(c, 80, 25);
    CursorOff(c);
    keyHelp = c.video;
  }
};

// Row 25 of `f` holds `text` from column 1 in `attr`, and the key help behind it.
void ExpectBorrowed(const VideoFrame& f, const VideoFrame& keyHelp, const std::string& text, uint8_t attr) {
  EXPECT_EQ(Cells(f, 1, 25, static_cast<int>(text.size())), text);
  for (int col = 1; col <= 80; ++col) {
    if (col <= static_cast<int>(text.size())) {
      EXPECT_EQ(f.Attr(col, 25), attr) << col;
    } else {
      EXPECT_EQ(f.Char(col, 25), keyHelp.Char(col, 25)) << col;
      EXPECT_EQ(f.Attr(col, 25), keyHelp.Attr(col, 25)) << col;
    }
  }
}

TEST(ShowError, WritesOnlyItsColumnsForTwoSecondsThenTheKeyHelp) {
  for (const char* message : {"Invalid line number", "    NOT FOUND  ", "12345678901234567890"}) {
    SCOPED_TRACE(message);
    Row25 t;
    ShowError(t.p.prompter, message);
    // The frame shown during the wait.
    ExpectBorrowed(t.m.shown, t.keyHelp, std::string(message) + " ", 0xF0);
    EXPECT_EQ(t.m.waits, std::vector<uint16_t>{2000});
    EXPECT_EQ(t.m.bells, 0);
    EXPECT_EQ(t.c.video.cells, t.keyHelp.cells);  // the key help is back
    EXPECT_EQ(t.c.video.cursorColumn, 80);
    EXPECT_FALSE(t.c.video.CursorVisible());
  }
}

TEST(ShowError, KeysTypedMeanwhileStayForTheNextRead) {
  Row25 t;
  t.m.Key('q').Ext(scan::Down);
  ShowError(t.p.prompter, "File not found");
  EXPECT_EQ(t.m.KeysLeft(), 2u);
  EXPECT_EQ(GetKey(t.c), 'q');
  EXPECT_EQ(GetKey(t.c), scan::Down);
  EXPECT_TRUE(t.c.ExtendedKey);
}

TEST(AskYesNo, OnlyYOrNAnswerByteByByte) {
  using Script = void (*)(ScriptedMachine&);
  const struct { const char* name; Script keys; bool yes; size_t reads; } cases[] = {
      {"y", [](ScriptedMachine& m) { m.Type("y"); }, true, 1},
      {"n", [](ScriptedMachine& m) { m.Type("n"); }, false, 1},
      {"Y", [](ScriptedMachine& m) { m.Type("Y"); }, true, 1},
      {"EnterEscAndLettersAreDropped", [](ScriptedMachine& m) { m.Enter().Esc().Type("xq N"); }, false, 6},
      // An extended key is two bytes: the 0 is dropped and the scan code answers.
      {"ShiftF6Is89", [](ScriptedMachine& m) { m.Ext(scan::ShiftF6); }, true, 1},
      {"ScanCode78", [](ScriptedMachine& m) { m.Ext(scan::KeypadPlus); }, false, 1},
      {"Alt2Is121FoldedToY", [](ScriptedMachine& m) { m.Ext(scan::Alt2); }, true, 1},
      {"AltF7Is110FoldedToN", [](ScriptedMachine& m) { m.Ext(scan::AltF7); }, false, 1},
      {"AltYsScanCodeDoesNotAnswer", [](ScriptedMachine& m) { m.Ext(scan::Y).Ext(scan::Down).Type("y"); }, true, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Row25 t;
    k.keys(t.m);
    t.m.Key('z');  // the next command's key
    EXPECT_EQ(AskYesNo(t.p.prompter, "Pause after each page"), k.yes);
    EXPECT_EQ(t.m.atKeyReads.size(), k.reads);
    ExpectBorrowed(t.m.atKeyReads[0], t.keyHelp, "Pause after each page ? (Y/N) ", 0x1E);
    EXPECT_EQ(t.c.video.cells, t.keyHelp.cells);
    EXPECT_EQ(t.c.PendingScanCode, 0);
    EXPECT_EQ(t.m.KeysLeft(), 1u);
    EXPECT_EQ(t.c.video.cursorColumn, 80);
    EXPECT_FALSE(t.c.video.CursorVisible());
  }
}

TEST(ShowPrinting, TheBannerStaysUntilRow25IsWrittenAgain) {
  Row25 t;
  ShowPrinting(t.c);
  ExpectBorrowed(t.c.video, t.keyHelp, "  PRINTING (press Esc to cancel)  ", 0x1E);
  EXPECT_TRUE(t.m.waits.empty());
  EXPECT_EQ(t.c.video.cursorColumn, 80);
}

}  // namespace
}  // namespace textshow
