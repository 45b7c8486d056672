#include "document/cp437.h"

#include <algorithm>
#include <array>

namespace textshow {
namespace {

// Row by row as code page 437 lays them out.
constexpr std::array<std::string_view, 256> kUtf8 = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

constexpr char32_t Decode(std::string_view s) {
  const auto u = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
  if (s.size() == 1) return u(0);
  if (s.size() == 2) return ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
  return ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
}

struct Entry {
  char32_t codePoint;
  uint8_t byte;
};

// Look-alikes that editors and keyboards often give instead of the code page's own choice.
constexpr Entry kLookAlikes[] = {
    {U'\u03B2', 0xE1},  // β for ß
    {U'\u03BC', 0xE6},  // μ for µ
    {U'\u2126', 0xEA},  // Ω (ohm) for Ω
    {U'\u2208', 0xEE},  // ∈ for ε
    {U'\u2205', 0xED},  // ∅ for φ
};

constexpr size_t kEntries = 255 + std::size(kLookAlikes);

// Every glyph but 00h's (whose blank is 20h's), sorted by code point for a binary search.
constexpr std::array<Entry, kEntries> MakeReverse() {
  std::array<Entry, kEntries> t{};
  size_t n = 0;
  for (int b = 1; b < 256; ++b) t[n++] = {Decode(kUtf8[b]), static_cast<uint8_t>(b)};
  for (const Entry& e : kLookAlikes) t[n++] = e;
  std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; });
  return t;
}
constexpr std::array<Entry, kEntries> kReverse = MakeReverse();

// One printable ASCII character per glyph: letters without their accents, lines as + - | =,
// blocks and shades as #.
constexpr char kAscii[257] =
    " oo**+*o#o#mfdd*"
    "><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutOOOd8oen"
    "=+><()/~o..vn2# ";

static_assert(sizeof kAscii == 257);

}  // namespace

std::string_view Utf8Glyph(uint8_t b) { return kUtf8[b]; }

char AsciiGlyph(uint8_t b) { return kAscii[b]; }

char32_t CodePointOf(uint8_t b) { return Decode(kUtf8[b]); }

int ByteForCodePoint(char32_t c) {
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                                   [](const Entry& e, char32_t value) { return e.codePoint < value; });
  return it != kReverse.end() && it->codePoint == c ? it->byte : -1;
}

}  // namespace textshow
