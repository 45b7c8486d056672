// Find and Repeat as the reader meets them: what is found, where the page is placed, which
// cells the overlay paints, and when nothing is searched at all.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/scripted_machine.h"
#include "viewer/program.h"
#include "viewer/search.h"

namespace textshow {
namespace {

using namespace test;

constexpr uint8_t kStatus = 0x3B, kNormal = 0x4C, kColourMatch = 0x1A, kMonoMatch = 0x70;


std::string Lines(int count, const std::map<int, std::string>& special = {}) { return NumberedLines("#Searchable title\r", count, special); }


// The cells painted in `attr`, as "column:row=char" entries.
std::vector<std::string> Painted(const VideoFrame& f, uint8_t attr) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (f.Attr(col, row) == attr) cells.push_back(std::to_string(col) + ":" + std::to_string(row) + "=" +
                                                    std::string(1, static_cast<char>(f.Char(col, row))));
    }
  }
  return cells;
}

// The overlay expected on `row`: `text` from column `col`, one cell per character.
std::vector<std::string> Overlay(int col, int row, std::string_view text) {
  std::vector<std::string> cells;
  for (char ch : text) cells.push_back(std::to_string(col++) + ":" + std::to_string(row) + "=" + std::string(1, ch));
  return cells;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Find(ScriptedMachine& m, std::string_view text) {
  m.Type("f").Type(text).Enter();
}

struct FoundCase {
  const char* name;
  std::string text;
  const char* search;
  int top;                           // the line on row 2
  std::vector<std::string> overlay;  // the cells in the match colour
};

TEST(Search, FindPlacesThePageAndPaintsTheShownCharacters) {
  const FoundCase cases[] = {
      {"SmallFindsCapitals", Lines(40, {{5, "Say HELLO World"}}), "hello", 1, Overlay(5, 6, "HELLO")},
      {"CapitalsFindSmall", Lines(40, {{5, "say hello"}}), "HELLO", 1, Overlay(5, 6, "hello")},
      {"CodeInsideAWord", Lines(40, {{5, "hel\x06lo there"}}), "hello", 1, Overlay(1, 6, "hello")},
      {"MenuEntryAsShown", Lines(40, {{7, "3\x05\x0F" "120. Orders"}}), "3. orders", 1, Overlay(1, 8, "3. Orders")},
      {"PartialMatchRestart", Lines(40, {{3, "xaaab"}}), "aab", 1, Overlay(3, 4, "aab")},
      {"FirstByteOfTheText", Lines(40, {{1, "Quick"}}), "q", 1, Overlay(1, 2, "Q")},
      {"Line30OnRow12", Lines(40, {{30, "needle"}}), "needle", 20, Overlay(1, 12, "needle")},
      {"Line11OnRow12", Lines(40, {{11, "needle"}}), "needle", 1, Overlay(1, 12, "needle")},
      {"Line10OnRow11", Lines(40, {{10, "needle"}}), "needle", 1, Overlay(1, 11, "needle")},
      {"BlankAcrossACode", Lines(40, {{4, "big\x03 deal"}}), "g d", 1, Overlay(3, 5, "g d")},
      {"AfterTabCodesAndLink", Lines(40, {{9, "\t\x06" "1\x05\x0F" "42Orders"}}), "orders", 1, Overlay(10, 10, "Orders")},
      {"LinkInsideTheMatch", Lines(40, {{9, "\t\x06" "1\x05\x0F" "42Orders"}}), "1orders", 1,
       Overlay(9, 10, "1Orders")},
      // The search passes over a code behind the mark and the digits after it; the renderer
      // shows those digits, so the overlay leaves their columns out.
      {"CodeBehindTheMark", Lines(40, {{2, "1\x0F\x06" "42 Orders"}}), "1 orders", 1,
       Overlay(1, 3, "1") + Overlay(4, 3, " Orders")},
      {"EndOfTheRowOnly", Lines(40, {{6, std::string(78, '.') + "zzz"}}), "zzz", 1, Overlay(79, 7, "zz")},
      {"BeyondColumn80NoOverlay", Lines(40, {{6, std::string(85, '.') + "zz"}}), "zz", 1, {}},
  };
  for (const FoundCase& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedMachine m;
    Find(m, k.search);
    TestDocument doc(k.text);
    const RunResult r = RunProgram(m, doc);
    ASSERT_EQ(r.code, -1);
    EXPECT_EQ(ShownBottomLine(r.screen), k.top + 22);
    if (k.top > 1) {
      EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Line " + std::to_string(k.top));
    }
    EXPECT_EQ(Painted(r.screen, kColourMatch), k.overlay);
    EXPECT_TRUE(m.waits.empty());
    // The key help is back behind the position.
    EXPECT_EQ(Cells(r.screen, 18, 25, 18), "\"F\"ind, \"R\"epeat, ");
    EXPECT_EQ(r.screen.Attr(1, 25), kStatus);
    EXPECT_FALSE(r.screen.CursorVisible());
  }
}

TEST(Search, TheLastLineOfALongDocumentOnRow12) {
  ScriptedMachine m;
  Find(m, "needle");
  TestDocument doc(Lines(100, {{100, "needle"}}));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(Trimmed(RowText(r.screen, 2)), "Line 90");
  EXPECT_EQ(Painted(r.screen, kColourMatch), Overlay(1, 12, "needle"));
  for (int row = 13; row <= 24; ++row) EXPECT_EQ(Trimmed(RowText(r.screen, row)), "") << row;
  EXPECT_EQ(Cells(r.screen, 1, 25, 7), " End   ");
  EXPECT_EQ(ShownBottomLine(r.screen), 112);
}

TEST(Search, MonochromePaintsBlackOnGrey) {
  ScriptedMachine m;
  m.videoMode = 7;
  Find(m, "needle");
  TestDocument doc(Lines(40, {{30, "a needle"}}));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(Painted(r.screen, kMonoMatch), Overlay(3, 12, "needle"));
}

TEST(Search, NotFound) {
  const struct { const char* name; std::string text; const char* search; } cases[] = {
      {"LinkDigits", Lines(40, {{7, "3\x05\x0F" "120. Orders"}}), "120"},
      {"TheHeaderIsNotSearched", Lines(40), "searchable"},
      {"TabIsNotABlank", Lines(40, {{3, "x\ty"}}), "x y"},
      {"CrEndsTheLine", Lines(40, {{3, "ab"}, {4, "cd"}}), "bc"},
      {"TildeInTheTextCannotBeTyped", Lines(40, {{3, "a~b"}}), "a~b"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedMachine m;
    m.Ext(scan::PgDn);
    Find(m, k.search);
    TestDocument doc(k.text);
    const RunResult r = RunProgram(m, doc);
    const VideoFrame& before = m.atKeyReads[1];  // the page before F
    ASSERT_EQ(m.atWaits.size(), 1u);
    const VideoFrame& message = m.atWaits[0];
    EXPECT_EQ(Cells(message, 1, 25, 16), "    NOT FOUND   ");
    for (int col = 1; col <= 16; ++col) EXPECT_EQ(message.Attr(col, 25), 0xF0) << col;
    EXPECT_EQ(message.Attr(17, 25), kStatus);
    EXPECT_EQ(Cells(message, 18, 25, 18), "\"F\"ind, \"R\"epeat, ");
    EXPECT_EQ(m.waits, std::vector<uint16_t>{2000});
    EXPECT_EQ(m.bells, 0);
    // Page and position stay; the key help and the position are whole again.
    EXPECT_EQ(r.screen.cells, before.cells);
  }
}

// Several commands in a row: what each Find or Repeat finds, by the line it brings to row
// `MatchLine` + 1 or 12, or "NOT FOUND".
struct Step {
  char command;        // 'f' Find with `text` typed, 'F' Find taking the offer with Enter, 'e' Find
                       // left with Esc after typing `text`, 'r' Repeat
  const char* text;
  const char* result;  // the overlay as "col:row=char..." joined, "" for no search, "NOT FOUND"
};

std::string Result(const ScriptedMachine& m, size_t waitsBefore, const VideoFrame& frame) {
  if (m.atWaits.size() > waitsBefore) return Cells(m.atWaits.back(), 1, 25, 15) == "    NOT FOUND  " ? "NOT FOUND" : "?";
  std::string s;
  for (const std::string& cell : Painted(frame, kColourMatch)) s += cell + " ";
  return s;
}

TEST(Search, FindRepeatAndTheFieldsEnding) {
  const struct { const char* name; std::string text; std::vector<Step> steps; } cases[] = {
      {"RepeatDoesNotOverlapNorWrap",
       Lines(60, {{5, "aaa"}, {40, "baa"}}),
       {{'f', "aa", "1:6=a 2:6=a "}, {'r', "", "2:12=a 3:12=a "}, {'r', "", "NOT FOUND"}, {'r', "", "NOT FOUND"}}},
      {"RepeatBeforeAnyFindDoesNothing", Lines(40, {{5, "aaa"}}), {{'r', "", ""}}},
      // Before any occurrence Repeat starts where Find does, behind the header line.
      {"RepeatBeforeAnyMatchSkipsTheHeader", Lines(40), {{'f', "searchable", "NOT FOUND"}, {'r', "", "NOT FOUND"}}},
      {"EmptiedFieldSearchesNothing",
       Lines(40, {{5, "aaa"}}),
       {{'F', "", ""}, {'r', "", ""}, {'f', "aa", "1:6=a 2:6=a "}, {'r', "", "NOT FOUND"}}},
      {"EscSearchesNothingAndStopsRepeat",
       Lines(40, {{5, "xax"}, {8, "xa"}, {9, "xb"}}),
       {{'f', "xa", "1:6=x 2:6=a "},
        {'e', "xb", ""},
        {'r', "", ""},
        // The offer is still the old text.
        {'F', "", "1:6=x 2:6=a "},
        {'r', "", "1:9=x 2:9=a "}}},
      // Find starts again at the top; Repeat goes on behind the last occurrence.
      {"FindStartsAtTheTop",
       Lines(40, {{5, "ab"}, {20, "ab"}}),
       {{'f', "ab", "1:6=a 2:6=b "},
        {'r', "", "1:12=a 2:12=b "},
        {'f', "ab", "1:6=a 2:6=b "},
        {'r', "", "1:12=a 2:12=b "},
        {'r', "", "NOT FOUND"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedMachine m;
    for (const Step& s : k.steps) {
      switch (s.command) {
        case 'f':
          Find(m, s.text);
          break;
        case 'F':
          m.Type("F").Enter();
          break;
        case 'e':
          m.Type("f").Type(s.text).Esc();
          break;
        default:
          m.Type("r");
          break;
      }
      m.Ext(scan::Home);
    }
    // Each result is read when the key loop asks for the next key (the cursor is hidden then;
    // inside a field it shows). Home after each step clears the overlay for the next one.
    int keyLoopReads = 0;
    size_t waitsBefore = 0;
    std::vector<std::string> results;
    m.onKeyRead = [&](const VideoFrame& frame) {
      if (frame.CursorVisible()) return;
      if (++keyLoopReads % 2 != 0) return;  // the first page, or the page after a Home
      results.push_back(Result(m, waitsBefore, frame));
      waitsBefore = m.atWaits.size();
    };
    TestDocument doc(k.text);
    RunProgram(m, doc);
    ASSERT_EQ(results.size(), k.steps.size());
    for (size_t i = 0; i < k.steps.size(); ++i) EXPECT_EQ(results[i], k.steps[i].result) << "step " << i;
  }
}

// The print dialog's fields decide Repeat as the Find field does: Esc there stops it, Enter lets
// it go on with the old text.
TEST(Search, RepeatAfterThePrintDialogsField) {
  ScriptedMachine m;
  Find(m, "needle");
  m.Type("p").Esc();                  // the page-length field left with Esc
  m.Type("r");                        // nothing
  m.Type("p").Enter().Type("n");      // the field left with Enter; printed without pauses
  m.Pause(1 << 30);                   // typed after the job, not during it
  m.Type("r");                        // the next needle
  TestDocument doc(NumberedLines("pTitle\r", 40, {{3, "needle"}, {30, "needle"}}));
  RunProgram(m, doc);
  EXPECT_FALSE(m.printed.empty());
  // Had the R after Esc searched, it would have taken this needle and the last R found none.
  EXPECT_EQ(Painted(m.shown, kColourMatch), Overlay(1, 12, "needle"));
  EXPECT_EQ(m.waits.size(), 0u);  // no NOT FOUND on the way
}

TEST(Search, TheFindFieldOffersTheLastText) {
  ScriptedMachine m;
  Find(m, "needle");
  m.Type("f").Esc();
  TestDocument doc(Lines(40, {{3, "needle"}}));
  RunProgram(m, doc);
  // At the first key of the second Find: the prompt, the offered text, the cursor behind it.
  const VideoFrame& field = m.atKeyReads[m.atKeyReads.size() - 2];
  EXPECT_EQ(Cells(field, 1, 25, 36), "Find: needle" + std::string(23, ' ') + "\x18");
  for (int col = 1; col <= 6; ++col) EXPECT_EQ(field.Attr(col, 25), 0x1E) << col;
  for (int col = 7; col <= 34; ++col) EXPECT_EQ(field.Attr(col, 25), 0x1F) << col;
  EXPECT_EQ(field.Attr(35, 25), kStatus);
  EXPECT_TRUE(field.CursorVisible());
  EXPECT_EQ(field.cursorColumn, 13);
  EXPECT_EQ(field.cursorRow, 25);
  // After Esc the key help is back and the page is the one the first Find placed.
  EXPECT_EQ(Cells(m.shown, 18, 25, 18), "\"F\"ind, \"R\"epeat, ");
  EXPECT_EQ(Painted(m.shown, kColourMatch), Overlay(1, 4, "needle"));
  EXPECT_EQ(m.shown.Attr(7, 2), kNormal);
}

// A link that ends the text, in a block with no room after it: the scan reads nothing more.
TEST(Search, TheScanStopsAtTheEndOfTheText) {
  for (const std::string tail : {"x\x0F", "x\x0F" "12", "x\x0F\x06", "x\x06"}) {
    const std::string text = Lines(3) + "last " + tail;
    ScriptedMachine m;
    Find(m, "x ");
    m.Type("r");
    TestDocument doc(text, static_cast<uint16_t>(text.size()));
    RunProgram(m, doc);
    EXPECT_EQ(m.waits.size(), 2u) << tail;
  }
  // The last byte of a text without a final CR is searched too.
  const std::string text = Lines(3) + "the end";
  ScriptedMachine m;
  Find(m, "end");
  TestDocument doc(text, static_cast<uint16_t>(text.size()));
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(Painted(r.screen, kColourMatch), Overlay(5, 5, "end"));
}

// The scan against a model of its rules: from `from` on, the searched bytes are all but the
// attribute codes and whole links (a mark, the codes right after it and the digits after
// those); the occurrence is the earliest run of searched bytes equal to the pattern, letters in
// either case. Random texts of digits, codes, marks and a few letters, random starts.
TEST(Search, TheScanFindsWhatTheRulesFind) {
  std::mt19937 random(20261224);
  const std::string alphabet = "0123aAbB \x0f\x06\x05\x03\r";
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text(1 + random() % 60, ' ');
    for (char& ch : text) ch = alphabet[random() % alphabet.size()];
    std::string pattern(1 + random() % 3, ' ');
    for (char& ch : pattern) ch = "0123AB "[random() % 7];
    const uint32_t from = 1 + random() % text.size();

    const auto code = [&](uint32_t pos) { return std::string_view("\x03\x04\x05\x06\x10\x11").find(text[pos - 1]) != std::string_view::npos; };
    const auto digit = [&](uint32_t pos) { return text[pos - 1] >= '0' && text[pos - 1] <= '9'; };
    std::vector<uint32_t> searched;
    for (uint32_t pos = from; pos <= text.size();) {
      const uint8_t b = static_cast<uint8_t>(text[pos - 1]);
      if (b == 0x0f) {
        ++pos;
        while (pos <= text.size() && code(pos)) ++pos;
        while (pos <= text.size() && digit(pos)) ++pos;
      } else {
        if (!code(pos)) searched.push_back(pos);
        ++pos;
      }
    }
    std::optional<Occurrence> expected;
    for (size_t i = 0; !expected && i + pattern.size() <= searched.size(); ++i) {
      bool same = true;
      for (size_t j = 0; same && j < pattern.size(); ++j)
        same = UpperCase(static_cast<uint8_t>(text[searched[i + j] - 1])) == static_cast<uint8_t>(pattern[j]);
      if (same) expected = Occurrence{static_cast<uint16_t>(searched[i]), static_cast<uint16_t>(searched[i + pattern.size() - 1])};
    }

    TestDocument doc(text, static_cast<uint16_t>(text.size()));
    ScriptedMachine m;
    Console c(m);
    Program p(c, doc);
    BuildLineIndex(doc, p.vs);
    const std::optional<Occurrence> got = FindOccurrence(p, pattern, from);
    const std::string where = "text " + ::testing::PrintToString(text) + " pattern " + pattern + " from " + std::to_string(from);
    ASSERT_EQ(got.has_value(), expected.has_value()) << where;
    if (got) {
      ++found;
      ASSERT_EQ(got->first, expected->first) << where;
      ASSERT_EQ(got->last, expected->last) << where;
    }
  }
  EXPECT_GT(found, 2000);  // the cases reach matches, not only misses
}

}  // namespace
}  // namespace textshow
