// PC keyboard scan codes, as the BIOS reports them with a keystroke. One table for the key
// decoder that makes them, the viewer and the editor that act on them, and the tests.
#pragma once

#include <cstdint>

namespace textshow::scan {

inline constexpr uint8_t Esc = 1;
// The digit row: 1 to 9, then 0.
inline constexpr uint8_t Digit1 = 2, Digit2 = 3, Digit3 = 4, Digit4 = 5, Digit5 = 6, Digit6 = 7, Digit7 = 8,
                         Digit8 = 9, Digit9 = 10, Digit0 = 11;
inline constexpr uint8_t Minus = 12, Equals = 13;
inline constexpr uint8_t Backspace = 14;
inline constexpr uint8_t Tab = 15;  // also Shift+Tab, as an extended key
// The top letter row, Q to P: 16 to 25.
inline constexpr uint8_t Q = 16, W = 17, E = 18, R = 19, T = 20, Y = 21, U = 22, I = 23, O = 24, P = 25;
inline constexpr uint8_t LeftBracket = 26, RightBracket = 27;
inline constexpr uint8_t Enter = 28;
// The middle letter row, A to L: 30 to 38.
inline constexpr uint8_t A = 30, S = 31, D = 32, F = 33, G = 34, H = 35, J = 36, K = 37, L = 38;
inline constexpr uint8_t Semicolon = 39, Apostrophe = 40, Grave = 41, Backslash = 43;
// The bottom letter row, Z to M: 44 to 50.
inline constexpr uint8_t Z = 44, X = 45, C = 46, V = 47, B = 48, N = 49, M = 50;
inline constexpr uint8_t Comma = 51, Period = 52, Slash = 53;
inline constexpr uint8_t Space = 57;

// F1 to F10: 59 to 68.
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                         F10 = 68;
inline constexpr uint8_t ScrollLock = 70;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                         PgDn = 81, Ins = 82, Del = 83;
inline constexpr uint8_t KeypadMinus = 74, Keypad5 = 76, KeypadPlus = 78;
// Shift, Ctrl and Alt with F1 to F10: 84 to 93, 94 to 103, 104 to 113.
inline constexpr uint8_t ShiftF1 = 84, ShiftF2 = 85, ShiftF3 = 86, ShiftF4 = 87, ShiftF5 = 88, ShiftF6 = 89,
                         ShiftF7 = 90, ShiftF8 = 91, ShiftF9 = 92, ShiftF10 = 93;
inline constexpr uint8_t CtrlF1 = 94, CtrlF2 = 95, CtrlF3 = 96, CtrlF4 = 97, CtrlF5 = 98, CtrlF6 = 99,
                         CtrlF7 = 100, CtrlF8 = 101, CtrlF9 = 102, CtrlF10 = 103;
inline constexpr uint8_t AltF1 = 104, AltF2 = 105, AltF3 = 106, AltF4 = 107, AltF5 = 108, AltF6 = 109,
                         AltF7 = 110, AltF8 = 111, AltF9 = 112, AltF10 = 113;
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119;
// Alt with the digit row: 120 to 129.
inline constexpr uint8_t Alt1 = 120, Alt2 = 121, Alt3 = 122, Alt4 = 123, Alt5 = 124, Alt6 = 125, Alt7 = 126,
                         Alt8 = 127, Alt9 = 128, Alt0 = 129;
inline constexpr uint8_t AltMinus = 130, AltEquals = 131;
inline constexpr uint8_t CtrlPgUp = 132;
inline constexpr uint8_t F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138,
                         AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147, CtrlTab = 148;
// Alt with the grey editing and cursor keys (the keypad's own type a character by its number).
inline constexpr uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155, AltRight = 157, AltEnd = 159,
                         AltDown = 160, AltPgDn = 161, AltIns = 162, AltDel = 163;
inline constexpr uint8_t AltTab = 165;
// Ctrl-2 types NUL: character 0 with this code, as (0, 0) is the Ctrl-Break keystroke.
inline constexpr uint8_t CtrlNul = 3;

}  // namespace textshow::scan
