// The input field: what a key sequence leaves as the text, EditOk and the mode, where the
// cursor stands, and what the field shows.
#include "prompts/editor.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "support/scripted_machine.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

using namespace test;

constexpr uint8_t kFieldAttr = 0x1F, kNormal = 0x4C;

// A program on the scripted machine with the key help on row 25, as the callers leave it.
struct Prompt {
  ScriptedMachine m;
  TestDocument doc{"#T\rText\r"};
  Console c{m};
  Program p{c, doc};

  Prompt() {
    ScreenStartup(c);
    p.colours = ColourSet{kNormal, 0x40, 0x3B};
    BuildLineIndex(doc, p.vs);
    StatusLine(p);
    CursorOff(c);
  }
};

std::string Padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

using Script = void (*)(ScriptedMachine&);

struct EditCase {
  const char* name;
  const char* initial;
  uint8_t maxLength;
  bool insert;
  Script keys;
  const char* text;       // the result
  bool ok;                // EditOk
  int lastCursor;         // field place (1 = first column) of the cursor when the last key was read
  const char* shown;      // the field's text on the screen at the end
};

TEST(EditField, KeysTextAndCursor) {
  const EditCase cases[] = {
      {"TypingReplacesTheOffer", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Type("A").Enter(); }, "A", true, 2, "A"},
      {"EndThenAppend", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::End).Type("ABCD").Enter(); },
       "OUTFILEABCD", true, 12, "OUTFILEABCD"},
      {"HomeOverwrite", "OUTFILE", 28, false, [](ScriptedMachine& m) { m.Ext(scan::Home).Type("X").Enter(); },
       "XUTFILE", true, 2, "XUTFILE"},
      {"HomeInsert", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::Home).Type("X").Enter(); },
       "XOUTFILE", true, 2, "XOUTFILE"},
      // Esc gives the offer back but leaves the field as it was drawn last.
      {"EscGivesTheOfferBack", "OUTFILE", 28, true,
       [](ScriptedMachine& m) { m.Type("QZ").Ext(scan::Left).Key(8).Esc(); }, "OUTFILE", false, 1, "Z"},
      {"BackspaceEmptiesThenEnter", "abc", 28, true, [](ScriptedMachine& m) { m.Key(8).Key(8).Key(8).Enter(); },
       "", true, 1, ""},
      {"BackspaceInTheMiddle", "OUTFILE", 28, true,
       [](ScriptedMachine& m) { m.Ext(scan::Left).Ext(scan::Left).Key(8).Enter(); }, "OUTFLE", true, 5, "OUTFLE"},
      {"BackspaceAndLeftAtTheFirstColumn", "OUTFILE", 28, true,
       [](ScriptedMachine& m) { m.Ext(scan::Home).Key(8).Ext(scan::Left).Enter(); }, "OUTFILE", true, 1, "OUTFILE"},
      {"DelUnderTheCursor", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::Home).Ext(scan::Del).Enter(); },
       "UTFILE", true, 1, "UTFILE"},
      {"DelPastTheEndChangesNothing", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::Del).Enter(); },
       "OUTFILE", true, 8, "OUTFILE"},
      {"FullFieldInsertDrops", "123", 5, true, [](ScriptedMachine& m) { m.Ext(scan::End).Type("4567").Enter(); },
       "12345", true, 5, "12345"},
      {"FullFieldInsertDropsInTheMiddle", "12345", 5, true,
       [](ScriptedMachine& m) { m.Ext(scan::Home).Type("9").Enter(); }, "12345", true, 1, "12345"},
      // At the last column the cursor stays and each character replaces the last one.
      {"OverwriteOnTheLastColumn", "66", 5, false, [](ScriptedMachine& m) { m.Ext(scan::End).Type("abcd").Enter(); },
       "66abd", true, 5, "66abd"},
      {"RightStopsOnePastTheText", "ab", 5, true,
       [](ScriptedMachine& m) { m.Ext(scan::Home).Ext(scan::Right).Ext(scan::Right).Ext(scan::Right).Type("X").Enter(); },
       "abX", true, 4, "abX"},
      {"RightStopsAtTheLastColumn", "abcde", 5, false,
       [](ScriptedMachine& m) {
         m.Ext(scan::Home);
         for (int i = 0; i < 6; ++i) m.Ext(scan::Right);
         m.Type("X").Enter();
       },
       "abcdX", true, 5, "abcdX"},
      {"EndOnAFullField", "12345", 5, true, [](ScriptedMachine& m) { m.Ext(scan::Home).Ext(scan::End).Enter(); },
       "12345", true, 5, "12345"},
      // A first key that is not typed keeps the offer: the next character is inserted.
      {"IgnoredKeysKeepTheOffer", "OUTFILE", 28, true,
       [](ScriptedMachine& m) {
         m.Key(9).Key('~').Key(127).Key(0xE1).Ext(scan::F1).Ext(scan::Up).Type("X").Enter();
       },
       "OUTFILEX", true, 9, "OUTFILEX"},
      // Up's scan code is "H"; an extended key is never typed.
      {"ExtendedCodeIsNotTyped", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::Up).Enter(); }, "OUTFILE",
       true, 8, "OUTFILE"},
      {"InsToggles", "OUTFILE", 28, true, [](ScriptedMachine& m) { m.Ext(scan::Ins).Ext(scan::Home).Type("X").Enter(); },
       "XUTFILE", true, 2, "XUTFILE"},
      // The end test looks at the byte alone: an extended 27 (the code of "]") ends the field with
      // the edited text.
      {"ExtendedEscByteEndsWithTheText", "OUTFILE", 28, true,
       [](ScriptedMachine& m) { m.Type("ab").Ext(scan::RightBracket); }, "ab", false, 3, "ab"},
      {"EmptyOfferCursorAtTheStart", "", 28, true, [](ScriptedMachine& m) { m.Enter(); }, "", true, 1, ""},
  };
  for (const EditCase& k : cases) {
    SCOPED_TRACE(k.name);
    Prompt t;
    t.p.prompts.InsertMode = k.insert;
    t.p.prompts.EditOk = !k.ok;
    WriteAt(t.c, 1, 25, 0x1E, "Prompt: ");
    k.keys(t.m);
    const ShortString result = EditField(t.p.prompter, 9, 25, k.initial, k.maxLength, t.p.prompts.EditOk);

    EXPECT_EQ(result.view(), k.text);
    EXPECT_EQ(t.p.prompts.EditOk, k.ok);
    ASSERT_FALSE(t.m.atKeyReads.empty());
    const VideoFrame& last = t.m.atKeyReads.back();
    EXPECT_EQ(last.cursorColumn, 9 + k.lastCursor - 1);
    EXPECT_EQ(last.cursorRow, 25);
    for (const VideoFrame& f : t.m.atKeyReads) EXPECT_TRUE(f.CursorVisible());
    EXPECT_FALSE(t.c.video.CursorVisible());
    EXPECT_EQ(t.c.CurrentAttr, kNormal);

    const VideoFrame& v = t.c.video;
    EXPECT_EQ(Cells(v, 9, 25, k.maxLength), Padded(k.shown, k.maxLength));
    for (int col = 9; col < 9 + k.maxLength; ++col) EXPECT_EQ(v.Attr(col, 25), kFieldAttr) << col;
    // The prompt before the field and the key help behind it are the caller's.
    EXPECT_EQ(Cells(v, 1, 25, 8), "Prompt: ");
    EXPECT_EQ(v.Attr(8, 25), 0x1E);
    EXPECT_EQ(v.Attr(9 + k.maxLength, 25), 0x3B);
  }
}

