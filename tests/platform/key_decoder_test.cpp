// The key decoder: terminal byte sequences of each family to BIOS keystrokes, whole and split
// across two reads, with the Esc timeout, Alt, Ctrl-C and the sequences that must vanish whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/keys.h"

namespace textshow {
namespace {

using Keys = std::vector<std::pair<int, int>>;  // (character, scan code)

// One input and the keystrokes it must give, in order. An empty expected list means that the bytes
// are swallowed without a key. The bytes are a std::string, not a C string, because one case is a
// single NUL.
struct KeyCase {
  const char* name;
  std::string bytes;
  Keys expected;
};

constexpr int kEsc = 27;

// Feeds the chunks 5 ms apart (well inside the Esc timeout), then lets the timeout pass.
Keys Decode(KeyDecoder& d, const std::vector<std::string>& chunks) {
  // The clock is simulated, so the result does not depend on how fast the test runs. Two chunks
  // arrive at 1000 and 1005, which leaves now at 1010 for the final Expire.
  uint64_t now = 1000;
  for (const std::string& chunk : chunks) {
    d.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), now);
    now += 5;
  }
  // Without this call a trailing Esc would still be waiting for more bytes. It turns a lone Esc
  // into {27, 1} and must leave no key from an unfinished "[1;5".
  d.Expire(now + kEscTimeoutMs);
  Keys keys;
  while (d.HasKey()) {
    const Keystroke k = d.TakeKey();
    keys.emplace_back(k.character, k.scan);
  }
  return keys;
}

// Puts one Esc before the rest: E("") is the bare Esc byte, and E("\x1b[11~") starts with two of
// them, the rxvt form of Alt. The argument is a C string, so it would end at a NUL.
std::string E(const char* rest) { return std::string("\x1b") + rest; }

