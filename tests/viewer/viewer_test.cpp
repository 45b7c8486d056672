// The viewer as a reader meets it: start-up and the colour argument, the title and status rows,
// the page, the navigation keys, and the two ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_machine.h"
#include "document/colour_schemes.h"

namespace textshow {
namespace {

using namespace test;

// Attribute bytes hold the background in the high nibble and the foreground in the low one. These
// three are expected when no colour argument is given or the argument is ignored; a test that
// passes a scheme number must take its values from ColourSchemes instead.
constexpr uint8_t kStatus = 0x3B, kNormal = 0x4C, kHighlight = 0x40;

// The first character of the header selects the document type and is not shown. The default "f"
// puts "P"rint on the status row, while "#" leaves it out, so a test that sends P as a plain
// letter must pass its own header.
std::string Lines(int count, const char* header = "fTitle\r") { return NumberedLines(header, count); }

TEST(Startup, TheArgumentSelectsASchemeOrIsIgnored) {
  // The expected colours are written in the order normal, highlight, status. The accepted forms
  // are decimal, a leading plus and "$" for hexadecimal, so "$0A" selects scheme 10; blanks and
  // tabs around a single number do no harm.
  const struct { const char* args; ColourSet colours; } cases[] = {
      {"", {kNormal, kHighlight, kStatus}},
      {"18", ColourSchemes[18]},
      {"0", ColourSchemes[0]},
      {"+7", ColourSchemes[7]},
      {"$0A", ColourSchemes[10]},
      {"3 4", {kNormal, kHighlight, kStatus}},  // two arguments: ignored
      {"5 ", ColourSchemes[5]},                 // a quoted "5 " is one word
      {" \t 12", ColourSchemes[12]},
  };
  for (const auto& c : cases) {
    ScriptedMachine m;
    TestDocument doc("fTitle\rText\r");
    const RunResult r = RunProgram(m, doc, c.args);
    EXPECT_EQ(r.code, -1) << c.args;  // still running, waiting for a key
    // Positions are given as column, then row, both counted from 1. Row 1 and row 25 share the
    // status colour, and the page starts on row 2.
    EXPECT_EQ(r.screen.Attr(1, 1), c.colours.status) << c.args;
    EXPECT_EQ(r.screen.Attr(1, 2), c.colours.normal) << c.args;
    EXPECT_EQ(r.screen.Attr(40, 25), c.colours.status) << c.args;
    EXPECT_FALSE(r.screen.CursorVisible()) << c.args;
    EXPECT_FALSE(r.screen.blinkEnabled) << c.args;
  }
}

TEST(Startup, ARejectedArgumentEndsWithTheUsageWhereTheCommandWasTyped) {
  // 19 is the first number past the last scheme. "$100000012" is 2^32 + 18, which would pass as
  // the valid 18 if the parser kept only 32 bits, so overflow must be detected and not wrapped.
  for (const char* args : {"19", "-1", "7x", "x", "7.0", "$100000012", "99999999999"}) {
    ScriptedMachine m;
    TestDocument doc("fTitle\rText\r");
    const RunResult r = RunProgram(m, doc, args);
    EXPECT_EQ(r.code, 0) << args;
    // The leading line break leaves row 1 blank and puts the message on row 2; the trailing one
    // leaves the cursor at column 1 of row 3. Attribute 0x07 under the text shows that no viewer
    // colours were applied.
    EXPECT_EQ(m.echoed, "\r\nValid colours 0..18\r\n") << args;
    EXPECT_EQ(Trimmed(RowText(r.screen, 1)), "") << args;
    EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Valid colours 0..18") << args;
    EXPECT_EQ(r.screen.Attr(1, 2), 0x07) << args;
    EXPECT_EQ(r.screen.cursorColumn, 1) << args;
    EXPECT_EQ(r.screen.cursorRow, 3) << args;
    EXPECT_TRUE(r.screen.CursorVisible()) << args;
  }
}

TEST(TitleRow, TabsCodesAndTheCutAtColumn79) {
  // The type character is dropped before the columns are counted. In the fourth case 79 letters
  // fill columns 1 to 79 and the Z would land on column 80, so it is lost. Thirty tabs make 240
  // blanks, far past the row, and must neither wrap nor spill.
  const struct { const char* name; std::string header; std::string row1; } cases[] = {
      {"Plain", "fTitle\r", "Title"},
      {"TabIsEightBlanks", "pA\tB\r", "A        B"},
      {"CodesShowAsGlyphs", "#\x06X\x0F\r", "\x06X\x0F"},
      {"EightyColumnsLoseTheLast", "f" + std::string(79, 'a') + "Z\r", std::string(79, 'a')},
      {"LongTitleCut", "f" + std::string(200, 'b') + "\r", std::string(79, 'b')},
      {"TabsPastTheRow", "f" + std::string(30, '\t') + "\r", ""},
  };
  for (const auto& c : cases) {
    ScriptedMachine m;
    TestDocument doc(c.header + "Text\r");
    const RunResult r = RunProgram(m, doc);
    EXPECT_EQ(Trimmed(RowText(r.screen, 1)), c.row1) << c.name;
    // Column 80 never takes a title character, but it is still painted, so the loop over the
    // attributes runs to 80.
    EXPECT_EQ(r.screen.Char(80, 1), ' ') << c.name;
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.screen.Attr(col, 1), kStatus) << c.name << " column " << col;
    EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Text") << c.name;  // nothing of the title on row 2
  }
}

TEST(TitleRow, WithoutAHeaderRowOneStaysBlankInTheClearedAttribute) {
  ScriptedMachine m;
  // A start attribute other than 0x07 makes the check below meaningful: row 1 must show the
  // cleared 0x07, neither the old 0x1E nor the status colour.
  m.startAttr = 0x1E;
  TestDocument doc("Text\r");
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(RowText(r.screen, 1), std::string(80, ' '));
  EXPECT_EQ(r.screen.Attr(1, 1), 0x07);
  EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Text");
}

TEST(StatusRow, ColumnByColumn) {
  // \x18 and \x19 are the up and down arrow glyphs of code page 437. This part is 58 columns wide;
  // with 17 columns before it and 5 for the line number it fills the row exactly.
  const std::string keys = "\"F\"ind, \"R\"epeat, \x18/\x19, PgUp/PgDn, Hm/End, Esc to exit, L: ";
  // Headers "f" and "p" offer printing; "#" and a missing header leave nine blanks in its place,
  // so the keys after it stay at column 18. Ten lines fit the page and give End, thirty do not and
  // give More..
  const struct { const char* header; int lines; std::string row25; } cases[] = {
      {"fT\r", 10, " End    \"P\"rint, " + keys + "  23 "},
      {"pT\r", 30, " More.. \"P\"rint, " + keys + "  23 "},
      {"#T\r", 10, " End             " + keys + "  23 "},
      {"", 10, " End             " + keys + "  23 "},
  };
  for (const auto& c : cases) {
    ScriptedMachine m;
    TestDocument doc(Lines(c.lines, c.header));
    const RunResult r = RunProgram(m, doc);
    // Checks the expected text itself, so that a miscounted blank in the table is not mistaken for
    // a fault of the viewer.
    ASSERT_EQ(c.row25.size(), 80u);
    EXPECT_EQ(RowText(r.screen, 25), c.row25) << c.header;
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(r.screen.Attr(col, 25), kStatus) << col;
  }
}

TEST(Page, CodesLinksAndTabs) {
  // A, code 3, BC; then D, code 4, E: the highlight runs over the line end.
  ScriptedMachine m;
  // The literals are split after the codes because a hexadecimal escape takes in every hex digit
  // that follows: "\x03BC" would be read as one character.
  TestDocument doc("fT\rA\x03" "BC\rD\x04" "E\r1\x0F" "42 word\r\tX\r    \tY\r");
  const RunResult r = RunProgram(m, doc);
  const VideoFrame& s = r.screen;
  EXPECT_EQ(Trimmed(RowText(s, 2)), "ABC");
  EXPECT_EQ(s.Attr(1, 2), kNormal);
  // The code takes no cell of its own, so B stands in column 2 and is the first highlighted
  // character. The attribute then fills the blank rest of the row up to column 80.
  EXPECT_EQ(s.Attr(2, 2), kHighlight);
  EXPECT_EQ(s.Attr(80, 2), kHighlight);
  EXPECT_EQ(Trimmed(RowText(s, 3)), "DE");
  EXPECT_EQ(s.Attr(1, 3), kHighlight);
  EXPECT_EQ(s.Attr(2, 3), kNormal);
  EXPECT_EQ(s.Attr(80, 3), kNormal);
  EXPECT_EQ(Trimmed(RowText(s, 4)), "1 word");  // the mark and its digits are hidden
  EXPECT_EQ(RowText(s, 5).substr(0, 10), "        X ");
  // Four blanks and a tab of eight put Y in column 13; with stops every eight columns it would
  // stand in column 9.
  EXPECT_EQ(RowText(s, 6).substr(0, 13), "            Y");  // no tab stops
  EXPECT_EQ(RowText(s, 7), std::string(80, ' '));
}

TEST(Page, AWideLineIsCutAtColumn80AndItsCodesStillAct) {
  ScriptedMachine m;
  // The highlight code comes after 85 letters, beyond the last visible column. Drawing may stop at
  // column 80, but reading must go on to the line end, or the next row would lose its highlight.
  const std::string wide = std::string(85, 'w') + "\x03" "zz\r";
  // Eleven tabs make 88 blanks, so the t falls past the cut and the row looks empty though the
  // line is not.
  const std::string tabs = std::string(11, '\t') + "t\r";
  TestDocument doc("fT\r" + wide + "next\r" + tabs + "after\r");
  m.Ext(scan::Down);
  RunProgram(m, doc);
  // The first frame is the screen as the program asks for its first key, before the queued Down
  // has acted.
  const VideoFrame& first = m.atKeyReads.front();
  EXPECT_EQ(RowText(first, 2), std::string(80, 'w'));
  EXPECT_EQ(first.Attr(80, 2), kNormal);
  EXPECT_EQ(Trimmed(RowText(first, 3)), "next");
  EXPECT_EQ(first.Attr(1, 3), kHighlight);  // the code beyond the cut
  EXPECT_EQ(RowText(first, 4), std::string(80, ' '));
  EXPECT_EQ(Trimmed(RowText(first, 5)), "after");
  EXPECT_EQ(RowText(first, 25).substr(0, 7), " End   ");
  EXPECT_EQ(RowText(first, 25).substr(17, 8), "\"F\"ind, ");
}

TEST(Page, TheLastLineWithoutCrIsDrawnWhole) {
  ScriptedMachine m;
  // The final line ends with the text itself, so a reader that drops the last character as if it
  // were a CR would show "Tw".
  TestDocument doc("pTitle\rOne\rTwo");
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(Trimmed(RowText(r.screen, 3)), "Two");
}

TEST(Page, TenLinesLeaveBlankRowsAndEnd23) {
  ScriptedMachine m;
  TestDocument doc(Lines(10));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(Trimmed(RowText(r.screen, 11)), "Line 10");
  for (int row = 12; row <= 24; ++row) EXPECT_EQ(RowText(r.screen, row), std::string(80, ' '));
  EXPECT_EQ(RowText(r.screen, 25).substr(0, 7), " End   ");
  // The number belongs to row 24, not to the last line that exists, so a ten-line document still
  // shows 23.
  EXPECT_EQ(RowText(r.screen, 25).substr(75, 5), "  23 ");
}

// The page after each key: the line on row 2 (0 for blank), the line on row 24 and the word.
struct Step {
  uint8_t character;  // 0 for an extended key
  uint8_t scanCode;
  int top;
  int bottom;  // 0: row 24 blank
  // True expects the word End on the status row, false expects More..
  bool end;
};

// The steps run one after another in a single session, so each expected page depends on all the
// keys before it. Inserting or removing a step changes what the later ones must show.
struct NavigationCase {
  const char* name;
  int lines;
  std::vector<Step> steps;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NavigationCase. It prints the case name where the library would otherwise dump the raw bytes of
// the struct.
void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, ShowsTheLinesAfterEachKey) {
  const NavigationCase& c = GetParam();
  ScriptedMachine m;
  for (const Step& s : c.steps) m.Key(s.character, s.scanCode);
  // "#": no printing, so that P is a plain letter here.
  TestDocument doc(Lines(c.lines, "#Title\r"));
  RunProgram(m, doc);
  // One frame is taken at each key read: the opening page first, then one after each key. This has
  // to be an ASSERT because the loop below indexes i + 1.
  ASSERT_EQ(m.atKeyReads.size(), c.steps.size() + 1);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    const VideoFrame& f = m.atKeyReads[i + 1];
    const std::string where = "after key " + std::to_string(i + 1);
    EXPECT_EQ(Trimmed(RowText(f, 2)), s.top ? "Line " + std::to_string(s.top) : "") << where;
    EXPECT_EQ(Trimmed(RowText(f, 24)), s.bottom ? "Line " + std::to_string(s.bottom) : "") << where;
    EXPECT_EQ(RowText(f, 25).substr(0, 7), s.end ? " End   " : " More..") << where;
    // The number on row 25 is the line counted for row 24.
    const int bottomLine = s.top + 22;
    // Rows 2 to 24 hold 23 lines, hence top + 22. The number sits right-aligned in columns 76 to
    // 79.
    EXPECT_EQ(std::stoi(RowText(f, 25).substr(75, 4)), bottomLine) << where;
  }
}

