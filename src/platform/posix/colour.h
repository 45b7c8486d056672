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

// The attributes that the renditions without colour are chosen against: the document's text and
// its title and status rows.
struct TextColours {
  uint8_t text = 0x07;
  uint8_t status = 0x70;

  bool operator==(const TextColours&) const = default;
};

// The pen of an attribute. In colour the colours themselves; without colour a rendition that
// tells apart what the colours would: the text plain, the status rows in reverse video, and
// everything else bold, in reverse video too where it is dark on light against light-on-dark
// text (or the other way round) or shares the status rows' background. hidden: the cell shows as
// a blank (foreground and background the same colour, without colour).
Pen PenFor(uint8_t attribute, bool blinkEnabled, ColourMode mode, const TextColours& colours, bool* hidden);

// Writes the SGR sequence that turns pen `from` into pen `to` at `out` (nothing when they are
// equal) and returns the number of bytes written; at most kMaxSgrBytes.
inline constexpr int kMaxSgrBytes = 64;
int WriteSgrDelta(const Pen& from, const Pen& to, ColourMode mode, char* out);
// The same from a pen the terminal may hold anything in: a reset first.
int WriteSgrFromUnknown(const Pen& to, ColourMode mode, char* out);

}  // namespace textshow