// A character of 0 marks a key known by its scan code alone, as {0, 72} for Up. In the xterm forms
// the modifier number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so 5 is Ctrl and 6 is
// Ctrl-Shift. F1 to F10 have scan codes 59 to 68, to which Shift adds 25, Ctrl 35 and Alt 45:
// Ctrl-F1 is 59 + 35 = 94. F11 and F12 stand outside that rule, with 133 and 134 plain and pairs
// from 135 on for the modifiers.
const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      // xterm, tmux and screen: normal and application cursor keys, Home/End as letters.
      {"xterm Up", E("[A"), {{0, 72}}},
      {"xterm Down", E("[B"), {{0, 80}}},
      {"xterm Right", E("[C"), {{0, 77}}},
      {"xterm Left", E("[D"), {{0, 75}}},
      {"xterm Home", E("[H"), {{0, 71}}},
      {"xterm End", E("[F"), {{0, 79}}},
      {"application Up", E("OA"), {{0, 72}}},
      {"application Down", E("OB"), {{0, 80}}},
      {"application Right", E("OC"), {{0, 77}}},
      {"application Left", E("OD"), {{0, 75}}},
      {"application Home", E("OH"), {{0, 71}}},
      {"application End", E("OF"), {{0, 79}}},
      {"PgUp", E("[5~"), {{0, 73}}},
      {"PgDn", E("[6~"), {{0, 81}}},
      {"Ins", E("[2~"), {{0, 82}}},
      {"Del", E("[3~"), {{0, 83}}},
      {"xterm Ctrl-Up", E("[1;5A"), {{0, 141}}},
      {"xterm Ctrl-Down", E("[1;5B"), {{0, 145}}},
      {"xterm Ctrl-Right", E("[1;5C"), {{0, 116}}},
      {"xterm Ctrl-Left", E("[1;5D"), {{0, 115}}},
      {"xterm Ctrl-Home", E("[1;5H"), {{0, 119}}},
      {"xterm Ctrl-End", E("[1;5F"), {{0, 117}}},
      {"xterm Ctrl-PgUp", E("[5;5~"), {{0, 132}}},
      {"xterm Ctrl-PgDn", E("[6;5~"), {{0, 118}}},
      {"xterm Ctrl-Ins", E("[2;5~"), {{0, 146}}},
      {"xterm Ctrl-Del", E("[3;5~"), {{0, 147}}},
      {"xterm Shift-Up is Up", E("[1;2A"), {{0, 72}}},
      {"xterm F1", E("OP"), {{0, 59}}},
      {"xterm F2", E("OQ"), {{0, 60}}},
      {"xterm F3", E("OR"), {{0, 61}}},
      {"xterm F4", E("OS"), {{0, 62}}},
      {"F5", E("[15~"), {{0, 63}}},
      {"F6", E("[17~"), {{0, 64}}},
      {"F7", E("[18~"), {{0, 65}}},
      {"F8", E("[19~"), {{0, 66}}},
      {"F9", E("[20~"), {{0, 67}}},
      {"F10", E("[21~"), {{0, 68}}},
      {"F11", E("[23~"), {{0, 133}}},
      {"F12", E("[24~"), {{0, 134}}},
      {"xterm Shift-F1", E("[1;2P"), {{0, 84}}},
      {"xterm Shift-F4", E("[1;2S"), {{0, 87}}},
      {"xterm Shift-F5", E("[15;2~"), {{0, 88}}},
      {"xterm Shift-F10", E("[21;2~"), {{0, 93}}},
      {"xterm Shift-F11", E("[23;2~"), {{0, 135}}},
      {"xterm Shift-F12", E("[24;2~"), {{0, 136}}},
      {"xterm Ctrl-F1", E("[1;5P"), {{0, 94}}},
      {"xterm Ctrl-F10", E("[21;5~"), {{0, 103}}},
      {"xterm Ctrl-F11", E("[23;5~"), {{0, 137}}},
      {"xterm Ctrl-F12", E("[24;5~"), {{0, 138}}},
      {"xterm Alt-F1", E("[1;3P"), {{0, 104}}},
      {"xterm Alt-F9", E("[20;3~"), {{0, 112}}},
      {"xterm Alt-F11", E("[23;3~"), {{0, 139}}},
      {"xterm Alt-F12", E("[24;3~"), {{0, 140}}},
      {"xterm Ctrl-Shift-F1 is Ctrl-F1", E("[1;6P"), {{0, 94}}},
      {"old xterm Ctrl-F1", E("O5P"), {{0, 94}}},
      // VT220, the Linux console, tmux and screen.
      {"VT220 Home", E("[1~"), {{0, 71}}},
      {"VT220 End", E("[4~"), {{0, 79}}},
      {"VT220 Ctrl-Home", E("[1;5~"), {{0, 119}}},
      {"Linux F1", E("[[A"), {{0, 59}}},
      {"Linux F3", E("[[C"), {{0, 61}}},
      {"Linux F5", E("[[E"), {{0, 63}}},
      {"Linux Shift-F3 (F13)", E("[25~"), {{0, 86}}},
      {"Linux Shift-F4 (F14)", E("[26~"), {{0, 87}}},
      {"Linux Shift-F5 (F15)", E("[28~"), {{0, 88}}},
      {"Linux Shift-F10 (F20)", E("[34~"), {{0, 93}}},
      // rxvt.
      {"rxvt Home", E("[7~"), {{0, 71}}},
      {"rxvt End", E("[8~"), {{0, 79}}},
      {"rxvt F1", E("[11~"), {{0, 59}}},
      {"rxvt F4", E("[14~"), {{0, 62}}},
      {"rxvt Shift-F11", E("[23$"), {{0, 135}}},
      {"rxvt Shift-F12", E("[24$"), {{0, 136}}},
      {"rxvt Shift-Del is Del", E("[3$"), {{0, 83}}},
      {"rxvt Ctrl-F1", E("[11^"), {{0, 94}}},
      {"rxvt Ctrl-F12", E("[24^"), {{0, 138}}},
      {"rxvt Ctrl-PgUp", E("[5^"), {{0, 132}}},
      {"rxvt Ctrl-PgDn", E("[6^"), {{0, 118}}},
      {"rxvt Ctrl-Home", E("[7^"), {{0, 119}}},
      {"rxvt Ctrl-End", E("[8^"), {{0, 117}}},
      {"rxvt Ctrl-Ins", E("[2^"), {{0, 146}}},
      {"rxvt Ctrl-Del", E("[3^"), {{0, 147}}},
      {"rxvt Ctrl-Up", E("Oa"), {{0, 141}}},
      {"rxvt Ctrl-Down", E("Ob"), {{0, 145}}},
      {"rxvt Ctrl-Right", E("Oc"), {{0, 116}}},
      {"rxvt Ctrl-Left", E("Od"), {{0, 115}}},
      {"rxvt Shift-Up is Up", E("[a"), {{0, 72}}},
      {"rxvt Alt-F1", E("\x1b[11~"), {{0, 104}}},
      {"rxvt Alt-F12", E("\x1b[24~"), {{0, 140}}},
      // Alt with letters and digits: Esc first.
      {"Alt-Q", E("q"), {{0, 16}}},
      {"Alt-P", E("p"), {{0, 25}}},
      {"Alt-A", E("a"), {{0, 30}}},
      {"Alt-L", E("l"), {{0, 38}}},
      {"Alt-Z", E("z"), {{0, 44}}},
      {"Alt-M", E("m"), {{0, 50}}},
      {"Alt-Shift-X", E("X"), {{0, 45}}},
      {"Alt-1", E("1"), {{0, 120}}},
      {"Alt-9", E("9"), {{0, 128}}},
      {"Alt-0", E("0"), {{0, 129}}},
      // Plain bytes.
      {"letter", "a", {{'a', 30}}},
      {"capital", "Z", {{'Z', 44}}},
      {"digit", "7", {{'7', 8}}},
      {"blank", " ", {{' ', 57}}},
      {"Backspace as DEL", "\x7f", {{8, 14}}},
      {"Backspace as BS", "\x08", {{8, 14}}},
      {"Enter", "\r", {{13, 28}}},
      {"Tab", "\t", {{9, 15}}},
      {"NUL is Ctrl-2", std::string(1, '\0'), {{0, 3}}},
      {"Ctrl-Z is a plain key", "\x1a", {{26, 44}}},
      {"a word", "Find", {{'F', 33}, {'i', 23}, {'n', 49}, {'d', 32}}},
      {"lone Esc", E(""), {{27, 1}}},
      {"Esc Esc", E("\x1b"), {{27, 1}, {27, 1}}},
      {"keys in a row", E("[A") + E("[6~") + "x", {{0, 72}, {0, 81}, {'x', 45}}},
      // Alt with a control key or a non-ASCII character has no PC key; it must not read as Esc.
      {"Alt+Enter", E("\r"), {}},
      // ESC Tab is Shift+Tab on the Linux console (and Alt+Tab elsewhere, which no PC key is).
      {"Shift+Tab of the Linux console", E("\t"), {{0, 15}}},
      {"Ctrl+Alt+X", E("\x18"), {}},
      {"Alt with a non-ASCII character", E("\xc3\xa9") + "x", {{'x', 45}}},
      {"Esc then Ctrl-C", E("\x03"), {{27, 1}, {0, 0}}},
      {"Esc O alone is Alt-O", E("O"), {{0, 24}}},
      // Unknown and malformed: dropped whole, never as loose bytes.
      {"unknown tilde number", E("[99~") + "x", {{'x', 45}}},
      {"unknown final", E("[1;5E") + "x", {{'x', 45}}},
      {"device attributes report", E("[?1;2c") + "x", {{'x', 45}}},
      {"SGR mouse report", E("[<0;10;5M") + "x", {{'x', 45}}},
      {"Alt with an arrow", E("[1;3A") + "x", {{'x', 45}}},
      {"rxvt Alt-Up", E("\x1b[A") + "x", {{'x', 45}}},
      {"unknown SS3", E("O~") + "x", {{'x', 45}}},
      {"Alt with punctuation", E(",") + "x", {{'x', 45}}},
      {"overlong", E("[") + std::string(40, '1') + "~x", {{'x', 45}}},
      {"CSI cut by Enter", E("[1;") + "\r", {{13, 28}}},
      {"CSI left unfinished", E("[1;5"), {}},
      {"two-byte UTF-8", "\xc3\xa9x", {{'x', 45}}},
      {"three-byte UTF-8", "\xe2\x82\xacx", {{'x', 45}}},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80x", {{'x', 45}}},
      {"stray continuation byte", "\x80x", {{'x', 45}}},
  };
  // The table is a function-local static, so the reference stays valid after the return and later
  // calls do not build it again.
  return cases;
}

