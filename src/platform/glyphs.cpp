/*
 * Turns a cell byte into what a terminal prints, and tells from the locale variables whether UTF-8
 * may be sent. Both glyph lookups index constant tables directly with the byte, so they keep no
 * state and may be called in any order. The locale test picks one variable's value and examines
 * the codeset part of that name alone.
 */
#include "platform/glyphs.h"

#include <array>
#include <initializer_list>

namespace textshow {
namespace {

// Row by row as code page 437 lays them out; 00h shows as a blank, FFh as a no-break space.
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

// Compares loosely, as spellings vary: case, '-' and '_' are ignored, so "en_US.UTF-8@euro" is cut
// to "UTF-8" and folded to "utf8".
bool CodesetIsUtf8(std::string_view value) {
  // The codeset follows the first '.' and ends at '@' (a modifier).
  const size_t dot = value.find('.');
  // A bare name such as "C" or "en_US" states no codeset and counts as not UTF-8.
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = value.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::array<char, 8> folded{};
  size_t n = 0;
  for (char ch : codeset) {
    if (ch == '-' || ch == '_') continue;
    // Guards the buffer: "ISO-8859-1" folds to exactly eight characters, while "ISO-8859-15" would
    // need a ninth and cannot be "utf8" anyway.
    if (n == folded.size()) return false;
    folded[n++] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  }
  return std::string_view(folded.data(), n) == "utf8";
}

}  // namespace

std::string_view Utf8Glyph(uint8_t cellByte) { return kUtf8[cellByte]; }

// A uint8_t reaches at most index 255, so the string's terminator at 256 is never returned.
char AsciiGlyph(uint8_t cellByte) { return kAscii[cellByte]; }

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    // The first value that is set decides even when it says no: LC_ALL "C" gives false although
    // LANG is "en_US.UTF-8".
    if (value != nullptr && value[0] != '\0') return CodesetIsUtf8(value);
  }
  return false;
}

}  // namespace textshow
