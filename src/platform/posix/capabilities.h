// What the terminal can do, chosen once at start from the environment and the terminal's
// terminfo entry: the colour mode, the character set, the alternate screen and the keypad mode,
// the habits of the terminal families that the frames must respect, and how long a lone Esc
// waits for the rest of a sequence.
#pragma once

#include <cstdint>

#include "platform/posix/colour.h"
#include "platform/posix/keys.h"
#include "platform/posix/terminfo.h"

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
  const char* escDelay = nullptr;        // TEXTSHOW_ESCDELAY
  const char* sshTty = nullptr;          // SSH_TTY
  const char* sshConnection = nullptr;   // SSH_CONNECTION
  TerminfoPlaces terminfo;               // TERMINFO, HOME, TERMINFO_DIRS
};

Environment ReadEnvironment();

struct TerminalCapabilities {
  ColourMode colourMode = ColourMode::Ansi16;
  bool utf8 = false;                // the locale's character set is UTF-8
  bool cursorShapes = true;         // DECSCUSR is understood (the Linux console prints it)
  bool eraseInPen = false;          // an erase or a scroll fills with the current background
  bool eraseChars = true;           // ECH, CSI n X
  bool scrollCommands = true;       // SU and SD, CSI n S and CSI n T
  bool synchronizedOutput = true;   // DEC mode 2026 holds a frame back until it is whole
  bool alternateScreen = true;      // smcup
  TermString keypadOn, keypadOff;   // smkx and rmkx, where the entry names them
  uint16_t escDelayMs = kEscTimeoutMs;  // a lone Esc is the Esc key after this long
};

inline constexpr uint16_t kRemoteEscDelayMs = 100;  // over ssh a sequence may arrive in parts
inline constexpr uint16_t kMaxEscDelayMs = 1000;

// `entry` is the terminal's terminfo entry (FindTerminfo); one not found stands for an
// xterm-like terminal, or for the Linux console when TERM names it.
TerminalCapabilities ChooseCapabilities(const Environment& env, const TerminfoEntry& entry);

}  // namespace textshow