// A read from a terminal may end anywhere inside a sequence, so the result must not depend on
// where the bytes are divided. A fresh decoder for each run keeps a leftover from one case out of
// the next.
TEST(TerminalKeys, DecodesEverySequenceWholeAndSplitAcrossTwoReads) {
  for (const KeyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    KeyDecoder whole;
    EXPECT_EQ(Decode(whole, {c.bytes}), c.expected);
    // The cuts run from 1 to size - 1, so neither part is empty: the three bytes of "xterm Up" are
    // cut after 1 and after 2, and a one-byte case has no cut. A cut after byte 1 leaves an Esc
    // sequence as a bare Esc until the second chunk comes.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("cut after byte " + std::to_string(cut));
      KeyDecoder split;
      EXPECT_EQ(Decode(split, {c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected);
    }
  }
}

TEST(TerminalKeys, EscIsTheEscKeyOnlyOnceTheTimeoutPasses) {
  // The local default and the longer wait over ssh; a sequence in parts within it is still one.
  for (const uint64_t timeout : {kEscTimeoutMs, uint64_t{100}}) {
    SCOPED_TRACE(timeout);
    KeyDecoder d(timeout);
    const uint8_t esc = kEsc;
    d.Feed(&esc, 1, 100);
    // The deadline counts from the time passed to Feed: with the timeout of 100, an Esc fed at 100
    // falls due at 200. Expire at 199 must give nothing, and at exactly 200 it must give the key.
    EXPECT_EQ(d.Deadline(), 100 + timeout);
    d.Expire(100 + timeout - 1);
    EXPECT_FALSE(d.HasKey());
    d.Expire(100 + timeout);
    ASSERT_TRUE(d.HasKey());
    const Keystroke k = d.TakeKey();
    EXPECT_EQ(k.character, 27);
    EXPECT_EQ(k.scan, 1);
    // Zero means that no Esc is waiting.
    EXPECT_EQ(d.Deadline(), 0u);

    // After the timeout the next bytes stand on their own.
    const uint8_t rest[] = {'[', 'A'};
    // The Esc has already been delivered, so these bytes must not be joined to it as an Up arrow.
    // Taking both keys also empties the queue for the next part, which uses the same decoder.
    d.Feed(rest, 2, 200 + timeout);
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.TakeKey().character, '[');
    EXPECT_EQ(d.TakeKey().character, 'A');

    // Within it, the parts of a sequence make one key.
    d.Feed(&esc, 1, 1000);
    // Expiring in the last millisecond must keep the Esc pending, so that the bytes fed at that
    // same time still complete the sequence.
    d.Expire(1000 + timeout - 1);
    d.Feed(rest, 2, 1000 + timeout - 1);
    // Long after the deadline nothing more may come out: the Esc was used up by the sequence and
    // must not appear again as a key.
    d.Expire(5000);
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.TakeKey().scan, 72);  // Up
    EXPECT_FALSE(d.HasKey());
  }
}

