/*
 * Cuts the codeset name out of the locale value that decides, folds its case and separators, and
 * compares it with a single spelling.
 */
#include "platform/posix/glyphs.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace textshow {
namespace {

bool CodesetIsUtf8(std::string_view value) {
  // The codeset follows the first '.' and ends at '@' (a modifier).
  const size_t dot = value.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = value.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::array<char, 8> folded{};
  size_t n = 0;
  // "en_US.UTF-8@euro" arrives here as "UTF-8" and folds to "utf8".
  for (char ch : codeset) {
    if (ch == '-' || ch == '_') continue;
    // A ninth kept character rules out a match and would overrun the array.
    if (n == folded.size()) return false;
    folded[n++] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  }
  return std::string_view(folded.data(), n) == "utf8";
}

}  // namespace

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    // A value without a codeset, such as "C", answers false; later variables are not consulted.
    if (value != nullptr && value[0] != '\0') return CodesetIsUtf8(value);
  }
  return false;
}

}  // namespace textshow
