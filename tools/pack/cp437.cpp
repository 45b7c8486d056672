#include "pack/cp437.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "platform/glyphs.h"

namespace textshow::pack {
namespace {

char32_t DecodeOne(std::string_view s) {
  const auto u = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
  if (s.size() == 1) return u(0);
  if (s.size() == 2) return ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
  if (s.size() == 3) return ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
  return ((u(0) & 0x07) << 18) | ((u(1) & 0x3F) << 12) | ((u(2) & 0x3F) << 6) | (u(3) & 0x3F);
}

// Built from the viewer's own glyph table, so that what the tool reads is what the screen shows.
const std::unordered_map<char32_t, uint8_t>& Table() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) t.emplace(DecodeOne(Utf8Glyph(static_cast<uint8_t>(b))), static_cast<uint8_t>(b));
    // Look-alikes that editors and keyboards often give instead of the code page's own choice.
    t.emplace(U'\u03B2', 0xE1);  // β for ß
    t.emplace(U'\u03BC', 0xE6);  // μ for µ
    t.emplace(U'\u2126', 0xEA);  // Ω (ohm) for Ω
    t.emplace(U'\u2208', 0xEE);  // ∈ for ε
    t.emplace(U'\u2205', 0xED);  // ∅ for φ
    return t;
  }();
  return table;
}

}  // namespace

int ByteForCodePoint(char32_t c) {
  const auto& table = Table();
  const auto it = table.find(c);
  return it == table.end() ? -1 : it->second;
}

std::string GlyphOf(uint8_t b) { return std::string(Utf8Glyph(b)); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

}  // namespace textshow::pack
