#include "platform/posix/capabilities.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/glyphs.h"

namespace textshow {
namespace {

bool StartsWith(const char* value, const char* prefix) { return std::strncmp(value, prefix, std::strlen(prefix)) == 0; }
bool NonEmpty(const char* s) { return s != nullptr && *s != '\0'; }

// The family from the variables the terminal and the multiplexers set. tmux and GNU screen share
// their TERM names and pass their variables on to what runs inside them, so that one inside the
// other tells nothing sure of the innermost.
TerminalFamily FamilyOf(const Environment& env) {
  if (env.term == nullptr) return TerminalFamily::Unknown;
  const bool tmux = NonEmpty(env.tmux), screen = NonEmpty(env.sty);
  if (StartsWith(env.term, "tmux")) return TerminalFamily::Tmux;
  if (StartsWith(env.term, "screen")) {
    if (tmux == screen) return TerminalFamily::Unknown;
    return tmux ? TerminalFamily::Tmux : TerminalFamily::Screen;
  }
  if (tmux || screen) return TerminalFamily::Unknown;  // a TERM of the outer terminal
  if (StartsWith(env.term, "linux")) return TerminalFamily::LinuxConsole;
  for (const char* prefix : {"xterm", "rxvt", "vte", "gnome", "konsole", "alacritty", "kitty", "foot"}) {
    if (StartsWith(env.term, prefix)) return TerminalFamily::Xterm;
  }
  return TerminalFamily::Unknown;
}

// TEXTSHOW_ESCDELAY in milliseconds (at most kMaxEscDelayMs); else longer over ssh.
uint16_t EscDelay(const Environment& env) {
  if (NonEmpty(env.escDelay)) {
    char* end = nullptr;
    const long ms = std::strtol(env.escDelay, &end, 10);
    if (*end == '\0' && ms >= 0) return static_cast<uint16_t>(ms > kMaxEscDelayMs ? kMaxEscDelayMs : ms);
  }
  return NonEmpty(env.sshTty) || NonEmpty(env.sshConnection) ? kRemoteEscDelayMs : static_cast<uint16_t>(kEscTimeoutMs);
}

}  // namespace

FillModel FillsOf(TerminalFamily family, bool bce) {
  switch (family) {
    case TerminalFamily::Xterm:
    case TerminalFamily::LinuxConsole:
      return FillModel::All(Fill::Current);
    case TerminalFamily::Tmux: {
      // tmux brings the rows of a scroll down or a reverse index in blank in the default colours.
      FillModel m = FillModel::All(Fill::Current);
      m.op[kScrollDown] = m.op[kReverseIndex] = Fill::Default;
      return m;
    }
    case TerminalFamily::Screen:
    case TerminalFamily::Unknown:
      break;
  }
  // GNU screen fills in the default colours unless configured otherwise, and then its entry
  // names bce.
  FillModel m = FillModel::All(family == TerminalFamily::Screen ? Fill::Default : Fill::Unknown);
  if (bce) m.op[kEraseLine] = m.op[kEraseDisplay] = m.op[kEraseChars] = Fill::Current;
  return m;
}

Environment ReadEnvironment() {
  Environment env;
  env.textshowColors = std::getenv("TEXTSHOW_COLORS");
  env.noColor = std::getenv("NO_COLOR");
  env.colorTerm = std::getenv("COLORTERM");
  env.term = std::getenv("TERM");
  env.tmux = std::getenv("TMUX");
  env.lcAll = std::getenv("LC_ALL");
  env.lcCtype = std::getenv("LC_CTYPE");
  env.lang = std::getenv("LANG");
  env.printer = std::getenv("TEXTSHOW_PRINTER");
  env.save = std::getenv("TEXTSHOW_SAVE");
  env.escDelay = std::getenv("TEXTSHOW_ESCDELAY");
  env.sshTty = std::getenv("SSH_TTY");
  env.sshConnection = std::getenv("SSH_CONNECTION");
  env.sty = std::getenv("STY");
  env.xtermVersion = std::getenv("XTERM_VERSION");
  env.terminfo.terminfo = std::getenv("TERMINFO");
  env.terminfo.home = std::getenv("HOME");
  env.terminfo.terminfoDirs = std::getenv("TERMINFO_DIRS");
  return env;
}

TerminalCapabilities ChooseCapabilities(const Environment& env, const TerminfoEntry& entry) {
  TerminalCapabilities caps;
  const bool linuxConsole = env.term != nullptr && StartsWith(env.term, "linux");
  caps.family = FamilyOf(env);
  caps.colourMode = ChooseColourMode(env.textshowColors, env.noColor, env.colorTerm, env.term);
  // An entry that names no colours is a terminal without them, unless the user said otherwise.
  if (entry.found && entry.colours < 8 && !NonEmpty(env.textshowColors) && !NonEmpty(env.colorTerm)) {
    caps.colourMode = ColourMode::Mono;
  }
  caps.utf8 = LocaleIsUtf8(env.lcAll, env.lcCtype, env.lang);
  caps.cursorShapes = !linuxConsole;
  caps.fills = FillsOf(caps.family, entry.found && entry.backColourErase);
  // Many terminals answer to xterm's names without REP: the real xterm sets XTERM_VERSION. tmux
  // carries it out though its entries do not name it, for ASCII characters only.
  caps.repeatAnyChar = caps.family == TerminalFamily::Xterm && NonEmpty(env.xtermVersion) && entry.found && entry.repeatChar;
  caps.repeatChar = caps.repeatAnyChar || caps.family == TerminalFamily::Tmux;
  caps.synchronizedOutput = !linuxConsole;
  if (entry.found) {
    caps.alternateScreen = entry.alternateScreen;
    caps.eraseChars = entry.eraseChars;
    caps.scrollCommands = entry.scrollCommands;
    caps.keypadOn = entry.keypadOn;
    caps.keypadOff = entry.keypadOff;
  } else {
    // The Linux console has neither an alternate screen nor SU and SD.
    caps.alternateScreen = !linuxConsole;
    caps.scrollCommands = !linuxConsole;
  }
  caps.escDelayMs = EscDelay(env);
  return caps;
}

}  // namespace textshow
