// The key decoder: terminal byte sequences of each family to BIOS keystrokes, whole and split
// across two reads, with the Esc timeout, Alt, Ctrl-C and the sequences that must vanish whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/scan_codes.h"
#include "platform/posix/keys.h"

namespace textshow {
namespace {

using Keys = std::vector<std::pair<int, int>>;  // (character, scan code)

// One row of the decoding table: the input as a terminal sends it, and the full list of keystrokes
// it must give, in order.
struct KeyCase {
  const char* name;
  // A std::string and not a C string, because the length has to be carried: the row for Ctrl-2 is
  // a single zero byte, which a C string would read as empty input.
  std::string bytes;
  // An empty list is a real expectation: the input must be swallowed without giving any key.
  Keys expected;
};

// An int, so the tests copy it into a uint8_t first, since Feed takes a pointer to bytes.
constexpr int kEsc = 27;

// Feeds the chunks 5 ms apart (well inside the Esc timeout), then lets the timeout pass.
Keys Decode(KeyDecoder& d, const std::vector<std::string>& chunks) {
  // Time reaches the decoder only through the arguments of Feed and Expire, so an invented clock
  // is enough and no test has to sleep.
  uint64_t now = 1000;
  for (const std::string& chunk : chunks) {
    d.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), now);
    now += 5;
  }
  // Without this call an input that ends undecided would never settle: a lone Esc has to become
  // the Esc key, Esc O has to become Alt-O, and an unfinished CSI has to be dropped. With two
  // chunks the feeds are at 1000 and 1005 and this call is at 1010 plus the timeout, so it is past
  // a deadline counted from either feed.
  d.Expire(now + kEscTimeoutMs);
  Keys keys;
  // Keys are taken only after the last chunk, so the decoder's queue has to hold all the keys of a
  // row at once; the longest list in the table has four.
  while (d.HasKey()) {
    const Keystroke k = d.TakeKey();
    keys.emplace_back(k.character, k.scan);
  }
  return keys;
}

// Keeping the Esc in a literal of its own matters for the letters a to f and the digits: written
// as one literal, "\x1ba" would be read as a single, longer hex escape. The argument ends at its
// first zero byte, so a NUL can't be passed this way.
std::string E(const char* rest) { return std::string("\x1b") + rest; }