// With character 0 the scan code alone decides. With any other character it must not: 'P' has the
// value 0x50, which is also the scan code of Down, yet typing it leaves the page where it is.
constexpr uint8_t X = 0;  // extended

// A page key moves 22 lines, so one line stays in view: from 1..23 PgDn goes to 23..45. The last
// top line is the line count less 22, which is 78 for 100 lines, so PgDn from 68 stops at 78
// instead of 90. Going back, PgUp from 11 or 10 stops at 1. Space moves one line, like Down. A
// document of 23 lines or fewer never moves.
INSTANTIATE_TEST_SUITE_P(
    Documents, Navigation,
    testing::Values(
        NavigationCase{"TenLinesNothingMoves", 10,
                       {{X, scan::Down, 1, 0, true}, {X, scan::Up, 1, 0, true}, {X, scan::PgDn, 1, 0, true},
                        {X, scan::End, 1, 0, true}, {X, scan::PgUp, 1, 0, true}, {X, scan::Home, 1, 0, true},
                        {' ', scan::Space, 1, 0, true}}},
        NavigationCase{"TwentyThreeLines", 23, {{X, scan::Down, 1, 23, true}, {X, scan::End, 1, 23, true}}},
        NavigationCase{"TwentyFourLines", 24,
                       {{X, scan::Down, 2, 24, true}, {X, scan::Down, 2, 24, true}, {X, scan::Up, 1, 23, false},
                        {' ', scan::Space, 2, 24, true}}},
        NavigationCase{"HundredLinesPaging", 100,
                       {{X, scan::PgDn, 23, 45, false}, {X, scan::PgDn, 45, 67, false},
                        {X, scan::PgDn, 67, 89, false}, {X, scan::Down, 68, 90, false},
                        {X, scan::PgDn, 78, 100, true}, {X, scan::PgDn, 78, 100, true},
                        {X, scan::Down, 78, 100, true}, {X, scan::PgUp, 56, 78, false},
                        {X, scan::PgUp, 34, 56, false}, {X, scan::Up, 33, 55, false},
                        {X, scan::PgUp, 11, 33, false}, {X, scan::Up, 10, 32, false}, {X, scan::PgUp, 1, 23, false},
                        {X, scan::PgUp, 1, 23, false}, {X, scan::Up, 1, 23, false}}},
        NavigationCase{"PgUpFrom46And45", 100,
                       {{X, scan::PgDn, 23, 45, false}, {X, scan::Down, 24, 46, false},
                        {X, scan::PgUp, 2, 24, false}, {X, scan::PgDn, 24, 46, false}, {X, scan::Up, 23, 45, false},
                        {X, scan::PgUp, 1, 23, false}}},
        NavigationCase{"EndsAndTheirCtrlForms", 100,
                       {{X, scan::End, 78, 100, true}, {X, scan::Home, 1, 23, false},
                        {X, scan::CtrlPgDn, 78, 100, true}, {X, scan::CtrlPgUp, 1, 23, false}}},
        // The fold applies to extended codes too: Alt+F9 is Down, Alt+F10 PgDn, Alt+F1 Up,
        // Alt+F8 End, Ctrl+F10 Home, Alt+F2 PgUp, Shift+F3 End, Alt+D Space; Ctrl+Home and
        // Ctrl+End do nothing.
        NavigationCase{"FoldedExtendedKeys", 100,
                       {{X, scan::AltF9, 2, 24, false}, {X, scan::AltF10, 24, 46, false},
                        {X, scan::AltF1, 23, 45, false}, {X, scan::AltF8, 78, 100, true},
                        {X, scan::CtrlF10, 1, 23, false}, {X, scan::ShiftF3, 78, 100, true},
                        {X, scan::AltF2, 56, 78, false}, {X, scan::D, 57, 79, false},
                        {X, scan::CtrlHome, 57, 79, false}, {X, scan::CtrlEnd, 57, 79, false}}},
        NavigationCase{"PlainLettersWithNavigationCodesDoNothing", 100,
                       {{'H', scan::H, 1, 23, false}, {'P', scan::P, 1, 23, false}, {'Q', scan::Q, 1, 23, false},
                        {'I', scan::I, 1, 23, false}, {'G', scan::G, 1, 23, false}, {'O', scan::O, 1, 23, false},
                        {'V', scan::V, 1, 23, false}, {'v', scan::V, 1, 23, false},
                        {'0', scan::Digit0, 1, 23, false}, {13, scan::Enter, 1, 23, false},
                        {X, scan::F1, 1, 23, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Navigation, AnEmptyDocumentAndAHeaderOnlyOne) {
  for (const char* text : {"", "fOnly a header\r"}) {
    ScriptedMachine m;
    // Every movement key is tried with no line to show, and the loop below checks each frame, the
    // opening one included. The exit code -1 then shows that the program is still waiting for a
    // key.
    m.Ext(scan::Down).Ext(scan::PgDn).Ext(scan::End).Ext(scan::Up).Ext(scan::PgUp).Ext(scan::Home);
    TestDocument doc(text);
    const RunResult r = RunProgram(m, doc);
    for (const VideoFrame& f : m.atKeyReads) {
      for (int row = 2; row <= 24; ++row) EXPECT_EQ(RowText(f, row), std::string(80, ' '));
      EXPECT_EQ(RowText(f, 25).substr(0, 7), " End   ");
    }
    EXPECT_EQ(r.code, -1);
  }
}

TEST(Navigation, DownContinuesInTheAttributeLeftByTheLastRowDrawn) {
  // An open highlight on line 23 colours line 24 when Down draws it.
  std::string text = "fT\r";
  for (int n = 1; n <= 22; ++n) text += "l\r";
  text += "open\x03\rnext\r";
  ScriptedMachine m;
  m.Ext(scan::Down);
  TestDocument doc(text);
  RunProgram(m, doc);
  EXPECT_EQ(m.atKeyReads[1].Attr(1, 24), kHighlight);
  EXPECT_EQ(m.atKeyReads[1].Attr(1, 2), kNormal);
}

TEST(Ending, EscRestoresTheScreen) {
  ScriptedMachine m;
  // The top bit of 0x9E is the blink bit. The screen is expected back in 0x1E, the same colours
  // with that bit cleared.
  m.startAttr = 0x9E;
  m.Ext(scan::PgDn).Esc();
  TestDocument doc(Lines(100));
  // The scheme and the PgDn make sure that both colours and page have changed before Esc has to
  // clear them away.
  const RunResult r = RunProgram(m, doc, "4");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.afterBreak);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(r.screen, row), std::string(80, ' '));
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.screen.Attr(col, row), 0x1E);
  }
  EXPECT_TRUE(r.screen.CursorVisible());
  EXPECT_EQ(r.screen.cursorColumn, 1);
  EXPECT_EQ(r.screen.cursorRow, 1);
  EXPECT_TRUE(r.screen.blinkEnabled);
}

