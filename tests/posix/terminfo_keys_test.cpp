// Every key of every terminal: the key strings that the terminfo entries on this machine name
// for the terminals readers use, each fed to the key decoder, must come out as the BIOS
// keystroke of that key, in normal and in application cursor and keypad mode, with xterm's
// modifier forms as well. The program keeps its own table; terminfo is only the judge here.
#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/keys.h"
#include "machine/scan_codes.h"

namespace textshow::test {
namespace {

// What a key string decodes to: one keystroke, or nothing when it decodes to none or many.
std::optional<Keystroke> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
  decoder.Expire(1000);
  if (!decoder.HasKey()) return std::nullopt;
  const Keystroke k = decoder.TakeKey();
  if (decoder.HasKey()) return std::nullopt;
  return k;
}

std::string Describe(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += c == 27 ? std::string("\\E") : c < 32 ? "^" + std::string(1, char(c + 64)) : std::string(1, char(c));
  return out;
}

struct KeyCap {
  const char* cap;
  Keystroke key;
};

// The caps every entry may name, and the keystroke each must give.
const std::vector<KeyCap>& Caps() {
  static const std::vector<KeyCap> caps = [] {
    std::vector<KeyCap> c = {
        {"kcuu1", {0, scan::Up}},     {"kcud1", {0, scan::Down}}, {"kcuf1", {0, scan::Right}},
        {"kcub1", {0, scan::Left}},   {"khome", {0, scan::Home}}, {"kend", {0, scan::End}},
        {"kpp", {0, scan::PgUp}},     {"knp", {0, scan::PgDn}},   {"kich1", {0, scan::Ins}},
        {"kdch1", {0, scan::Del}},    {"kcbt", {0, scan::Tab}},   {"kbs", {8, scan::Backspace}},
        {"kent", {13, scan::Enter}},  {"kf11", {0, scan::F11}},   {"kf12", {0, scan::F12}},
    };
    static const char* const kF[] = {"kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10"};
    for (int i = 0; i < 10; ++i) c.push_back({kF[i], {0, static_cast<uint8_t>(scan::F1 + i)}});
    return c;
  }();
  return caps;
}

// A cursor key's string in the other cursor mode: CSI x for SS3 x and the other way round.
std::optional<std::string> OtherCursorMode(const std::string& s) {
  if (s.size() == 3 && s[0] == 27 && (s[1] == 'O' || s[1] == '[') && std::string("ABCDHF").find(s[2]) != std::string::npos)
    return std::string{'\x1b', s[1] == 'O' ? '[' : 'O', s[2]};
  return std::nullopt;
}

class TerminfoKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeys, EveryNamedKeyDecodes) {
  int error = 0;
  TERMINAL* saved = cur_term;
  ASSERT_EQ(setupterm(const_cast<char*>(GetParam()), STDERR_FILENO, &error), OK)
      << "no terminfo entry for " << GetParam();
  int checked = 0;
  for (const KeyCap& k : Caps()) {
    char* value = tigetstr(const_cast<char*>(k.cap));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    std::vector<std::string> forms = {value};
    if (auto other = OtherCursorMode(value)) forms.push_back(*other);
    for (const std::string& s : forms) {
      const std::optional<Keystroke> got = Decode(s);
      ++checked;
      EXPECT_TRUE(got && got->character == k.key.character && got->scan == k.key.scan)
          << GetParam() << " " << k.cap << "=" << Describe(s) << " gives "
          << (got ? std::to_string(got->character) + "/" + std::to_string(got->scan) : "nothing") << ", expected "
          << int(k.key.character) << "/" << int(k.key.scan);
    }
  }
  // Where F13 to F20 are VT220's (CSI 25 ~ to CSI 34 ~), they are what Shift+F3 to Shift+F10
  // send; xterm's forms of the shifted keys are checked with the modifiers below.
  char* f13 = tigetstr(const_cast<char*>("kf13"));
  if (f13 != nullptr && f13 != reinterpret_cast<char*>(-1) && std::string(f13) == "\x1b[25~") {
    static const char* const kShifted[] = {"kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20"};
    for (int i = 0; i < 8; ++i) {
      char* value = tigetstr(const_cast<char*>(kShifted[i]));
      if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
      const std::optional<Keystroke> got = Decode(value);
      ++checked;
      EXPECT_TRUE(got && got->character == 0 && got->scan == scan::ShiftF3 + i)
          << GetParam() << " " << kShifted[i] << "=" << Describe(value) << " gives " << (got ? int(got->scan) : -1);
    }
  }
  EXPECT_GE(checked, 20) << GetParam();
  del_curterm(cur_term);
  set_curterm(saved);
}

