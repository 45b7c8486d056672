// PC attributes as terminal renditions: the colour mode, the pen an attribute gives in it, and the
// shortest SGR sequence from one pen to another.
#pragma once

#include <cstdint>

namespace textshow {

enum class ColourMode : uint8_t { Mono, Ansi16, Palette256, TrueColour };

// TEXTSHOW_COLORS (mono|16|256|truecolor) decides; without it NO_COLOR gives mono, COLORTERM
// truecolor or 24bit gives truecolour, a TERM naming a 256-colour terminal gives 256, else 16.
// Null stands for an unset variable.
ColourMode ChooseColourMode(const char* textshowColors, const char* noColor, const char* colorTerm,
                            const char* term);

inline constexpr uint8_t kDefaultColour = 0xFF;  // the terminal's own colour

// A terminal rendition. Colours are PC colour numbers 0-15, or kDefaultColour.
struct Pen {
  uint8_t fg = kDefaultColour;
  uint8_t bg = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;

  bool operator==(const Pen&) const = default;
};

// The pen of an attribute. hidden: the cell shows as a blank (monochrome 00h, 08h, 80h, 88h).
Pen PenFor(uint8_t attribute, bool blinkEnabled, ColourMode mode, bool* hidden);

// Writes the SGR sequence that turns pen `from` into pen `to` at `out` (nothing when they are
// equal) and returns the number of bytes written; at most kMaxSgrBytes.
inline constexpr int kMaxSgrBytes = 64;
int WriteSgrDelta(const Pen& from, const Pen& to, ColourMode mode, char* out);

}  // namespace textshow