TEST(EditField, CursorStartsBehindTheOffer) {
  const struct { const char* initial; uint8_t maxLength; int place; } cases[] = {
      {"66", 5, 3}, {"12345", 5, 5}, {"", 5, 1}, {"OUTFILE", 28, 8}};
  for (const auto& k : cases) {
    Prompt t;
    t.m.Enter();
    EditField(t.p.prompter, 24, 25, k.initial, k.maxLength, t.p.prompts.EditOk);
    ASSERT_EQ(t.m.atKeyReads.size(), 1u);
    EXPECT_EQ(t.m.atKeyReads[0].cursorColumn, 24 + k.place - 1) << k.initial;
    EXPECT_EQ(Cells(t.m.atKeyReads[0], 24, 25, k.maxLength), Padded(k.initial, k.maxLength)) << k.initial;
  }
}

TEST(EditField, TheFirstTypedKeyBlanksTheFieldBeforeItIsTyped) {
  Prompt t;
  t.m.Type("Ab").Enter();
  EditField(t.p.prompter, 15, 25, "OUTFILE", 28, t.p.prompts.EditOk);
  ASSERT_EQ(t.m.atKeyReads.size(), 3u);
  EXPECT_EQ(Cells(t.m.atKeyReads[1], 15, 25, 28), Padded("A", 28));
  EXPECT_EQ(t.m.atKeyReads[1].cursorColumn, 16);
}

TEST(EditField, TheModeOutlivesTheField) {
  Prompt t;
  t.m.Ext(scan::Ins).Enter();
  t.m.Ext(scan::Home).Type("X").Enter();
  EditField(t.p.prompter, 7, 25, "abc", 28, t.p.prompts.EditOk);
  EXPECT_FALSE(t.p.prompts.InsertMode);
  // A later field with its own offer overwrites: Home then X replaces the first letter.
  EXPECT_EQ(EditField(t.p.prompter, 15, 25, "OUTFILE", 28, t.p.prompts.EditOk).view(), "XUTFILE");
}

}  // namespace
}  // namespace textshow
