// The PC's keystrokes as its keyboard BIOS gives them (the enhanced functions, US layout): the
// scan code of the key that types each ASCII character, and the codes of the grey editing and
// cursor keys, the function keys and the typing keys alone and with Shift, Ctrl and Alt. One
// table for every platform that makes BIOS keystrokes out of its own keys.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "machine/scan_codes.h"

namespace textshow::pc {

// The scan code of the key that types each ASCII byte, Shift and Ctrl forms included.
constexpr std::array<uint8_t, 128> MakeAsciiScanTable() {
  std::array<uint8_t, 128> t{};
  struct LetterRow {
    const char* letters;
    uint8_t first;
  };
  constexpr LetterRow rows[] = {{"qwertyuiop", scan::Q}, {"asdfghjkl", scan::A}, {"zxcvbnm", scan::Z}};
  for (const LetterRow& row : rows) {
    for (int i = 0; row.letters[i] != 0; ++i) {
      const int ch = row.letters[i];
      t[ch] = t[ch - 32] = static_cast<uint8_t>(row.first + i);
      t[ch - 96] = t[ch];  // Ctrl+letter
    }
  }
  const char* digits = "1234567890";
  const char* shifted = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    t[static_cast<int>(digits[i])] = t[static_cast<int>(shifted[i])] = static_cast<uint8_t>(scan::Digit1 + i);
  }
  // Each key's character, and the one it types with Shift.
  struct Punctuation {
    char plain, shifted;
    uint8_t scan;
  };
  constexpr Punctuation keys[] = {{'-', '_', scan::Minus},        {'=', '+', scan::Equals},
                                  {'[', '{', scan::LeftBracket},  {']', '}', scan::RightBracket},
                                  {';', ':', scan::Semicolon},    {'\'', '"', scan::Apostrophe},
                                  {'`', '~', scan::Grave},        {'\\', '|', scan::Backslash},
                                  {',', '<', scan::Comma},        {'.', '>', scan::Period},
                                  {'/', '?', scan::Slash}};
  for (const Punctuation& key : keys) t[static_cast<int>(key.plain)] = t[static_cast<int>(key.shifted)] = key.scan;
  t[' '] = scan::Space;
  t[8] = t[127] = scan::Backspace;
  t[9] = scan::Tab;
  t[10] = t[13] = scan::Enter;
  t[27] = scan::Esc;
  t[28] = scan::Backslash;     // Ctrl+Backslash
  t[29] = scan::RightBracket;  // Ctrl+]
  t[30] = t['6'];              // Ctrl+^ (Ctrl+6)
  t[31] = scan::Minus;         // Ctrl+_ (Ctrl+-)
  return t;
}
inline constexpr std::array<uint8_t, 128> kAsciiScan = MakeAsciiScanTable();

// The scan code of the key that types `ascii` (below 128); 0 for none.
constexpr uint8_t ScanOf(uint8_t ascii) { return ascii < 128 ? kAsciiScan[ascii] : 0; }

// A character typed: its byte and its key's scan code.
constexpr Keystroke Typed(uint8_t ascii) { return Keystroke{ascii, ScanOf(ascii)}; }
// An extended key: character 0 and the code.
constexpr Keystroke Extended(uint8_t code) { return Keystroke{0, code}; }

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The grey editing and cursor keys, in the order of their scan codes.
enum class GreyKey : uint8_t { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };

// The grey keys: alone (Shift too), with Ctrl, and with Alt, which the BIOS takes first.
constexpr Keystroke GreyKeystroke(GreyKey key, Modifiers m) {
  constexpr uint8_t plain[] = {scan::Home, scan::Up,   scan::PgUp, scan::Left, scan::Right,
                               scan::End,  scan::Down, scan::PgDn, scan::Ins,  scan::Del};
  constexpr uint8_t ctrl[] = {scan::CtrlHome, scan::CtrlUp,   scan::CtrlPgUp, scan::CtrlLeft, scan::CtrlRight,
                              scan::CtrlEnd,  scan::CtrlDown, scan::CtrlPgDn, scan::CtrlIns,  scan::CtrlDel};
  constexpr uint8_t alt[] = {scan::AltHome, scan::AltUp,   scan::AltPgUp, scan::AltLeft, scan::AltRight,
                             scan::AltEnd,  scan::AltDown, scan::AltPgDn, scan::AltIns,  scan::AltDel};
  const int i = static_cast<int>(key);
  return Extended(m.alt ? alt[i] : m.ctrl ? ctrl[i] : plain[i]);
}

// F1 to F12 (`number`): Alt first, then Ctrl, then Shift. F1 to F10 run in fours of ten, F11
// and F12 in fours of two.
constexpr Keystroke FunctionKeystroke(int number, Modifiers m) {
  const bool low = number <= 10;
  const int offset = low ? number - 1 : number - 11;
  const uint8_t first = m.alt ? (low ? scan::AltF1 : scan::AltF11)
                        : m.ctrl ? (low ? scan::CtrlF1 : scan::CtrlF11)
                        : m.shift ? (low ? scan::ShiftF1 : scan::ShiftF11)
                                  : (low ? scan::F1 : scan::F11);
  return Extended(static_cast<uint8_t>(first + offset));
}

// Alt with a letter or a digit, or with - or =: the codes of their own; 0 for another character.
constexpr uint8_t AltCode(uint8_t ascii) {
  if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z')) return ScanOf(ascii);
  if (ascii >= '1' && ascii <= '9') return static_cast<uint8_t>(scan::Alt1 + (ascii - '1'));
  if (ascii == '0') return scan::Alt0;
  if (ascii == '-') return scan::AltMinus;
  if (ascii == '=') return scan::AltEquals;
  return 0;
}

}  // namespace textshow::pc
