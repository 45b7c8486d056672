// Menu links as the reader meets them: which entry a digit follows, which it passes over, and
// the bell and message for a target that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace textshow {
namespace {

using namespace test;

constexpr uint8_t kStatus = 0x3B, kNormal = 0x4C;


std::string Menu(int count, const std::map<int, std::string>& special = {}) { return NumberedLines("#Menu\r", count, special); }


enum class Outcome { Jump, Nothing, Invalid };

struct LinkCase {
  const char* name;
  std::string text;
  const char* before;  // keys that place the page first: 'd' PgDn, 'e' End
  char digit;
  Outcome outcome;
  int target;  // the line shown on row 2 after a jump
};

void PressBefore(ScriptedMachine& m, const char* keys) {
  for (const char* k = keys; *k; ++k) m.Ext(*k == 'd' ? scan::PgDn : scan::End);
}

TEST(Links, WhichEntryADigitFollows) {
  const LinkCase cases[] = {
      {"EntryBehindTabAndCodes", Menu(100, {{5, "\t\x06" "2\x05\x0F" "40 Orders"}}), "", '2', Outcome::Jump, 40},
      {"OrdinaryDigitPassedOver", Menu(100, {{3, "Version 2.1"}, {8, "2\x0F" "50 Go"}}), "", '2', Outcome::Jump, 50},
      {"EntryOnThe24thLine", Menu(100, {{24, "3\x0F" "60"}}), "", '3', Outcome::Jump, 60},
      {"EntryOnThe25thLine", Menu(100, {{25, "3\x0F" "60"}}), "", '3', Outcome::Nothing, 0},
      {"NoEntryForTheDigit", Menu(100, {{4, "1\x0F" "60"}}), "", '4', Outcome::Nothing, 0},
      {"ScanStartsAtTheTopRow", Menu(100, {{5, "7\x0F" "90"}, {30, "7\x0F" "80"}}), "d", '7', Outcome::Jump, 80},
      {"EntryOn24thAfterPgDn", Menu(100, {{46, "7\x0F" "80"}}), "d", '7', Outcome::Jump, 80},
      // The CR right behind an ordinary digit still counts: the scan still ends with line 24.
      {"DigitBeforeItsCr", Menu(100, {{10, "Page 2"}, {25, "2\x0F" "70"}}), "", '2', Outcome::Nothing, 0},
      {"DigitBeforeItsCrOn24", Menu(100, {{10, "Page 2"}, {24, "2\x0F" "70"}}), "", '2', Outcome::Jump, 70},
      // The first 3 is no entry; the scan goes on with the second.
      {"CandidateRestart", Menu(100, {{6, "33\x0F" "9 x"}}), "", '3', Outcome::Jump, 9},
      {"CandidateRestartAfterCodes", Menu(100, {{6, "3\x06" "3\x05\x0F" "9 x"}}), "", '3', Outcome::Jump, 9},
      {"CodesBeforeTheMark", Menu(100, {{2, "1\x03\x06\x10\x0F" "12"}}), "", '1', Outcome::Jump, 12},
      {"LeadingZeros", Menu(100, {{2, "1\x0F" "007"}}), "", '1', Outcome::Jump, 7},
      {"TargetIsTheLastLine", Menu(100, {{2, "1\x0F" "100"}}), "", '1', Outcome::Jump, 100},
      {"FiveDigitsCountAsFour", Menu(1234, {{2, "1\x0F" "12345"}}), "", '1', Outcome::Jump, 1234},
      {"FiveDigitsTooLarge", Menu(1233, {{2, "1\x0F" "12345"}}), "", '1', Outcome::Invalid, 0},
      {"TargetBeyondTheEnd", Menu(100, {{2, "1\x0F" "101"}}), "", '1', Outcome::Invalid, 0},
      {"TargetZero", Menu(100, {{2, "1\x0F" "0"}}), "", '1', Outcome::Invalid, 0},
      {"MarkThenALetter", Menu(100, {{2, "1\x0F" "x"}}), "", '1', Outcome::Invalid, 0},
      // A code between the mark and the digits leaves the link without a target.
      {"CodeBehindTheMark", Menu(100, {{2, "1\x0F\x06" "12"}}), "", '1', Outcome::Invalid, 0},
      // A bad first entry ends the scan: the later good one is not looked for.
      {"FirstEntryWinsEvenWhenBad", Menu(100, {{3, "1\x0F" "999"}, {5, "1\x0F" "50"}}), "", '1', Outcome::Invalid, 0},
      {"LastPageNoEntry", Menu(30, {{29, "5 apples"}}), "e", '5', Outcome::Nothing, 0},
  };
  for (const LinkCase& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedMachine m;
    PressBefore(m, k.before);
    m.Key(static_cast<uint8_t>(k.digit));
    TestDocument doc(k.text);
    const RunResult r = RunProgram(m, doc);
    ASSERT_EQ(r.code, -1);
    const VideoFrame& before = m.atKeyReads[m.atKeyReads.size() - 2];
    const VideoFrame& after = r.screen;
    const int lineCount = static_cast<int>(std::count(k.text.begin(), k.text.end(), '\r')) - 1;

    switch (k.outcome) {
      case Outcome::Jump:
        EXPECT_EQ(Trimmed(RowText(after, 2)), "Line " + std::to_string(k.target));
        EXPECT_EQ(ShownBottomLine(after), k.target + 22);
        EXPECT_EQ(Cells(after, 1, 25, 7), k.target + 22 >= lineCount ? " End   " : " More..");
        EXPECT_EQ(m.bells, 0);
        EXPECT_TRUE(m.waits.empty());
        break;
      case Outcome::Nothing:
        EXPECT_EQ(after.cells, before.cells);
        EXPECT_EQ(m.bells, 0);
        EXPECT_TRUE(m.waits.empty());
        break;
      case Outcome::Invalid:
        EXPECT_EQ(after.cells, before.cells);
        EXPECT_EQ(m.bells, 1);
        EXPECT_EQ(m.waits, std::vector<uint16_t>{2000});
        break;
    }
  }
}

TEST(Links, TargetLastLineLeavesBlankRowsBelow) {
  ScriptedMachine m;
  m.Type("1");
  TestDocument doc(Menu(100, {{2, "1\x0F" "100"}}));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Line 100");
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(Trimmed(RowText(r.screen, row)), "") << row;
  EXPECT_EQ(Cells(r.screen, 1, 25, 7), " End   ");
  EXPECT_EQ(ShownBottomLine(r.screen), 122);
}

TEST(Links, AnInvalidTargetBeepsShowsTheMessageAndKeepsTheNextKey) {
  ScriptedMachine m;
  m.Type("1").Ext(scan::Down);  // Down is typed during the message
  TestDocument doc(Menu(100, {{2, "1\x0F" "101"}}));
  const RunResult r = RunProgram(m, doc);
  ASSERT_EQ(m.atWaits.size(), 1u);
  const VideoFrame& message = m.atWaits[0];
  const VideoFrame& keyHelp = m.atKeyReads[0];
  EXPECT_EQ(m.bells, 1);
  EXPECT_EQ(Cells(message, 1, 25, 20), "Invalid line number ");
  for (int col = 1; col <= 20; ++col) EXPECT_EQ(message.Attr(col, 25), 0xF0) << col;
  // The rest of the row keeps the key help and the position.
  EXPECT_EQ(Cells(message, 21, 25, 60), Cells(keyHelp, 21, 25, 60));
  EXPECT_EQ(message.Attr(21, 25), kStatus);
  // The page did not move until Down, which was not lost.
  EXPECT_EQ(Cells(message, 1, 2, 6), "Line 1");
  EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "1");  // line 2, the entry
  EXPECT_EQ(ShownBottomLine(r.screen), 24);
  EXPECT_EQ(Cells(r.screen, 8, 25, 68), Cells(keyHelp, 8, 25, 68));
  EXPECT_EQ(r.screen.Attr(10, 2), kNormal);
}

// The text ends without a CR right behind a digit and its codes, in a block with no room after
// the text: neither the scan nor the code pass may read past the end.
TEST(Links, ScansStopAtTheEndOfTheText) {
  for (const std::string tail : {"5", "5\x04\x06", "5\x06\x0F", "5\x0F" "12"}) {
    SCOPED_TRACE(tail);
    const std::string text = Menu(3) + "last " + tail;
    ScriptedMachine m;
    m.Type("5");
    TestDocument doc(text, static_cast<uint16_t>(text.size()));
    const RunResult r = RunProgram(m, doc);
    EXPECT_EQ(r.code, -1);
    // Only the link that ends the text has a target: line 12 does not exist.
    EXPECT_EQ(m.bells, tail == "5\x06\x0F" || tail == "5\x0F" "12" ? 1 : 0);
  }
}

}  // namespace
}  // namespace textshow
