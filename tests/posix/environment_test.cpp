// What the environment chooses: the colour mode, whether the locale's character set is UTF-8, the
// terminal family's habits; and the ASCII stand-ins for a character set without the glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/posix/capabilities.h"
#include "platform/posix/colour.h"
#include "platform/posix/glyphs.h"

namespace textshow {
namespace {

// Pins down how terminal settings are derived from environment values and a terminfo entry, and
// which ASCII characters replace glyphs. The inputs are built by hand as plain strings and
// structs, with a null pointer for an unset variable, so the results do not depend on the terminal
// running the tests. Colour mode and locale are first tested through their own functions, then
// again through ChooseCapabilities, which joins them with the terminal family, the terminfo entry
// and the Esc delay. Most tests walk a table of cases with non-fatal checks, so one wrong row does
// not hide the next.
TEST(TerminalEnvironment, ColourModeFromTheEnvironment) {
  struct Case {
    const char* name;
    const char *textshowColors, *noColor, *colorTerm, *term;
    ColourMode expected;
  };
  // The rows fix the precedence: a recognised TEXTSHOW_COLORS, then a non-empty NO_COLOR, then
  // COLORTERM as truecolor or 24bit, then a 256-colour TERM, and otherwise 16 colours. An
  // unrecognised value is passed over rather than ending the search: "lots" with TERM
  // screen-256color still gives Palette256.
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, nullptr, ColourMode::Ansi16},
      {"plain xterm", nullptr, nullptr, nullptr, "xterm", ColourMode::Ansi16},
      {"256-colour TERM", nullptr, nullptr, nullptr, "xterm-256color", ColourMode::Palette256},
      {"tmux 256", nullptr, nullptr, nullptr, "tmux-256color", ColourMode::Palette256},
      {"COLORTERM truecolor", nullptr, nullptr, "truecolor", "xterm-256color", ColourMode::TrueColour},
      {"COLORTERM 24bit", nullptr, nullptr, "24bit", "xterm", ColourMode::TrueColour},
      {"COLORTERM other", nullptr, nullptr, "yes", "xterm", ColourMode::Ansi16},
      {"NO_COLOR wins over COLORTERM", nullptr, "1", "truecolor", "xterm-256color", ColourMode::Mono},
      {"empty NO_COLOR counts as unset", nullptr, "", nullptr, "xterm-256color", ColourMode::Palette256},
      {"TEXTSHOW_COLORS mono", "mono", nullptr, "truecolor", nullptr, ColourMode::Mono},
      {"TEXTSHOW_COLORS 16 over COLORTERM", "16", nullptr, "truecolor", "xterm-256color", ColourMode::Ansi16},
      {"TEXTSHOW_COLORS 256", "256", nullptr, nullptr, "vt100", ColourMode::Palette256},
      {"TEXTSHOW_COLORS truecolor over NO_COLOR", "truecolor", "1", nullptr, nullptr, ColourMode::TrueColour},
      {"unknown TEXTSHOW_COLORS falls back", "lots", nullptr, nullptr, "screen-256color", ColourMode::Palette256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColourMode(c.textshowColors, c.noColor, c.colorTerm, c.term), c.expected) << c.name;
  }
}

