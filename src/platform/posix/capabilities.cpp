#include "platform/posix/capabilities.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/glyphs.h"

namespace textshow {
namespace {

bool StartsWith(const char* value, const char* prefix) { return std::strncmp(value, prefix, std::strlen(prefix)) == 0; }
bool NonEmpty(const char* s) { return s != nullptr && *s != '\0'; }

// Terminals whose erase fills with the current background colour. GNU screen does so only when
// configured to, and it shares its TERM names with tmux, which always does.
bool ErasesInPen(const Environment& env, const TerminfoEntry& entry) {
  if (NonEmpty(env.tmux) || entry.backColourErase) return true;
  if (env.term == nullptr) return false;
  for (const char* prefix : {"xterm", "tmux", "rxvt", "linux", "vte", "gnome", "konsole", "alacritty", "kitty", "foot"}) {
    if (StartsWith(env.term, prefix)) return true;
  }
  return false;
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
  env.escDelay = std::getenv("TEXTSHOW_ESCDELAY");
  env.sshTty = std::getenv("SSH_TTY");
  env.sshConnection = std::getenv("SSH_CONNECTION");
  env.terminfo.terminfo = std::getenv("TERMINFO");
  env.terminfo.home = std::getenv("HOME");
  env.terminfo.terminfoDirs = std::getenv("TERMINFO_DIRS");
  return env;
}

TerminalCapabilities ChooseCapabilities(const Environment& env, const TerminfoEntry& entry) {
  TerminalCapabilities caps;
  const bool linuxConsole = env.term != nullptr && StartsWith(env.term, "linux");
  caps.colourMode = ChooseColourMode(env.textshowColors, env.noColor, env.colorTerm, env.term);
  // An entry that names no colours is a terminal without them, unless the user said otherwise.
  if (entry.found && entry.colours < 8 && !NonEmpty(env.textshowColors) && !NonEmpty(env.colorTerm)) {
    caps.colourMode = ColourMode::Mono;
  }
  caps.utf8 = LocaleIsUtf8(env.lcAll, env.lcCtype, env.lang);
  caps.cursorShapes = !linuxConsole;
  caps.eraseInPen = ErasesInPen(env, entry);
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
