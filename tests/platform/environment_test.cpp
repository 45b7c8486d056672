// What the environment chooses: the colour mode and whether the locale's character set is UTF-8;
// and the glyphs each character set gets.
#include <gtest/gtest.h>

#include <string>

#include "platform/colour.h"
#include "platform/glyphs.h"

namespace textshow {
namespace {

// The rows fix an order of precedence: a known TEXTSHOW_COLORS value, then a non-empty NO_COLOR,
// then COLORTERM, then TERM, with Ansi16 when none of them decides. An unknown value passes the
// choice on instead of failing: "lots" with TERM "screen-256color" gives Palette256.
TEST(TerminalEnvironment, ColourModeFromTheEnvironment) {
  struct Case {
    const char* name;
    // These stand in the argument order of ChooseColourMode; nullptr means that the variable is
    // unset, which is a different input from an empty string.
    const char *textshowColors, *noColor, *colorTerm, *term;
    ColourMode expected;
  };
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

// The first value that is neither null nor empty decides alone, even when its answer is no: LC_ALL
// "C" gives false although both others name UTF-8. The codeset has to follow a dot, its case and
// hyphen may vary, and a modifier such as @latin may come after it.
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
    // A null prints as "-" and an empty value as nothing, so the two can be told apart in a
    // failure.
    EXPECT_EQ(LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(TerminalGlyphs, ControlBytesShowAsTheirGraphicGlyphs) {
  const std::string controls = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string joined;
  // Joining in byte order makes a glyph's place in the string its byte value: 0x1B is the 27th,
  // the left arrow.
  for (int b = 1; b < 0x20; ++b) joined += Utf8Glyph(static_cast<uint8_t>(b));
  EXPECT_EQ(joined, controls);
  EXPECT_EQ(Utf8Glyph(0x7F), "⌂");
  EXPECT_EQ(Utf8Glyph(0x00), " ");
}

TEST(TerminalGlyphs, SpotChecksAcrossTheUpperHalf) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0x80, "Ç"}, {0x9E, "₧"}, {0xA8, "¿"}, {0xB0, "░"}, {0xB3, "│"}, {0xC4, "─"}, {0xC5, "┼"},
      {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE6, "µ"},
      {0xF0, "≡"}, {0xFB, "√"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  // The conversion to int makes a failure print the byte's number instead of a raw character.
  for (const auto& [byte, glyph] : cases) EXPECT_EQ(Utf8Glyph(byte), glyph) << int{byte};
}

TEST(TerminalGlyphs, AsciiStandInsArePrintableAndKeepTheShapes) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
  for (int b = 0; b < 256; ++b) {
    const char ch = AsciiGlyph(static_cast<uint8_t>(b));
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ch, b);
    }
  }
  const std::pair<uint8_t, char> shapes[] = {
      {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '='}, {0xDA, '+'}, {0xC5, '+'}, {0xBC, '+'},
      {0xB0, '#'}, {0xDB, '#'}, {0xDF, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {0x1A, '>'}, {0x1B, '<'},
      {0x18, '^'}, {0x19, 'v'}, {0x10, '>'}, {0x11, '<'}, {0xFF, ' '},
  };
  for (const auto& [byte, ch] : shapes) EXPECT_EQ(AsciiGlyph(byte), ch) << int{byte};
}

}  // namespace
}  // namespace textshow
