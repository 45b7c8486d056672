// PC keyboard scan codes, as the BIOS reports them with a keystroke. One table for the key
// decoder that makes them, the viewer and the editor that act on them, and the tests.
#pragma once

#include <cstdint>

namespace textshow::scan {

inline constexpr uint8_t Esc = 1;
inline constexpr uint8_t Digit1 = 2;  // 1 to 9, 0 follow: 2 to 11
inline constexpr uint8_t Minus = 12, Equals = 13;
inline constexpr uint8_t Backspace = 14;
inline constexpr uint8_t Tab = 15;  // also Shift+Tab, as an extended key
inline constexpr uint8_t Q = 16;    // the top letter row, Q to P: 16 to 25
inline constexpr uint8_t LeftBracket = 26, RightBracket = 27;
inline constexpr uint8_t Enter = 28;
inline constexpr uint8_t A = 30;  // the middle letter row, A to L: 30 to 38
inline constexpr uint8_t Semicolon = 39, Apostrophe = 40, Grave = 41, Backslash = 43;
inline constexpr uint8_t Z = 44;  // the bottom letter row, Z to M: 44 to 50
inline constexpr uint8_t Comma = 51, Period = 52, Slash = 53;
inline constexpr uint8_t Space = 57;

inline constexpr uint8_t F1 = 59;  // F1 to F10: 59 to 68
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                         PgDn = 81, Ins = 82, Del = 83;
inline constexpr uint8_t ShiftF1 = 84;  // to 93
inline constexpr uint8_t CtrlF1 = 94;   // to 103
inline constexpr uint8_t AltF1 = 104;   // to 113
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119;
inline constexpr uint8_t Alt1 = 120;  // Alt+1 to Alt+9: 120 to 128
inline constexpr uint8_t Alt0 = 129, AltMinus = 130, AltEquals = 131;
inline constexpr uint8_t CtrlPgUp = 132;
inline constexpr uint8_t F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138,
                         AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;

}  // namespace textshow::scan
