// Code page 437 between bytes and Unicode: every glyph is one well-formed printable character,
// and the way back from a character finds the byte it came from.
#include "document/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace textshow {
namespace {

// The code point of `s` when it is exactly one well-formed UTF-8 character (shortest form, no
// surrogate), else nothing.
std::optional<char32_t> OneCharacter(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  size_t length;
  char32_t c;
  if (byte(0) < 0x80) {
    length = 1;
    c = byte(0);
  } else if ((byte(0) & 0xE0) == 0xC0) {
    length = 2;
    c = byte(0) & 0x1F;
  } else if ((byte(0) & 0xF0) == 0xE0) {
    length = 3;
    c = byte(0) & 0x0F;
  } else if ((byte(0) & 0xF8) == 0xF0) {
    length = 4;
    c = byte(0) & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() != length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

TEST(CodePage437, EveryByteIsOnePrintableCharacterThatLeadsBackToIt) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(testing::Message() << "byte " << b);
    const uint8_t byte = static_cast<uint8_t>(b);
    const std::optional<char32_t> c = OneCharacter(Utf8Glyph(byte));
    ASSERT_TRUE(c.has_value()) << "not one UTF-8 character";
    EXPECT_FALSE(IsControl(*c)) << "U+" << std::hex << static_cast<uint32_t>(*c);
    EXPECT_LE(Utf8Glyph(byte).size(), 3u);
    EXPECT_EQ(CodePointOf(byte), *c);
    // 00h has no character of its own: it shows as the blank, which is 20h's.
    EXPECT_EQ(ByteForCodePoint(*c), b == 0 ? 0x20 : b);
  }
}

TEST(CodePage437, PrintableAsciiIsItsOwnGlyph) {
  // The frame writer sends these bytes as they are.
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(Utf8Glyph(static_cast<uint8_t>(b)), std::string(1, static_cast<char>(b))) << b;
}

TEST(CodePage437, LookAlikesGiveTheBytesOfTheirTwins) {
  const struct {
    char32_t lookAlike;
    uint8_t byte;
  } cases[] = {
      {U'\u03B2', 0xE1},  // Greek beta for sharp s
      {U'\u03BC', 0xE6},  // Greek mu for the micro sign
      {U'\u2126', 0xEA},  // the ohm sign for Greek omega
      {U'\u2208', 0xEE},  // element of for Greek epsilon
      {U'\u2205', 0xED},  // empty set for Greek phi
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ByteForCodePoint(c.lookAlike), c.byte) << std::hex << static_cast<uint32_t>(c.lookAlike);
    EXPECT_NE(CodePointOf(c.byte), c.lookAlike) << "a look-alike is never the byte's own glyph";
  }
}

TEST(CodePage437, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t c : {U'\u0000', U'\u000A', U'\u001B', U'\u0080', U'\u00C0', U'\u20AC', U'\u4E2D', U'\U0001F600', U'\U0010FFFF'}) {
    EXPECT_EQ(ByteForCodePoint(c), -1) << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace textshow
