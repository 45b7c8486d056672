// The text screen and the keyboard as the rest of the program sees them: the program's own
// video memory, the console window and cursor, the console attribute, and the key reader's
// state, over one machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "screen/short_string.h"

namespace textshow {

struct ConsoleWindow {
  uint8_t left = 1, top = 1, right = 80, bottom = 25;  // screen coordinates, 1-based
};

struct Console {
  explicit Console(Machine& m) : machine(m) {}

  Machine& machine;
  VideoFrame video;  // the 2000 cells, the cursor and its shape, the blink switch

  uint16_t VideoBase = 0xB800;
  bool SnowCheck = false;
  uint8_t CursorStartLine = 6;
  uint8_t CurrentAttr = 0x07;
  uint8_t NormalAttr = 0x07;
  ConsoleWindow window;

  // Keyboard.
  bool ExtendedKey = false;
  uint8_t PendingScanCode = 0;
  bool breaking = false;  // the break path is running
};

// The screen layer's start-up, before the viewer's: the console (NormalAttr, CurrentAttr, the
// whole screen as window), DetectAdapter, and the cursor's start line.
void ScreenStartup(Console& c);

// The attributes of the document's text and of its title and status rows, once the viewer has
// settled them: a screen without colour shows every other attribute apart from these.
void SetTextAttributes(Console& c, uint8_t text, uint8_t status);

// Hands the video memory to the machine to show; the next frame's row moves are counted from
// here. Every Present of the screen goes through it.
void PresentFrame(Console& c);

// Text screen.
void WriteAt(Console& c, uint8_t column, uint8_t row, uint8_t attribute, std::string_view text);
// As WriteAt with `count` times `character`.
void FillAt(Console& c, uint8_t column, uint8_t row, uint8_t attribute, char character, uint8_t count);
constexpr uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}
ShortString RepeatChar(char character, uint8_t count);
bool IsColourAdapter(const Console& c);
bool IsEgaOrVga(Console& c);
void DetectAdapter(Console& c);
void BlinkOff(Console& c, uint8_t adapterClass);
void BlinkOn(Console& c, uint8_t adapterClass);
void CursorOn(Console& c);
void CursorOff(Console& c);
void PutCursor(Console& c, uint8_t column, uint8_t row);  // relative to the window
uint8_t CursorColumn(const Console& c);
uint8_t CursorRow(const Console& c);
void SetVideoMode(Console& c, uint16_t mode);
void SetWindow(Console& c, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
void InsertRow(Console& c);
void DeleteRow(Console& c);
void ConsoleWrite(Console& c, std::string_view text);
void ConsoleWrite(Console& c, char character);
void ConsoleWrite(Console& c, long number, int width);  // right-aligned in the field

// Keyboard and timing.
uint8_t GetKey(Console& c);  // sets ExtendedKey
uint8_t ReadKeyByte(Console& c);
bool KeyWaiting(Console& c);
void WaitMs(Console& c, uint16_t milliseconds);
void Beep(Console& c);
constexpr uint8_t UpperCase(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }

// Ends the process: shows the last frame and hands over to the machine.
[[noreturn]] void EndProgram(Console& c, int code);

}  // namespace textshow