TEST(Ending, CtrlBreakEndsWith255WithoutShutdown) {
  ScriptedMachine m;
  m.Break();
  TestDocument doc(Lines(100));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(r.afterBreak);
  // The cursor stays hidden and blinking stays off, because a break skips the steps by which Esc
  // puts them back.
  EXPECT_FALSE(r.screen.CursorVisible());
  EXPECT_FALSE(r.screen.blinkEnabled);
  // The ^ fills the last cell of the screen, so C goes to a new row and the screen scrolls once. A
  // second scroll follows, which leaves ^ on row 23 and C at the start of row 24.
  EXPECT_EQ(r.screen.Char(80, 23), '^');  // written at column 80 of row 25, then scrolled
  EXPECT_EQ(r.screen.Char(1, 24), 'C');
}

TEST(Ending, MonochromeKeepsBlinkAndColoursOfItsOwn) {
  ScriptedMachine m;
  m.videoMode = 7;
  m.Esc();
  TestDocument doc(Lines(3));
  const RunResult r = RunProgram(m, doc, "1");
  // Mode 7 is the monochrome text mode. The checks use the frame of the first key read, because by
  // the end of the run Esc has already replaced the viewer's screen.
  EXPECT_TRUE(m.atKeyReads[0].blinkEnabled);
  EXPECT_EQ(m.atKeyReads[0].Attr(1, 25), 0x80);
  EXPECT_EQ(r.code, 0);
}

}  // namespace
}  // namespace textshow
