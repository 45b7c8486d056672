#include "platform/windows/console_keys.h"

#include "document/cp437.h"
#include "machine/scan_codes.h"

namespace textshow::windows {
namespace {

// Virtual key codes, as the console reports them.
constexpr uint16_t kVkCancel = 0x03, kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                   kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B,
                   kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                   kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D,
                   kVkDelete = 0x2E, kVkF1 = 0x70, kVkF10 = 0x79, kVkF11 = 0x7A, kVkF12 = 0x7B;

constexpr KeyMeaning Key(uint8_t character, uint8_t scanCode) {
  return {KeyMeaning::Kind::Key, Keystroke{character, scanCode}};
}
constexpr KeyMeaning Extended(uint8_t scanCode) { return Key(0, scanCode); }

// The letter keys' scan codes on the PC keyboard, A to Z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The grey keys and the keypad's: plain (Shift too), with Ctrl, with Alt.
struct Navigation {
  uint16_t virtualKey;
  uint8_t plain, ctrl, alt;
};
constexpr Navigation kNavigation[] = {
    {kVkHome, scan::Home, scan::CtrlHome, 151},      {kVkUp, scan::Up, scan::CtrlUp, 152},
    {kVkPrior, scan::PgUp, scan::CtrlPgUp, 153},     {kVkLeft, scan::Left, scan::CtrlLeft, 155},
    {kVkRight, scan::Right, scan::CtrlRight, 157},   {kVkEnd, scan::End, scan::CtrlEnd, 159},
    {kVkDown, scan::Down, scan::CtrlDown, 160},      {kVkNext, scan::PgDn, scan::CtrlPgDn, 161},
    {kVkInsert, scan::Ins, scan::CtrlIns, 162},      {kVkDelete, scan::Del, scan::CtrlDel, 163},
};

// The byte of a typed character in code page 437; -1 when it has none.
int ByteOf(char16_t c) {
  if (c < 0x80) return c;
  return ByteForCodePoint(c);
}

}  // namespace

KeyMeaning TranslateKey(const ConsoleKeyEvent& e) {
  const bool ctrl = (e.controlState & (kLeftCtrl | kRightCtrl)) != 0;
  const bool alt = (e.controlState & (kLeftAlt | kRightAlt)) != 0;
  const bool shift = (e.controlState & kShift) != 0;
  const uint16_t vk = e.virtualKey;
  const uint8_t keyScan = static_cast<uint8_t>(e.scanCode);

  // A character typed as Alt and keypad digits comes with the release of Alt.
  if (!e.down) {
    if (vk == kVkMenu && e.character != 0) {
      const int b = ByteOf(e.character);
      if (b > 0) return Key(static_cast<uint8_t>(b), 0);
    }
    return {};
  }
  if (vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == kVkCapital || vk == 0x90 || vk == 0x91 ||
      vk == 0x5B || vk == 0x5C || vk == 0x5D) {
    return {};
  }
  if (vk == kVkCancel || (ctrl && !alt && vk == 'C')) return {KeyMeaning::Kind::Break, {}};
  if (vk == kVkPause) return {};

  for (const Navigation& n : kNavigation) {
    if (n.virtualKey != vk) continue;
    if (alt && !ctrl) {
      // Alt with the keypad's own keys types a character by its number; only the grey keys
      // have Alt forms.
      return (e.controlState & kEnhanced) ? Extended(n.alt) : KeyMeaning{};
    }
    return Extended(ctrl ? n.ctrl : n.plain);
  }
  if (vk >= kVkF1 && vk <= kVkF10) {
    const uint8_t k = static_cast<uint8_t>(vk - kVkF1);
    const uint8_t base = alt ? scan::AltF1 : ctrl ? scan::CtrlF1 : shift ? scan::ShiftF1 : scan::F1;
    return Extended(static_cast<uint8_t>(base + k));
  }
  if (vk == kVkF11 || vk == kVkF12) {
    const uint8_t k = static_cast<uint8_t>(vk - kVkF11);
    const uint8_t base = alt ? scan::AltF11 : ctrl ? scan::CtrlF11 : shift ? scan::ShiftF11 : scan::F11;
    return Extended(static_cast<uint8_t>(base + k));
  }

  // Ctrl and Alt together with a character is AltGr: the character as typed.
  if (alt && !ctrl) {
    if (vk >= 'A' && vk <= 'Z') return Extended(kLetterScan[vk - 'A']);
    if (vk >= '1' && vk <= '9') return Extended(static_cast<uint8_t>(scan::Alt1 + (vk - '1')));
    if (vk == '0') return Extended(scan::Alt0);
    switch (vk) {
      case kVkEscape: return Extended(scan::Esc);
      case kVkBack: return Extended(scan::Backspace);
      case kVkTab: return Extended(165);
      case kVkReturn: return Extended(scan::Enter);
      case kVkSpace: return Key(' ', scan::Space);
      default: break;
    }
    if (keyScan == scan::Minus) return Extended(scan::AltMinus);
    if (keyScan == scan::Equals) return Extended(scan::AltEquals);
    // The punctuation keys: Alt gives their scan code.
    return keyScan != 0 ? Extended(keyScan) : KeyMeaning{};
  }
  switch (vk) {
    case kVkEscape: return Key(27, scan::Esc);  // the console gives no character for it
    case kVkBack: return Key(ctrl ? 127 : 8, scan::Backspace);
    case kVkTab: return ctrl ? Extended(148) : shift ? Extended(scan::Tab) : Key(9, scan::Tab);
    case kVkReturn: return Key(ctrl ? 10 : 13, scan::Enter);
    default: break;
  }
  if (ctrl && !alt && vk == '2') return Extended(3);  // Ctrl-2 is the NUL keystroke
  if (e.character == 0) return {};
  const int b = ByteOf(e.character);
  if (b <= 0) return {};
  return Key(static_cast<uint8_t>(b), keyScan);
}

}  // namespace textshow::windows