// In the xterm rows the number after the semicolon is 1 plus the modifiers, with Shift 1, Alt 2
// and Ctrl 4. So [1;5A is Ctrl-Up (1+4), [1;6P is Ctrl+Shift with F1 (1+1+4) and gives CtrlF1, and
// [3;7~ is Ctrl+Alt with Del (1+2+4) and gives AltDel. Shift on an arrow gives the plain arrow,
// while Shift on a function key has scan codes of its own.
const std::vector<KeyCase>& Cases() {
  // Rows that end in a loose x check where a dropped sequence stops: x must come out as the only
  // key, so neither too few nor too many bytes were swallowed. In the mouse rows the wheel is
  // button 64 for up and 65 for down, plus modifier bits, so SGR 68 is still up (64+4). The X10
  // and urxvt forms add 32: the backquote is 96, which is 64+32, and p is 112, which is 64+16+32,
  // up again.
  static const std::vector<KeyCase> cases = {
      // xterm, tmux and screen: normal and application cursor keys, Home/End as letters.
      {"xterm Up", E("[A"), {{0, scan::Up}}},
      {"xterm Down", E("[B"), {{0, scan::Down}}},
      {"xterm Right", E("[C"), {{0, scan::Right}}},
      {"xterm Left", E("[D"), {{0, scan::Left}}},
      {"xterm Home", E("[H"), {{0, scan::Home}}},
      {"xterm End", E("[F"), {{0, scan::End}}},
      {"application Up", E("OA"), {{0, scan::Up}}},
      {"application Down", E("OB"), {{0, scan::Down}}},
      {"application Right", E("OC"), {{0, scan::Right}}},
      {"application Left", E("OD"), {{0, scan::Left}}},
      {"application Home", E("OH"), {{0, scan::Home}}},
      {"application End", E("OF"), {{0, scan::End}}},
      {"PgUp", E("[5~"), {{0, scan::PgUp}}},
      {"PgDn", E("[6~"), {{0, scan::PgDn}}},
      {"Ins", E("[2~"), {{0, scan::Ins}}},
      {"Del", E("[3~"), {{0, scan::Del}}},
      {"xterm Ctrl-Up", E("[1;5A"), {{0, scan::CtrlUp}}},
      {"xterm Ctrl-Down", E("[1;5B"), {{0, scan::CtrlDown}}},
      {"xterm Ctrl-Right", E("[1;5C"), {{0, scan::CtrlRight}}},
      {"xterm Ctrl-Left", E("[1;5D"), {{0, scan::CtrlLeft}}},
      {"xterm Ctrl-Home", E("[1;5H"), {{0, scan::CtrlHome}}},
      {"xterm Ctrl-End", E("[1;5F"), {{0, scan::CtrlEnd}}},
      {"xterm Ctrl-PgUp", E("[5;5~"), {{0, scan::CtrlPgUp}}},
      {"xterm Ctrl-PgDn", E("[6;5~"), {{0, scan::CtrlPgDn}}},
      {"xterm Ctrl-Ins", E("[2;5~"), {{0, scan::CtrlIns}}},
      {"xterm Ctrl-Del", E("[3;5~"), {{0, scan::CtrlDel}}},
      {"xterm Shift-Up is Up", E("[1;2A"), {{0, scan::Up}}},
      {"xterm F1", E("OP"), {{0, scan::F1}}},
      {"xterm F2", E("OQ"), {{0, scan::F2}}},
      {"xterm F3", E("OR"), {{0, scan::F3}}},
      {"xterm F4", E("OS"), {{0, scan::F4}}},
      {"F5", E("[15~"), {{0, scan::F5}}},
      {"F6", E("[17~"), {{0, scan::F6}}},
      {"F7", E("[18~"), {{0, scan::F7}}},
      {"F8", E("[19~"), {{0, scan::F8}}},
      {"F9", E("[20~"), {{0, scan::F9}}},
      {"F10", E("[21~"), {{0, scan::F10}}},
      {"F11", E("[23~"), {{0, scan::F11}}},
      {"F12", E("[24~"), {{0, scan::F12}}},
      {"xterm Shift-F1", E("[1;2P"), {{0, scan::ShiftF1}}},
      {"xterm Shift-F4", E("[1;2S"), {{0, scan::ShiftF4}}},
      {"xterm Shift-F5", E("[15;2~"), {{0, scan::ShiftF5}}},
      {"xterm Shift-F10", E("[21;2~"), {{0, scan::ShiftF10}}},
      {"xterm Shift-F11", E("[23;2~"), {{0, scan::ShiftF11}}},
      {"xterm Shift-F12", E("[24;2~"), {{0, scan::ShiftF12}}},
      {"xterm Ctrl-F1", E("[1;5P"), {{0, scan::CtrlF1}}},
      {"xterm Ctrl-F10", E("[21;5~"), {{0, scan::CtrlF10}}},
      {"xterm Ctrl-F11", E("[23;5~"), {{0, scan::CtrlF11}}},
      {"xterm Ctrl-F12", E("[24;5~"), {{0, scan::CtrlF12}}},
      {"xterm Alt-F1", E("[1;3P"), {{0, scan::AltF1}}},
      {"xterm Alt-F9", E("[20;3~"), {{0, scan::AltF9}}},
      {"xterm Alt-F11", E("[23;3~"), {{0, scan::AltF11}}},
      {"xterm Alt-F12", E("[24;3~"), {{0, scan::AltF12}}},
      {"xterm Ctrl-Shift-F1 is Ctrl-F1", E("[1;6P"), {{0, scan::CtrlF1}}},
      {"old xterm Ctrl-F1", E("O5P"), {{0, scan::CtrlF1}}},
      // VT220, the Linux console, tmux and screen.
      {"VT220 Home", E("[1~"), {{0, scan::Home}}},
      {"VT220 End", E("[4~"), {{0, scan::End}}},
      {"VT220 Ctrl-Home", E("[1;5~"), {{0, scan::CtrlHome}}},
      {"Linux F1", E("[[A"), {{0, scan::F1}}},
      {"Linux F3", E("[[C"), {{0, scan::F3}}},
      {"Linux F5", E("[[E"), {{0, scan::F5}}},
      {"Linux Shift-F3 (F13)", E("[25~"), {{0, scan::ShiftF3}}},
      {"Linux Shift-F4 (F14)", E("[26~"), {{0, scan::ShiftF4}}},
      {"Linux Shift-F5 (F15)", E("[28~"), {{0, scan::ShiftF5}}},
      {"Linux Shift-F10 (F20)", E("[34~"), {{0, scan::ShiftF10}}},
      // rxvt.
      {"rxvt Home", E("[7~"), {{0, scan::Home}}},
      {"rxvt End", E("[8~"), {{0, scan::End}}},
      {"rxvt F1", E("[11~"), {{0, scan::F1}}},
      {"rxvt F4", E("[14~"), {{0, scan::F4}}},
      {"rxvt Shift-F11", E("[23$"), {{0, scan::ShiftF11}}},
      {"rxvt Shift-F12", E("[24$"), {{0, scan::ShiftF12}}},
      {"rxvt Shift-Del is Del", E("[3$"), {{0, scan::Del}}},
      {"rxvt Ctrl-F1", E("[11^"), {{0, scan::CtrlF1}}},
      {"rxvt Ctrl-F12", E("[24^"), {{0, scan::CtrlF12}}},
      {"rxvt Ctrl-PgUp", E("[5^"), {{0, scan::CtrlPgUp}}},
      {"rxvt Ctrl-PgDn", E("[6^"), {{0, scan::CtrlPgDn}}},
      {"rxvt Ctrl-Home", E("[7^"), {{0, scan::CtrlHome}}},
      {"rxvt Ctrl-End", E("[8^"), {{0, scan::CtrlEnd}}},
      {"rxvt Ctrl-Ins", E("[2^"), {{0, scan::CtrlIns}}},
      {"rxvt Ctrl-Del", E("[3^"), {{0, scan::CtrlDel}}},
      {"rxvt Ctrl-Up", E("Oa"), {{0, scan::CtrlUp}}},
      {"rxvt Ctrl-Down", E("Ob"), {{0, scan::CtrlDown}}},
      {"rxvt Ctrl-Right", E("Oc"), {{0, scan::CtrlRight}}},
      {"rxvt Ctrl-Left", E("Od"), {{0, scan::CtrlLeft}}},
      {"rxvt Shift-Up is Up", E("[a"), {{0, scan::Up}}},
      {"rxvt Alt-F1", E("\x1b[11~"), {{0, scan::AltF1}}},
      {"rxvt Alt-F12", E("\x1b[24~"), {{0, scan::AltF12}}},
      // Alt with letters and digits: Esc first.
      {"Alt-Q", E("q"), {{0, scan::Q}}},
      {"Alt-P", E("p"), {{0, scan::P}}},
      {"Alt-A", E("a"), {{0, scan::A}}},
      {"Alt-L", E("l"), {{0, scan::L}}},
      {"Alt-Z", E("z"), {{0, scan::Z}}},
      {"Alt-M", E("m"), {{0, scan::M}}},
      {"Alt-Shift-X", E("X"), {{0, scan::X}}},
      {"Alt-1", E("1"), {{0, scan::Alt1}}},
      {"Alt-9", E("9"), {{0, scan::Alt9}}},
      {"Alt-0", E("0"), {{0, scan::Alt0}}},
      // Alt with the grey keys, as the PC's BIOS gives them.
      {"Alt with an arrow", E("[1;3A") + "x", {{0, scan::AltUp}, {'x', scan::X}}},
      {"rxvt Alt-Up", E("\x1b[A") + "x", {{0, scan::AltUp}, {'x', scan::X}}},
      {"Ctrl+Alt with Del", E("[3;7~"), {{0, scan::AltDel}}},
      // Plain bytes.
      {"letter", "a", {{'a', scan::A}}},
      {"capital", "Z", {{'Z', scan::Z}}},
      {"digit", "7", {{'7', scan::Digit7}}},
      {"blank", " ", {{' ', scan::Space}}},
      {"Backspace as DEL", "\x7f", {{8, scan::Backspace}}},
      {"Backspace as BS", "\x08", {{8, scan::Backspace}}},
      {"Enter", "\r", {{13, scan::Enter}}},
      {"Tab", "\t", {{9, scan::Tab}}},
      {"NUL is Ctrl-2", std::string(1, '\0'), {{0, scan::Digit2}}},
      {"Ctrl-Z is a plain key", "\x1a", {{26, scan::Z}}},
      {"a word", "Find", {{'F', scan::F}, {'i', scan::I}, {'n', scan::N}, {'d', scan::D}}},
      {"lone Esc", E(""), {{27, scan::Esc}}},
      {"Esc Esc", E("\x1b"), {{27, scan::Esc}, {27, scan::Esc}}},
      {"keys in a row", E("[A") + E("[6~") + "x", {{0, scan::Up}, {0, scan::PgDn}, {'x', scan::X}}},
      // Alt with a control key or a non-ASCII character has no PC key; it must not read as Esc.
      {"Alt+Enter", E("\r"), {}},
      // ESC Tab is Shift+Tab on the Linux console (and Alt+Tab elsewhere, which no PC key is).
      {"Shift+Tab of the Linux console", E("\t"), {{0, scan::Tab}}},
      {"Ctrl+Alt+X", E("\x18"), {}},
      {"Alt with a non-ASCII character", E("\xc3\xa9") + "x", {{'x', scan::X}}},
      {"Esc then Ctrl-C", E("\x03"), {{27, scan::Esc}, {0, 0}}},
      {"Esc O alone is Alt-O", E("O"), {{0, scan::O}}},
      // Unknown and malformed: dropped whole, never as loose bytes.
      {"unknown tilde number", E("[99~") + "x", {{'x', scan::X}}},
      {"unknown final", E("[1;5E") + "x", {{'x', scan::X}}},
      {"device attributes report", E("[?1;2c") + "x", {{'x', scan::X}}},
      // Mouse reports, which a terminal left in a mouse mode sends: a click, a release or a move
      // is no key, the wheel is Up or Down as the alternate scroll mode sends it.
      {"X10 click and release", E("[M Pf") + E("[M#Pf") + "x", {{'x', scan::X}}},
      {"X10 click far right", E("[M \xe0\xb0") + "x", {{'x', scan::X}}},
      {"X10 wheel", E("[M`!!") + E("[Ma!!") + E("[Mp!!"), {{0, scan::Up}, {0, scan::Down}, {0, scan::Up}}},
      {"X10 report cut short", E("[M !"), {}},
      {"SGR click and release", E("[<0;10;5M") + E("[<0;10;5m") + "x", {{'x', scan::X}}},
      {"SGR move", E("[<35;200;60M") + "x", {{'x', scan::X}}},
      {"SGR wheel", E("[<64;10;5M") + E("[<65;10;5M") + E("[<68;1;1M"), {{0, scan::Up}, {0, scan::Down}, {0, scan::Up}}},
      {"urxvt click", E("[32;10;5M") + "x", {{'x', scan::X}}},
      {"urxvt wheel", E("[96;10;5M") + E("[97;1;1M"), {{0, scan::Up}, {0, scan::Down}}},
      {"unknown SS3", E("O~") + "x", {{'x', scan::X}}},
      {"Alt with punctuation", E(",") + "x", {{'x', scan::X}}},
      {"overlong", E("[") + std::string(40, '1') + "~x", {{'x', scan::X}}},
      {"CSI cut by Enter", E("[1;") + "\r", {{13, scan::Enter}}},
      {"CSI left unfinished", E("[1;5"), {}},
      {"two-byte UTF-8", "\xc3\xa9x", {{'x', scan::X}}},
      {"three-byte UTF-8", "\xe2\x82\xacx", {{'x', scan::X}}},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80x", {{'x', scan::X}}},
      {"stray continuation byte", "\x80x", {{'x', scan::X}}},
  };
  // The table is static, so the reference stays valid after the return and the rows are built
  // once, on the first call.
  return cases;
}