// The first non-empty variable of LC_ALL, LC_CTYPE and LANG decides alone, even when a later one
// names UTF-8: LC_ALL "C" over two UTF-8 values gives false. The codeset is what follows the dot,
// without any @ modifier; its case and its hyphen do not matter.
TEST(TerminalEnvironment, LocaleCharacterSetInTheCLibrarysOrder) {
  struct Case {
    const char *lcAll, *lcCtype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "C.utf-8", true},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", true},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "UTF-8", false},  // a name without a codeset
      {nullptr, "en_US.UTF-8", "C", true},
      {nullptr, "C", "en_US.UTF-8", false},
      {"C", "en_US.UTF-8", "en_US.UTF-8", false},
      {"", "en_US.UTF-8", "C", true},  // empty values are skipped
      {"", "", "en_US.UTF-8", true},
      {"fr_FR.UTF-8", "C", "C", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(TerminalEnvironment, TerminalFamiliesFromTheEnvironment) {
  using F = TerminalFamily;
  struct Case {
    const char* name;
    Environment env;
    bool cursorShapes;
    TerminalFamily family;
    int repeat;  // REP with an entry that names rep: 0 none, 1 for ASCII, 2 for every character
  };
  // Sets only the four variables that identify a family; the remaining fields keep their defaults,
  // so a row cannot be swayed by anything it does not list.
  const auto term = [](const char* value, const char* tmux = nullptr, const char* sty = nullptr,
                       const char* xtermVersion = nullptr) {
    Environment env;
    env.term = value;
    env.tmux = tmux;
    env.sty = sty;
    env.xtermVersion = xtermVersion;
    return env;
  };
  const char* tmux = "/tmp/tmux-0/default,1,0";
  // TMUX and STY show which multiplexer is running, but TERM has to agree. With both set, or TMUX
  // set under an xterm name, the evidence conflicts and the family is Unknown. The latter row also
  // carries an XTERM_VERSION, which programs inside tmux can inherit from the outer terminal, so
  // it must not earn REP there.
  const Case cases[] = {
      {"nothing set", term(nullptr), true, F::Unknown, 0},
      {"an xterm-like terminal has no REP for sure", term("xterm-256color"), true, F::Xterm, 0},
      {"the real xterm", term("xterm-256color", nullptr, nullptr, "XTerm(379)"), true, F::Xterm, 2},
      {"the Linux console prints cursor shapes", term("linux"), false, F::LinuxConsole, 0},
      {"tmux by its names", term("tmux-256color"), true, F::Tmux, 1},
      {"tmux under screen's names", term("screen", tmux), true, F::Tmux, 1},
      {"an empty TMUX is unset", term("screen", ""), true, F::Unknown, 0},
      {"GNU screen", term("screen-256color", nullptr, "1234.pts-0.host"), true, F::Screen, 0},
      {"screen in tmux or tmux in screen: not sure which", term("screen", tmux, "1234.pts-0.host"), true, F::Unknown, 0},
      {"screen's names alone", term("screen-256color"), true, F::Unknown, 0},
      {"an outer terminal's name inside tmux", term("xterm-256color", tmux, nullptr, "XTerm(379)"), true, F::Unknown, 0},
      {"vt100", term("vt100"), true, F::Unknown, 0},
      {"kitty", term("xterm-kitty"), true, F::Xterm, 0},
      {"foot", term("foot"), true, F::Xterm, 0},
  };
  // With rep granted by the entry in every row, differences in the REP results come from the
  // family and XTERM_VERSION alone. The check after the loop turns this round: the real xterm
  // without rep in its entry gets none.
  TerminfoEntry withRep;
  withRep.found = withRep.repeatChar = true;
  for (const Case& c : cases) {
    const TerminalCapabilities caps = ChooseCapabilities(c.env, withRep);
    EXPECT_EQ(caps.cursorShapes, c.cursorShapes) << c.name;
    EXPECT_EQ(caps.family, c.family) << c.name;
    EXPECT_EQ(caps.repeatChar, c.repeat > 0) << c.name;
    EXPECT_EQ(caps.repeatAnyChar, c.repeat == 2) << c.name;
  }
  // The real xterm, but an entry without rep: none.
  EXPECT_FALSE(ChooseCapabilities(term("xterm", nullptr, nullptr, "XTerm(379)"), TerminfoEntry{}).repeatChar);
}

// Which operations fill with the current background, as the judges in tests/terminals measure
// them: tmux brings the rows of a scroll down and a reverse index in in the default colours,
// GNU screen fills in them everywhere, and nothing is counted on where the terminal is unknown
// unless its entry names bce, which is trusted for the erases.
TEST(TerminalEnvironment, EachFamilyFillsAsItsTerminalsDo) {
  using F = TerminalFamily;
  constexpr Fill C = Fill::Current, D = Fill::Default, U = Fill::Unknown;
  // The fills are matched to FillModel::op by position, so the columns must keep the order of its
  // indices. A new operation needs a column in every row, because a short initialiser list
  // compiles and fills the rest with the enum's zero value.
  struct Case {
    TerminalFamily family;
    bool bce;
    // EL ED ECH SU SD LF RI IL DL
    Fill fills[kFillOps];
  };
  // Xterm is tried with bce false and still fills with the current colour throughout, so there the
  // family outweighs the flag. For Screen and Unknown, bce changes just the first three columns,
  // the erases.
  const Case cases[] = {
      {F::Xterm, false, {C, C, C, C, C, C, C, C, C}},
      {F::LinuxConsole, true, {C, C, C, C, C, C, C, C, C}},
      {F::Tmux, false, {C, C, C, C, D, C, D, C, C}},
      {F::Screen, false, {D, D, D, D, D, D, D, D, D}},
      {F::Screen, true, {C, C, C, D, D, D, D, D, D}},
      {F::Unknown, false, {U, U, U, U, U, U, U, U, U}},
      {F::Unknown, true, {C, C, C, U, U, U, U, U, U}},
  };
  for (const Case& c : cases) {
    const FillModel m = FillsOf(c.family, c.bce);
    for (int op = 0; op < kFillOps; ++op) {
      EXPECT_EQ(m.op[op], c.fills[op]) << "family " << int(c.family) << " bce " << c.bce << " operation " << op;
    }
  }
}

// The terminal's entry decides the alternate screen, the keypad strings and the commands the
// frames may use; without one an xterm-like terminal is assumed, or the Linux console.
TEST(TerminalEnvironment, TheTerminfoEntryAndItsAbsence) {
  TerminfoEntry xterm;
  xterm.found = true;
  xterm.alternateScreen = xterm.eraseChars = xterm.scrollCommands = xterm.backColourErase = true;
  xterm.colours = 256;
  // Seven bytes are copied, ESC [ ? 1 h ESC =, without the terminating zero, so the length has to
  // be set to match.
  std::memcpy(xterm.keypadOn.bytes, "\x1b[?1h\x1b=", 7);
  xterm.keypadOn.length = 7;
  std::memcpy(xterm.keypadOff.bytes, "\x1b[?1l\x1b>", 7);
  xterm.keypadOff.length = 7;
  // Being found is what sets this entry apart from the next one: its lack of a capability is taken
  // at its word, while a missing entry makes the chooser fall back on assumptions.
  TerminfoEntry vt100;  // no alternate screen, no colours, no ECH
  vt100.found = true;
  TerminfoEntry none;
  struct Case {
    const char* name;
    const char* term;
    // A reference, not a copy: the entries above must outlive the table and stay unchanged until
    // the loop is done.
    const TerminfoEntry& entry;
    const char* colours;  // TEXTSHOW_COLORS
    bool alternate, ech, scroll;
    ColourMode mode;
    const char* keypadOn;
  };
  // The xterm entry claims 256 colours, yet TERM "xyz" gets Ansi16: the 256-colour mode comes from
  // the name, not from the entry's count. An entry without colours does lower the mode to Mono,
  // unless TEXTSHOW_COLORS says otherwise. Keypad strings are never assumed, so both rows without
  // an entry expect none.
  const Case cases[] = {
      {"an entry with all of it", "xterm-256color", xterm, nullptr, true, true, true, ColourMode::Palette256, "\x1b[?1h\x1b="},
      {"an entry's bce", "xyz", xterm, nullptr, true, true, true, ColourMode::Ansi16, "\x1b[?1h\x1b="},
      {"an entry without", "vt100", vt100, nullptr, false, false, false, ColourMode::Mono, ""},
      {"no colours, but the user asks for them", "vt100", vt100, "16", false, false, false, ColourMode::Ansi16, ""},
      {"no entry: like xterm", "foot-extra", none, nullptr, true, true, true, ColourMode::Ansi16, ""},
      {"no entry: the Linux console", "linux-16color", none, nullptr, false, true, false, ColourMode::Ansi16, ""},
  };
  for (const Case& c : cases) {
    Environment env;
    env.term = c.term;
    env.textshowColors = c.colours;
    const TerminalCapabilities caps = ChooseCapabilities(env, c.entry);
    EXPECT_EQ(caps.alternateScreen, c.alternate) << c.name;
    EXPECT_EQ(caps.eraseChars, c.ech) << c.name;
    EXPECT_EQ(caps.scrollCommands, c.scroll) << c.name;
    EXPECT_EQ(caps.colourMode, c.mode) << c.name;
    EXPECT_EQ(std::string(caps.keypadOn.view()), c.keypadOn) << c.name;
    // The two keypad strings come as a pair, so a row with an on string expects the 7-byte off
    // string too, and one without expects length 0.
    EXPECT_EQ(caps.keypadOff.length, c.keypadOn[0] ? 7 : 0) << c.name;
  }
}

TEST(TerminalEnvironment, EscDelayLongerOverSshAndAsTheUserSets) {
  struct Case {
    const char *escDelay, *sshTty, *sshConnection;
    uint16_t ms;
  };
  // Without a usable setting the delay is 25 ms, or 100 when either SSH variable is non-empty. A
  // valid number overrides both, 0 included, and is capped at 1000. Negative numbers and trailing
  // text are ignored as a whole: "40ms" gives 25, not 40.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 25},
      {nullptr, "/dev/pts/3", nullptr, 100},
      {nullptr, nullptr, "10.0.0.1 5000 10.0.0.2 22", 100},
      {nullptr, "", "", 25},  // empty is unset
      {"0", nullptr, nullptr, 0},
      {"250", "/dev/pts/3", nullptr, 250},
      {"5000", nullptr, nullptr, 1000},
      {"-5", "/dev/pts/3", nullptr, 100},
      {"40ms", nullptr, nullptr, 25},
  };
  for (const Case& c : cases) {
    Environment env;
    env.escDelay = c.escDelay;
    env.sshTty = c.sshTty;
    env.sshConnection = c.sshConnection;
    EXPECT_EQ(ChooseCapabilities(env, TerminfoEntry{}).escDelayMs, c.ms)
        << (c.escDelay ? c.escDelay : "-") << " " << (c.sshTty ? c.sshTty : "-") << " " << (c.sshConnection ? "ssh" : "-");
  }
}

TEST(TerminalEnvironment, ColourModeAndCharacterSetComeFromTheirVariables) {
  Environment env;
  env.term = "xterm-256color";
  env.lang = "en_US.UTF-8";
  EXPECT_EQ(ChooseCapabilities(env, TerminfoEntry{}).colourMode, ColourMode::Palette256);
  EXPECT_TRUE(ChooseCapabilities(env, TerminfoEntry{}).utf8);
  // These are added to the same environment, so they must outrank the TERM and LANG values that
  // have just given 256 colours and UTF-8.
  env.noColor = "1";
  env.lcAll = "C";
  EXPECT_EQ(ChooseCapabilities(env, TerminfoEntry{}).colourMode, ColourMode::Mono);
  EXPECT_FALSE(ChooseCapabilities(env, TerminfoEntry{}).utf8);
}

TEST(TerminalGlyphs, EveryAsciiStandInIsOnePrintableColumn) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) {
    const char ch = AsciiGlyph(static_cast<uint8_t>(b));
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ch, b) << "printable ASCII stands for itself";
    }
  }
}

TEST(TerminalGlyphs, StandInsKeepTheKindOfGlyph) {
  // Lines, corners, blocks and shades stay lines, corners and blocks.
  for (int b = 0xB0; b <= 0xDF; ++b) {
    // Membership in the set is all that is asked; which of the five characters a given byte gets
    // is left open.
    EXPECT_NE(std::string_view("|-=+#").find(AsciiGlyph(static_cast<uint8_t>(b))), std::string_view::npos) << b;
  }
  // Accented letters lose only their accents.
  for (int b = 0x80; b <= 0xA5; ++b) {
    if (b >= 0x9B && b <= 0x9F) continue;  // currency signs and the florin
    const char ch = AsciiGlyph(static_cast<uint8_t>(b));
    EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) << b;
  }
}

}  // namespace
}  // namespace textshow
