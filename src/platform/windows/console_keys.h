// Console key events as BIOS keystrokes: what int 16h would have returned for the same key on a
// PC. Pure, without the Windows headers, so that a table test covers every key on any system.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace textshow::windows {

// The fields of a KEY_EVENT_RECORD, with the console's own values for the control state.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  char16_t character = 0;
  uint32_t controlState = 0;
};

inline constexpr uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004, kLeftCtrl = 0x0008,
                          kShift = 0x0010, kEnhanced = 0x0100;

struct KeyMeaning {
  enum class Kind : uint8_t { None, Key, Break };
  Kind kind = Kind::None;
  Keystroke key;
};

// What one event means: nothing (a release, a lone modifier, a key the BIOS has no code for),
// a keystroke, or the break (Ctrl-C or Ctrl-Break read as a key).
KeyMeaning TranslateKey(const ConsoleKeyEvent& event);

}  // namespace textshow::windows