INSTANTIATE_TEST_SUITE_P(Entries, TerminfoKeys,
                         ::testing::Values("xterm-256color", "xterm", "vt220", "rxvt-unicode", "linux", "screen",
                                           "screen-256color", "tmux-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// xterm's modifier forms: CSI 1;m X for the cursor keys, Home, End and F1-F4, CSI n;m ~ for the
// others, m being 1 + (Shift 1, Alt 2, Ctrl 4).
TEST(XtermModifiers, ShiftCtrlAndAltOnEveryKey) {
  struct Key {
    const char* name;
    std::string plain;  // the form with "%d" where the modifier goes
    uint8_t scan, shift, ctrl, alt;
  };
  const Key keys[] = {
      {"Up", "\x1b[1;%dA", scan::Up, scan::Up, scan::CtrlUp, scan::AltUp},
      {"Down", "\x1b[1;%dB", scan::Down, scan::Down, scan::CtrlDown, scan::AltDown},
      {"Right", "\x1b[1;%dC", scan::Right, scan::Right, scan::CtrlRight, scan::AltRight},
      {"Left", "\x1b[1;%dD", scan::Left, scan::Left, scan::CtrlLeft, scan::AltLeft},
      {"Home", "\x1b[1;%dH", scan::Home, scan::Home, scan::CtrlHome, scan::AltHome},
      {"End", "\x1b[1;%dF", scan::End, scan::End, scan::CtrlEnd, scan::AltEnd},
      {"PgUp", "\x1b[5;%d~", scan::PgUp, scan::PgUp, scan::CtrlPgUp, scan::AltPgUp},
      {"PgDn", "\x1b[6;%d~", scan::PgDn, scan::PgDn, scan::CtrlPgDn, scan::AltPgDn},
      {"Ins", "\x1b[2;%d~", scan::Ins, scan::Ins, scan::CtrlIns, scan::AltIns},
      {"Del", "\x1b[3;%d~", scan::Del, scan::Del, scan::CtrlDel, scan::AltDel},
      {"F1", "\x1b[1;%dP", scan::F1, scan::ShiftF1, scan::CtrlF1, scan::AltF1},
      {"F4", "\x1b[1;%dS", scan::F4, scan::ShiftF4, scan::CtrlF4, scan::AltF4},
      {"F5", "\x1b[15;%d~", scan::F5, scan::ShiftF5, scan::CtrlF5, scan::AltF5},
      {"F10", "\x1b[21;%d~", scan::F10, scan::ShiftF10, scan::CtrlF10, scan::AltF10},
      {"F11", "\x1b[23;%d~", scan::F11, scan::ShiftF11, scan::CtrlF11, scan::AltF11},
      {"F12", "\x1b[24;%d~", scan::F12, scan::ShiftF12, scan::CtrlF12, scan::AltF12},
  };
  for (const Key& k : keys) {
    const struct {
      int modifier;
      uint8_t scan;
    } forms[] = {{1, k.scan}, {2, k.shift}, {5, k.ctrl}, {3, k.alt}, {9, k.alt}};  // 9: Meta, read as Alt
    for (const auto& f : forms) {
      char bytes[32];
      std::snprintf(bytes, sizeof bytes, k.plain.c_str(), f.modifier);
      const std::optional<Keystroke> got = Decode(bytes);
      EXPECT_TRUE(got && got->character == 0 && got->scan == f.scan)
          << k.name << " with modifier " << f.modifier << " gives " << (got ? int(got->scan) : -1) << ", expected "
          << int(f.scan);
    }
  }
}

}  // namespace
}  // namespace textshow::test