TEST(TerminalKeys, EscAndALetterWithinTheTimeoutIsAlt) {
  KeyDecoder d;
  const uint8_t esc = kEsc, j = 'j';
  d.Feed(&esc, 1, 100);
  // This is the last millisecond before the deadline, so the pair is still one keystroke.
  d.Feed(&j, 1, 100 + kEscTimeoutMs - 1);
  d.Expire(1000);
  ASSERT_TRUE(d.HasKey());
  const Keystroke k = d.TakeKey();
  // The character tells Alt from the plain letter, since both share a scan code: in the table "a"
  // is {'a', 30} and Alt-A is {0, 30}.
  EXPECT_EQ(k.character, 0);
  EXPECT_EQ(k.scan, 36);
  EXPECT_FALSE(d.HasKey());
}

// Ctrl-C has two separate effects: a flag that can be seen at once, ahead of unread keys, and a
// {0, 0} keystroke that keeps its place in the queue.
TEST(TerminalKeys, CtrlCIsTheBreakKeystrokeAndRaisesTheFlagOnce) {
  KeyDecoder d;
  const uint8_t bytes[] = {'a', 3};
  d.Feed(bytes, 2, 0);
  // The flag is up although 'a' has not been read yet, and taking it clears it, so the second call
  // returns false. The queued keystroke stays.
  EXPECT_TRUE(d.TakeBreak());
  EXPECT_FALSE(d.TakeBreak());
  EXPECT_EQ(d.TakeKey().character, 'a');
  const Keystroke k = d.TakeKey();
  EXPECT_EQ(k.character, 0);
  EXPECT_EQ(k.scan, 0);

  d.InjectBreak();  // SIGINT
  // BreakPending looks without clearing, and taking the keystroke does not clear the flag either,
  // so TakeBreak at the end still returns true.
  EXPECT_TRUE(d.BreakPending());
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey().scan, 0);
  EXPECT_TRUE(d.TakeBreak());
}

TEST(TerminalKeys, ClearDropsQueuedKeysAndAPartialSequence) {
  KeyDecoder d;
  const std::string bytes = "ab" + E("[1;");
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
  d.Clear();
  EXPECT_FALSE(d.HasKey());
  const uint8_t tail[] = {'5', 'A'};
  // Had the partial "[1;" survived Clear, these two bytes would complete it as Ctrl-Up, {0, 141}.
  // They must come out as two plain characters instead.
  d.Feed(tail, 2, 1);
  EXPECT_EQ(d.TakeKey().character, '5');
  EXPECT_EQ(d.TakeKey().character, 'A');
}

}  // namespace
}  // namespace textshow
