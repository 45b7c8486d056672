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
  const char* save = nullptr;            // TEXTSHOW_SAVE
  const char* escDelay = nullptr;        // TEXTSHOW_ESCDELAY
  const char* sshTty = nullptr;          // SSH_TTY
  const char* sshConnection = nullptr;   // SSH_CONNECTION
  const char* sty = nullptr;             // STY: inside GNU screen
  const char* xtermVersion = nullptr;    // XTERM_VERSION: the real xterm
  TerminfoPlaces terminfo;               // TERMINFO, HOME, TERMINFO_DIRS
};

Environment ReadEnvironment();

// The terminals whose habits are known. A multiplexer's habits are its own, whatever it runs in.
enum class TerminalFamily : uint8_t {
  Unknown,
  Xterm,         // xterm and those that share its fills: VTE, konsole, alacritty, kitty, foot, rxvt
  Tmux,
  Screen,        // GNU screen
  LinuxConsole,
};

// What an operation leaves in the cells it clears or brings in.
enum class Fill : uint8_t {
  Unknown,  // count on nothing: only a pen in the default background is sure to leave it
  Default,  // the terminal's default background, whatever the pen
  Current,  // the current pen's background
};

// The operations that clear cells or bring rows in.
enum FillOp : uint8_t {
  kEraseLine,     // EL, CSI K
  kEraseDisplay,  // ED, CSI 2 J
  kEraseChars,    // ECH, CSI n X
  kScrollUp,      // SU, CSI n S
  kScrollDown,    // SD, CSI n T
  kLineFeed,      // LF on the region's bottom margin
  kReverseIndex,  // RI, ESC M on the region's top margin
  kInsertLines,   // IL, CSI n L
  kDeleteLines,   // DL, CSI n M
  kFillOps
};

struct FillModel {
  Fill op[kFillOps] = {};

  // Every operation the same.
  static constexpr FillModel All(Fill fill) {
    FillModel m;
    for (Fill& f : m.op) f = fill;
    return m;
  }
};

// The fills of a family; `bce` is the terminfo entry's claim that erases fill in the current
// background, trusted for the erases only where the family is not known.
FillModel FillsOf(TerminalFamily family, bool bce);

struct TerminalCapabilities {
  ColourMode colourMode = ColourMode::Ansi16;
  bool utf8 = false;                // the locale's character set is UTF-8
  bool cursorShapes = true;         // DECSCUSR is understood (the Linux console prints it)
  TerminalFamily family = TerminalFamily::Unknown;
  FillModel fills;                  // counts on nothing unless the family is known
  bool repeatChar = false;          // REP, CSI n b, carried out for ASCII characters
  bool repeatAnyChar = false;       // and for all others too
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
