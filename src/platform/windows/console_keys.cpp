#include "platform/windows/console_keys.h"

#include "document/cp437.h"
#include "machine/pc_keys.h"
#include "machine/scan_codes.h"

namespace textshow::windows {
namespace {

// Virtual key codes, as the console reports them.
constexpr uint16_t kVkCancel = 0x03, kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                   kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B,
                   kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                   kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D,
                   kVkDelete = 0x2E, kVkLeftWindows = 0x5B, kVkRightWindows = 0x5C, kVkApplications = 0x5D,
                   kVkF1 = 0x70, kVkF10 = 0x79, kVkF11 = 0x7A, kVkF12 = 0x7B, kVkNumLock = 0x90,
                   kVkScrollLock = 0x91;

constexpr KeyMeaning Key(Keystroke keystroke) { return {KeyMeaning::Kind::Key, keystroke}; }
constexpr KeyMeaning Key(uint8_t character, uint8_t scanCode) { return Key(Keystroke{character, scanCode}); }
constexpr KeyMeaning Extended(uint8_t scanCode) { return Key(pc::Extended(scanCode)); }

// The grey keys and the keypad's, by their virtual keys.
struct Navigation {
  uint16_t virtualKey;
  pc::GreyKey key;
};
constexpr Navigation kNavigation[] = {
    {kVkHome, pc::GreyKey::Home}, {kVkUp, pc::GreyKey::Up},       {kVkPrior, pc::GreyKey::PgUp},
    {kVkLeft, pc::GreyKey::Left}, {kVkRight, pc::GreyKey::Right}, {kVkEnd, pc::GreyKey::End},
    {kVkDown, pc::GreyKey::Down}, {kVkNext, pc::GreyKey::PgDn},   {kVkInsert, pc::GreyKey::Ins},
    {kVkDelete, pc::GreyKey::Del},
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
  if (vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == kVkCapital || vk == kVkNumLock ||
      vk == kVkScrollLock || vk == kVkLeftWindows || vk == kVkRightWindows || vk == kVkApplications) {
    return {};
  }
  if (vk == kVkCancel || (ctrl && !alt && vk == 'C')) return {KeyMeaning::Kind::Break, {}};
  if (vk == kVkPause) return {};

  // Ctrl and Alt together are AltGr on Windows: the grey keys take them as Ctrl.
  const pc::Modifiers modifiers{shift, ctrl, alt && !ctrl};
  for (const Navigation& n : kNavigation) {
    if (n.virtualKey != vk) continue;
    // Alt with the keypad's own keys types a character by its number; only the grey keys
    // have Alt forms.
    if (modifiers.alt && !(e.controlState & kEnhanced)) return {};
    return Key(pc::GreyKeystroke(n.key, modifiers));
  }
  if (vk >= kVkF1 && vk <= kVkF10) return Key(pc::FunctionKeystroke(vk - kVkF1 + 1, {shift, ctrl, alt}));
  if (vk == kVkF11 || vk == kVkF12) return Key(pc::FunctionKeystroke(vk - kVkF11 + 11, {shift, ctrl, alt}));

  // Ctrl and Alt together with a character is AltGr: the character as typed.
  if (alt && !ctrl) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return Extended(pc::AltCode(static_cast<uint8_t>(vk)));
    switch (vk) {
      case kVkEscape: return Extended(scan::Esc);
      case kVkBack: return Extended(scan::Backspace);
      case kVkTab: return Extended(scan::AltTab);
      case kVkReturn: return Extended(scan::Enter);
      case kVkSpace: return Key(' ', scan::Space);
      default: break;
    }
    if (keyScan == scan::Minus) return Extended(pc::AltCode('-'));
    if (keyScan == scan::Equals) return Extended(pc::AltCode('='));
    // The punctuation keys: Alt gives their scan code.
    return keyScan != 0 ? Extended(keyScan) : KeyMeaning{};
  }
  switch (vk) {
    case kVkEscape: return Key(pc::Typed(27));  // the console gives no character for it
    case kVkBack: return Key(ctrl ? 127 : 8, scan::Backspace);
    case kVkTab: return ctrl ? Extended(scan::CtrlTab) : shift ? Extended(scan::Tab) : Key(pc::Typed(9));
    case kVkReturn: return Key(pc::Typed(ctrl ? 10 : 13));
    default: break;
  }
  if (ctrl && !alt && vk == '2') return Extended(scan::CtrlNul);
  if (e.character == 0) return {};
  const int b = ByteOf(e.character);
  if (b <= 0) return {};
  return Key(static_cast<uint8_t>(b), keyScan);
}

}  // namespace textshow::windows
