// Console key events as BIOS keystrokes: every key the viewer and the editor act on, their Ctrl
// and Alt forms, and the events that are no keystroke.
#include <gtest/gtest.h>

#include "machine/scan_codes.h"
#include "platform/windows/console_keys.h"

namespace textshow::windows {
namespace {

using Kind = KeyMeaning::Kind;

// One console event and the keystroke it must become. The event's values follow the order of a
// Windows key record: key down, repeat count, virtual key, scan code, character, control key
// state.
struct Case {
  const char* name;
  ConsoleKeyEvent event;
  // For None and Break the two fields below are only fillers and are not compared.
  Kind kind;
  // The character is a code page 437 byte, so é is expected as 0x82, and 0 marks an extended key.
  uint8_t character, scan;
};

// Short names for the left-hand keys. Rows that need the right-hand ones name them in full, as
// AltGr does, which arrives as right Alt together with left Ctrl.
constexpr uint32_t kAlt = kLeftAlt, kCtrl = kLeftCtrl;

TEST(ConsoleKeys, EventsBecomeBiosKeystrokes) {
  // Windows reports the same scan code whatever is held down, while the BIOS gives many
  // combinations a code of their own: Shift+F3 arrives as 0x3D and must become ShiftF1 + 2. Alt
  // with a letter goes by the virtual key, so Z at position 0x15 still gives scan::Z. With Alt
  // held, the enhanced flag separates the grey arrows from the keypad, whose digits compose a
  // character that arrives when Alt is released. That release is the one key-up event here that
  // counts as a keystroke.
  const Case cases[] = {
      // As wine's console reports them: scan codes, no enhanced flag, no character for Esc.
      {"Down", {true, 1, 0x28, 0x50, 0, 0}, Kind::Key, 0, scan::Down},
      {"Up", {true, 1, 0x26, 0x48, 0, 0}, Kind::Key, 0, scan::Up},
      {"PgDn", {true, 1, 0x22, 0x51, 0, 0}, Kind::Key, 0, scan::PgDn},
      {"PgUp", {true, 1, 0x21, 0x49, 0, 0}, Kind::Key, 0, scan::PgUp},
      {"Home", {true, 1, 0x24, 0x47, 0, 0}, Kind::Key, 0, scan::Home},
      {"End", {true, 1, 0x23, 0x4F, 0, 0}, Kind::Key, 0, scan::End},
      {"Ins", {true, 1, 0x2D, 0x52, 0, 0}, Kind::Key, 0, scan::Ins},
      {"Del", {true, 1, 0x2E, 0x53, 0, 0}, Kind::Key, 0, scan::Del},
      {"ShiftUpIsUp", {true, 1, 0x26, 0x48, 0, kShift}, Kind::Key, 0, scan::Up},
      {"CtrlPgUp", {true, 1, 0x21, 0x49, 0, kCtrl}, Kind::Key, 0, scan::CtrlPgUp},
      {"CtrlPgDn", {true, 1, 0x22, 0x51, 0, kRightCtrl}, Kind::Key, 0, scan::CtrlPgDn},
      {"CtrlHome", {true, 1, 0x24, 0x47, 0, kCtrl}, Kind::Key, 0, scan::CtrlHome},
      {"GreyAltUp", {true, 1, 0x26, 0x48, 0, kAlt | kEnhanced}, Kind::Key, 0, 152},
      {"KeypadAltUpTypesANumber", {true, 1, 0x26, 0x48, 0, kAlt}, Kind::None, 0, 0},
      {"F1", {true, 1, 0x70, 0x3B, 0, 0}, Kind::Key, 0, scan::F1},
      {"ShiftF3", {true, 1, 0x72, 0x3D, 0, kShift}, Kind::Key, 0, scan::ShiftF1 + 2},
      {"CtrlF10", {true, 1, 0x79, 0x44, 0, kCtrl}, Kind::Key, 0, scan::CtrlF1 + 9},
      {"AltF1", {true, 1, 0x70, 0x3B, 0, kAlt}, Kind::Key, 0, scan::AltF1},
      {"F12", {true, 1, 0x7B, 0x58, 0, 0}, Kind::Key, 0, scan::F12},
      {"AltF11", {true, 1, 0x7A, 0x57, 0, kAlt}, Kind::Key, 0, scan::AltF11},
      {"Letter", {true, 1, 'A', 0x1E, u'a', 0}, Kind::Key, 'a', 0x1E},
      {"Capital", {true, 1, 'A', 0x1E, u'A', kShift}, Kind::Key, 'A', 0x1E},
      {"CtrlLetter", {true, 1, 'A', 0x1E, 1, kCtrl}, Kind::Key, 1, 0x1E},
      {"AltLetterByItsLabel", {true, 1, 'Z', 0x15, u'z', kAlt}, Kind::Key, 0, scan::Z},
      {"AltD", {true, 1, 'D', 0x20, u'd', kAlt}, Kind::Key, 0, 32},
      {"Alt1", {true, 1, '1', 0x02, u'1', kAlt}, Kind::Key, 0, scan::Alt1},
      {"Alt0", {true, 1, '0', 0x0B, u'0', kAlt}, Kind::Key, 0, scan::Alt0},
      {"AltMinus", {true, 1, 0xBD, 0x0C, u'-', kAlt}, Kind::Key, 0, scan::AltMinus},
      {"AltComma", {true, 1, 0xBC, 0x33, u',', kAlt}, Kind::Key, 0, scan::Comma},
      {"AltGrTypesItsCharacter", {true, 1, 'Q', 0x10, u'@', kRightAlt | kLeftCtrl}, Kind::Key, '@', 0x10},
      {"EscWithoutCharacter", {true, 1, 0x1B, 0x01, 0, 0}, Kind::Key, 27, scan::Esc},
      {"Enter", {true, 1, 0x0D, 0x1C, u'\r', 0}, Kind::Key, 13, scan::Enter},
      {"GreyEnter", {true, 1, 0x0D, 0x1C, u'\r', kEnhanced}, Kind::Key, 13, scan::Enter},
      {"CtrlEnter", {true, 1, 0x0D, 0x1C, u'\n', kCtrl}, Kind::Key, 10, scan::Enter},
      {"Backspace", {true, 1, 0x08, 0x0E, 8, 0}, Kind::Key, 8, scan::Backspace},
      {"CtrlBackspace", {true, 1, 0x08, 0x0E, 127, kCtrl}, Kind::Key, 127, scan::Backspace},
      {"Tab", {true, 1, 0x09, 0x0F, 9, 0}, Kind::Key, 9, scan::Tab},
      {"ShiftTab", {true, 1, 0x09, 0x0F, 9, kShift}, Kind::Key, 0, scan::Tab},
      {"Space", {true, 1, 0x20, 0x39, u' ', 0}, Kind::Key, ' ', scan::Space},
      {"CtrlTwoIsTheNulKeystroke", {true, 1, '2', 0x03, 0, kCtrl}, Kind::Key, 0, 3},
      {"AccentedLetterInCodePage437", {true, 1, 0xDE, 0x28, u'é', 0}, Kind::Key, 0x82, 0x28},
      {"CharacterOutsideCodePage437", {true, 1, 'E', 0x12, u'€', kRightAlt | kLeftCtrl}, Kind::None, 0, 0},
      {"AltNumpadComposedOnAltRelease", {false, 1, 0x12, 0x38, u'ü', 0}, Kind::Key, 0x81, 0},
      {"Release", {false, 1, 0x28, 0x50, 0, 0}, Kind::None, 0, 0},
      {"LoneShift", {true, 1, 0x10, 0x2A, 0, kShift}, Kind::None, 0, 0},
      {"LoneCtrl", {true, 1, 0x11, 0x1D, 0, kCtrl}, Kind::None, 0, 0},
      {"CapsLock", {true, 1, 0x14, 0x3A, 0, 0}, Kind::None, 0, 0},
      {"NoKeyCodeAtAll", {true, 1, 0, 0, 0, 0}, Kind::None, 0, 0},
      {"CtrlC", {true, 1, 'C', 0x2E, 3, kCtrl}, Kind::Break, 0, 0},
      {"CtrlBreak", {true, 1, 0x03, 0x46, 0, kCtrl}, Kind::Break, 0, 0},
  };
  for (const Case& c : cases) {
    // Each event is translated on its own, so the order of the rows does not matter.
    const KeyMeaning m = TranslateKey(c.event);
    // The kind has to be checked apart from the values: Ctrl+2 is a real keystroke with character
    // 0, and only its kind and scan code tell it from no key at all. The casts make a failure
    // print plain numbers.
    EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(c.kind)) << c.name;
    if (c.kind == Kind::Key) {
      EXPECT_EQ(m.key.character, c.character) << c.name;
      // The scan code is compared as well as the character because neither is enough alone: "a"
      // and Ctrl+A share 0x1E, and Tab and Shift+Tab share scan::Tab.
      EXPECT_EQ(m.key.scan, c.scan) << c.name;
    }
  }
}

}  // namespace
}  // namespace textshow::windows
