/*
 * Turns code points into UTF-8 bytes and back, and builds text for messages with both. DecodeUtf8
 * answers length 0 for bytes that are no character, so a loop over text must step past such a byte
 * itself, as Visible does. The functions share no state, and AppendUtf8 adds to what its string
 * already holds.
 */
#include "pack/utf8.h"

#include <algorithm>
#include <cstdint>

#include "pack/hex.h"

namespace textshow::pack {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC gives E0|2 = E2, then 80|02 = 82, then 80|2C = AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The first byte is read before any check of the size, so at must lie inside bytes.
Utf8Char DecodeUtf8(std::string_view bytes, size_t at) {
  const uint8_t lead = static_cast<uint8_t>(bytes[at]);
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > bytes.size()) return {};
  char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the least value for two bytes (80h), and is refused as overlong.
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

std::string CodePointName(char32_t c) {
  const auto byte = [c](int shift) { return HexByte(static_cast<uint8_t>(c >> shift)); };
  return "U+" + (c > 0xFFFF ? byte(16) : std::string()) + byte(8) + byte(0);
}

std::string Visible(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const Utf8Char c = DecodeUtf8(name, i);
    const bool control = c.length == 0 || c.codePoint < 0x20 || (c.codePoint >= 0x7F && c.codePoint < 0xA0);
    if (!control) {
      out.append(name, i, c.length);
      i += c.length;
      continue;
    }
    // A bad byte is taken alone, so that decoding starts afresh at the next one; a C1 control such
    // as U+009B is written as both its bytes, C2 and 9B.
    for (size_t k = 0; k < std::max<size_t>(c.length, 1); ++k)
      out += "\\x" + HexByte(static_cast<uint8_t>(name[i + k]));
    i += std::max<size_t>(c.length, 1);
  }
  return out;
}

}  // namespace textshow::pack