// Each row is decoded in one piece and then once for every place it can be cut in two. For Esc [ A
// the cuts give Esc with [A, and Esc [ with A; both must give the same single Up as the whole.
TEST(TerminalKeys, DecodesEverySequenceWholeAndSplitAcrossTwoReads) {
  for (const KeyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new decoder for each decoding, so that a partial sequence left by one input can't change
    // the result of the next.
    KeyDecoder whole;
    EXPECT_EQ(Decode(whole, {c.bytes}), c.expected);
    // The cut runs from 1 to size minus 1, so neither part is empty; a row of one byte has no cut
    // and is only decoded whole.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("cut after byte " + std::to_string(cut));
      KeyDecoder split;
      EXPECT_EQ(Decode(split, {c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected);
    }
  }
}

// Checks the timeout at its exact edge. With a timeout of 100 and the Esc fed at 100, the deadline
// is 200: Expire at 199 must leave the Esc waiting, and Expire at 200 must turn it into a key.
TEST(TerminalKeys, EscIsTheEscKeyOnlyOnceTheTimeoutPasses) {
  // The local default and the longer wait over ssh; a sequence in parts within it is still one.
  for (const uint64_t timeout : {kEscTimeoutMs, uint64_t{100}}) {
    SCOPED_TRACE(timeout);
    KeyDecoder d(timeout);
    const uint8_t esc = kEsc;
    d.Feed(&esc, 1, 100);
    EXPECT_EQ(d.Deadline(), 100 + timeout);
    d.Expire(100 + timeout - 1);
    EXPECT_FALSE(d.HasKey());
    d.Expire(100 + timeout);
    ASSERT_TRUE(d.HasKey());
    const Keystroke k = d.TakeKey();
    EXPECT_EQ(k.character, 27);
    EXPECT_EQ(k.scan, scan::Esc);
    // A deadline of 0 means that nothing is waiting for the timeout any more.
    EXPECT_EQ(d.Deadline(), 0u);

    // After the timeout the next bytes stand on their own.
    const uint8_t rest[] = {'[', 'A'};
    // The Esc has already been given out as a key, so these bytes must be read as two plain
    // characters and not as the rest of an arrow sequence.
    d.Feed(rest, 2, 200 + timeout);
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.TakeKey().character, '[');
    // This also empties the queue, which the next part relies on when it expects exactly one key.
    EXPECT_EQ(d.TakeKey().character, 'A');

    // Within it, the parts of a sequence make one key.
    d.Feed(&esc, 1, 1000);
    d.Expire(1000 + timeout - 1);
    // The rest arrives in the last millisecond before the deadline, just after an Expire that must
    // not have settled the Esc.
    d.Feed(rest, 2, 1000 + timeout - 1);
    // Far past the deadline: a sequence that is complete must not leave an Esc behind to come out
    // late.
    d.Expire(5000);
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.TakeKey().scan, scan::Up);
    EXPECT_FALSE(d.HasKey());
  }
}

