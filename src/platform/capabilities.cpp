#include "platform/capabilities.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/glyphs.h"

namespace textshow {
namespace {

bool StartsWith(const char* value, const char* prefix) { return std::strncmp(value, prefix, std::strlen(prefix)) == 0; }

// Terminals whose erase fills with the current background colour. GNU screen does so only when
// configured to, and it shares its TERM names with tmux, which always does.
bool ErasesInPen(const Environment& env) {
  if (env.tmux != nullptr && *env.tmux != '\0') return true;
  if (env.term == nullptr) return false;
  for (const char* prefix : {"xterm", "tmux", "rxvt", "linux", "vte", "gnome", "konsole", "alacritty", "kitty", "foot"}) {
    if (StartsWith(env.term, prefix)) return true;
  }
  return false;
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
  return env;
}

TerminalCapabilities ChooseCapabilities(const Environment& env) {
  TerminalCapabilities caps;
  caps.colourMode = ChooseColourMode(env.textshowColors, env.noColor, env.colorTerm, env.term);
  caps.utf8 = LocaleIsUtf8(env.lcAll, env.lcCtype, env.lang);
  caps.cursorShapes = env.term == nullptr || !StartsWith(env.term, "linux");
  caps.eraseInPen = ErasesInPen(env);
  return caps;
}

}  // namespace textshow
