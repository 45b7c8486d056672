// What the terminal can do, chosen once at start from the environment: the colour mode, the
// character set, and the habits of the terminal families that the frames must respect.
#pragma once

#include "platform/colour.h"

namespace textshow {

// The variables the terminal machine reads. Null stands for an unset variable.
struct Environment {
  const char* textshowColors = nullptr;  // TEXTSHOW_COLORS
  const char* noColor = nullptr;         // NO_COLOR
  const char* colorTerm = nullptr;       // COLORTERM
  const char* term = nullptr;            // TERM
  const char* tmux = nullptr;            // TMUX
  const char* lcAll = nullptr;           // LC_ALL
  const char* lcCtype = nullptr;         // LC_CTYPE
  const char* lang = nullptr;            // LANG
  const char* printer = nullptr;         // TEXTSHOW_PRINTER
};

Environment ReadEnvironment();

struct TerminalCapabilities {
  ColourMode colourMode = ColourMode::Ansi16;
  bool utf8 = false;          // the locale's character set is UTF-8
  bool cursorShapes = true;   // DECSCUSR is understood (the Linux console prints it)
  bool eraseInPen = false;    // an erase fills with the current background colour
};

TerminalCapabilities ChooseCapabilities(const Environment& env);

}  // namespace textshow