// The j comes one millisecond before the deadline, the latest moment at which the Esc still counts
// as its Alt prefix.
TEST(TerminalKeys, EscAndALetterWithinTheTimeoutIsAlt) {
  KeyDecoder d;
  const uint8_t esc = kEsc, j = 'j';
  d.Feed(&esc, 1, 100);
  d.Feed(&j, 1, 100 + kEscTimeoutMs - 1);
  d.Expire(1000);
  ASSERT_TRUE(d.HasKey());
  const Keystroke k = d.TakeKey();
  // Character 0 marks a key without a character, so only the scan code tells Alt-J from a plain j.
  EXPECT_EQ(k.character, 0);
  EXPECT_EQ(k.scan, scan::J);
  EXPECT_FALSE(d.HasKey());
}

// Ctrl-C has two separate effects, a flag and a keystroke in the queue, and taking one leaves the
// other in place.
TEST(TerminalKeys, CtrlCIsTheBreakKeystrokeAndRaisesTheFlagOnce) {
  KeyDecoder d;
  const uint8_t bytes[] = {'a', 3};
  d.Feed(bytes, 2, 0);
  EXPECT_TRUE(d.TakeBreak());
  // TakeBreak clears the flag as it reads it, so one Ctrl-C is reported once.
  EXPECT_FALSE(d.TakeBreak());
  // The break keystroke keeps its place in the queue behind keys typed earlier.
  EXPECT_EQ(d.TakeKey().character, 'a');
  const Keystroke k = d.TakeKey();
  EXPECT_EQ(k.character, 0);
  // Both fields are zero for a break, which sets it apart from the NUL byte, whose keystroke has
  // character 0 but the scan code of the digit 2.
  EXPECT_EQ(k.scan, 0);

  d.InjectBreak();  // SIGINT
  // BreakPending only looks: the flag is still there for TakeBreak below, even after the keystroke
  // has been taken.
  EXPECT_TRUE(d.BreakPending());
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey().scan, 0);
  EXPECT_TRUE(d.TakeBreak());
}

TEST(TerminalKeys, ClearDropsQueuedKeysAndAPartialSequence) {
  KeyDecoder d;
  // Two finished keys, then a CSI that still lacks its last bytes, so both kinds of state are
  // present when Clear is called.
  const std::string bytes = "ab" + E("[1;");
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
  d.Clear();
  EXPECT_FALSE(d.HasKey());
  // Had the partial sequence survived, these bytes would complete it to Esc [1;5A, which is
  // Ctrl-Up.
  const uint8_t tail[] = {'5', 'A'};
  // Fed at time 1, with no Expire before it, so it is Clear and not the timeout that must have
  // dropped the partial sequence.
  d.Feed(tail, 2, 1);
  EXPECT_EQ(d.TakeKey().character, '5');
  EXPECT_EQ(d.TakeKey().character, 'A');
}

}  // namespace
}  // namespace textshow
