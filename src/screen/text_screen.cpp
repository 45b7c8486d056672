// The text screen: direct writes into the video memory, the adapter, the blink switch, the
// cursor shapes, and the console window with its cursor, row scrolling and console output.
#include <algorithm>
#include <cstring>

#include "document/decimal.h"
#include "screen/console.h"

namespace textshow {
namespace {

constexpr uint8_t kModeSetAttr = 0x07;  // the BIOS blanks the screen in light grey on black

// Each cell is two bytes, the character and then its attribute. Nothing is clipped here, so
// callers pass extents taken from the window or the screen.
void BlankCells(Console& c, int column, int row, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) {
    const int offset = VideoFrame::Offset(column + i, row);
    c.video.cells[offset] = ' ';
    c.video.cells[offset + 1] = attr;
  }
}

// Moves the window's rows from `from` to `to` (inclusive) by one row in the given direction.
void CopyRow(Console& c, int fromRow, int toRow) {
  const ConsoleWindow& w = c.window;
  // In bytes, two to a cell: a window from column 1 to 80 gives 160.
  const int width = (w.right - w.left + 1) * 2;
  std::memmove(&c.video.cells[VideoFrame::Offset(w.left, toRow)],
               &c.video.cells[VideoFrame::Offset(w.left, fromRow)], width);
}

// Notes in the frame that the window's rows from `fromRow` to its bottom moved by one row. Only a
// move of whole screen rows can be repeated by a terminal; any other leaves the rows unknown.
void RecordScroll(Console& c, int fromRow, RowScroll::Kind kind) {
  const ConsoleWindow& w = c.window;
  if (fromRow >= w.bottom) return;  // one row is blanked, nothing moves
  const bool wholeRows = w.left == 1 && w.right == kScreenColumns;
  const RowScroll move = wholeRows ? RowScroll{kind, static_cast<uint8_t>(fromRow), w.bottom, 1}
                                   : RowScroll{RowScroll::Kind::Unknown};
  // Moves made between two frames are folded into one record, which PresentFrame clears.
  c.video.scroll = c.video.scroll.Then(move);
}

void ScrollWindowUp(Console& c, int fromRow) {
  const ConsoleWindow& w = c.window;
  // Copied from the top down, so each row is read before it is overwritten. With fromRow 1 and
  // bottom 25, rows 2 to 25 land in 1 to 24 and row 25 is blanked; with fromRow at the bottom only
  // the blanking happens.
  for (int row = fromRow; row < w.bottom; ++row) CopyRow(c, row + 1, row);
  BlankCells(c, w.left, w.bottom, w.right - w.left + 1, c.CurrentAttr);
  RecordScroll(c, fromRow, RowScroll::Kind::Up);
}

void CheckBreak(Console& c) {
  if (c.breaking || !c.machine.TakeBreak()) return;
  // Set before anything is written, because ConsoleWrite ends in CheckBreak again; the flag makes
  // that nested call return at once.
  c.breaking = true;
  c.machine.DiscardKeystrokes();
  // Drops the second half of an extended key whose 0 has already been handed out.
  c.PendingScanCode = 0;
  // The machine's ending cleanup closes an open output before the process ends.
  ConsoleWrite(c, "^C\r\n");
  PresentFrame(c);
  c.machine.Exit(255, true);
}

void WriteByte(Console& c, uint8_t b) {
  VideoFrame& v = c.video;
  const ConsoleWindow& w = c.window;
  switch (b) {
    case 7:
      c.machine.Bell();
      return;
    case 8:
      // Backspace only moves the cursor, erasing nothing, and stops at the window's left edge.
      if (v.cursorColumn > w.left) --v.cursorColumn;
      return;
    case 13:
      v.cursorColumn = w.left;
      return;
    // A line feed keeps the column, so a new line needs "\r\n".
    case 10:
      break;
    default: {
      const int offset = VideoFrame::Offset(v.cursorColumn, v.cursorRow);
      v.cells[offset] = b;
      v.cells[offset + 1] = c.CurrentAttr;
      // Wrapping happens as soon as the last column is filled, not at the next character. In a
      // full-screen window, a character written at column 80 of row 25 scrolls the screen at once
      // and leaves the cursor at column 1 of row 25.
      if (++v.cursorColumn <= w.right) return;
      v.cursorColumn = w.left;
      break;
    }
  }
  // One row down; below the bottom row the window scrolls up.
  if (v.cursorRow < w.bottom) {
    ++v.cursorRow;
  } else {
    ScrollWindowUp(c, w.top);
  }
}

}  // namespace

void PresentFrame(Console& c) {
  c.machine.Present(c.video);
  // Cleared only after Present has been given the frame; clearing it earlier would lose the
  // recorded moves.
  c.video.scroll = RowScroll{};
}

void SetTextAttributes(Console& c, uint8_t text, uint8_t status) {
  c.video.textAttribute = text;
  c.video.statusAttribute = status;
}

void ScreenStartup(Console& c) {
  // Bit 7 is masked off, so a start attribute of 0x9F becomes 0x1F.
  c.NormalAttr = c.machine.StartAttribute() & 0x7F;
  c.CurrentAttr = c.NormalAttr;
  c.window = ConsoleWindow{};
  DetectAdapter(c);
  // Must follow DetectAdapter, which settles VideoBase.
  c.CursorStartLine = c.VideoBase == 0xB000 ? 12 : 6;
}

void WriteAt(Console& c, uint8_t column, uint8_t row, uint8_t attribute, std::string_view text) {
  // Nothing is stored outside the 2000 cells; within them a text runs on into the next row.
  int offset = (row - 1) * 160 + (column - 1) * 2;
  size_t skipped = 0;
  // Text that starts before the first cell loses its leading characters: column 0 of row 1 gives
  // offset -2, so one is skipped and the rest starts at cell 0.
  if (offset < 0) {
    skipped = static_cast<size_t>(-offset / 2);
    offset = 0;
  }
  // Both tests also protect the count below, whose unsigned arithmetic would otherwise wrap to a
  // huge number.
  if (skipped >= text.size() || offset >= kVideoBytes) return;
  const size_t count = std::min(text.size() - skipped, static_cast<size_t>((kVideoBytes - offset) / 2));
  const char* from = text.data() + skipped;
  uint8_t* cell = &c.video.cells[offset];
  for (size_t i = 0; i < count; ++i, cell += 2) {
    cell[0] = static_cast<uint8_t>(from[i]);
    cell[1] = attribute;
  }
}

void FillAt(Console& c, uint8_t column, uint8_t row, uint8_t attribute, char character, uint8_t count) {
  int offset = (row - 1) * 160 + (column - 1) * 2;
  for (int i = 0; i < count; ++i, offset += 2) {
    // Cells before the screen still use up the count, as in WriteAt.
    if (offset < 0) continue;
    if (offset >= kVideoBytes) break;
    c.video.cells[offset] = static_cast<uint8_t>(character);
    c.video.cells[offset + 1] = attribute;
  }
}

ShortString RepeatChar(char character, uint8_t count) {
  ShortString s;
  for (int i = 0; i < count; ++i) s.Append(character);
  return s;
}

// Depends on DetectAdapter having run; until then the default VideoBase answers true.
bool IsColourAdapter(const Console& c) { return c.VideoBase == 0xB800; }

bool IsEgaOrVga(Console& c) { return c.machine.AnswersEgaVgaQueries(); }

void DetectAdapter(Console& c) {
  // Mode 7 is the monochrome text mode, whose memory lies at segment B000.
  if (c.machine.StartVideoMode() == 7) {
    c.VideoBase = 0xB000;
    c.SnowCheck = false;
  } else {
    c.VideoBase = 0xB800;
    c.SnowCheck = !IsEgaOrVga(c);
  }
}

void BlinkOff(Console& c, uint8_t adapterClass) {
  if (adapterClass == 2 || adapterClass == 3) c.video.blinkEnabled = false;
}

void BlinkOn(Console& c, uint8_t adapterClass) {
  if (adapterClass == 2 || adapterClass == 3) c.video.blinkEnabled = true;
}

void CursorOn(Console& c) {
  c.video.cursorStartLine = c.CursorStartLine;
  c.video.cursorEndLine = c.VideoBase == 0xB000 ? 13 : 7;
}

void CursorOff(Console& c) {
  // The start line lies past the end line, which leaves the cursor no lines. CursorStartLine is
  // untouched, so CursorOn can bring the shape back.
  c.video.cursorStartLine = 14;
  c.video.cursorEndLine = 0;
}

void PutCursor(Console& c, uint8_t column, uint8_t row) {
  const int screenColumn = c.window.left + column - 1;
  const int screenRow = c.window.top + row - 1;
  // A position outside the window leaves the cursor where it was. Zero needs its own test: in a
  // window starting at column 10, column 0 would give screen column 9.
  if (column == 0 || row == 0 || screenColumn > c.window.right || screenRow > c.window.bottom) return;
  c.video.cursorColumn = static_cast<uint8_t>(screenColumn);
  c.video.cursorRow = static_cast<uint8_t>(screenRow);
}

uint8_t CursorColumn(const Console& c) { return c.video.cursorColumn - c.window.left + 1; }

uint8_t CursorRow(const Console& c) { return c.video.cursorRow - c.window.top + 1; }

void SetVideoMode(Console& c, uint16_t /*mode*/) {
  for (int row = 1; row <= kScreenRows; ++row) BlankCells(c, 1, row, kScreenColumns, kModeSetAttr);
  c.video.cursorColumn = 1;
  c.video.cursorRow = 1;
  c.window = ConsoleWindow{};
  // The cells were blanked with kModeSetAttr, but later console output uses NormalAttr, which may
  // differ.
  c.CurrentAttr = c.NormalAttr;
}

void SetWindow(Console& c, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  // A bad rectangle is refused whole, keeping the old window and cursor.
  if (left < 1 || left > right || right > kScreenColumns || top < 1 || top > bottom || bottom > kScreenRows) return;
  c.window = ConsoleWindow{left, top, right, bottom};
  c.video.cursorColumn = left;
  c.video.cursorRow = top;
}

void InsertRow(Console& c) {
  const ConsoleWindow& w = c.window;
  const int cursorRow = c.video.cursorRow;
  // Copied from the bottom up, the reverse of ScrollWindowUp, so that no row is overwritten before
  // it is read. The cursor stays on the new blank row.
  for (int row = w.bottom; row > cursorRow; --row) CopyRow(c, row - 1, row);
  BlankCells(c, w.left, cursorRow, w.right - w.left + 1, c.CurrentAttr);
  RecordScroll(c, cursorRow, RowScroll::Kind::Down);
}

void DeleteRow(Console& c) { ScrollWindowUp(c, c.video.cursorRow); }

void ConsoleWrite(Console& c, std::string_view text) {
  c.machine.ConsoleEcho(text);
  for (char ch : text) WriteByte(c, static_cast<uint8_t>(ch));
  // Checked once after the whole text, so a break never cuts a write short.
  CheckBreak(c);
}

void ConsoleWrite(Console& c, char character) { ConsoleWrite(c, std::string_view(&character, 1)); }

void ConsoleWrite(Console& c, long number, int width) {
  const bool negative = number < 0;
  // Negating as unsigned also gives the right magnitude for the lowest long, where signed negation
  // would overflow.
  const Decimal d(negative ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number));
  char text[48];
  int length = 0;
  // For -5 in width 4 this pads 4 - 1 - 1 = 2 blanks. A number wider than its field is written in
  // full, and the cap of 24 blanks leaves room in the buffer for the sign and digits.
  for (int pad = width - d.length - negative; pad > 0 && length < 24; --pad) text[length++] = ' ';
  if (negative) text[length++] = '-';
  for (int i = 0; i < d.length; ++i) text[length++] = d.digits[i];
  ConsoleWrite(c, std::string_view(text, length));
}

uint8_t ReadKeyByte(Console& c) {
  uint8_t result;
  if (c.PendingScanCode != 0) {
    result = c.PendingScanCode;
    c.PendingScanCode = 0;
  } else {
    // Shown before the read blocks, so the user sees everything written so far.
    PresentFrame(c);
    const Keystroke k = c.machine.ReadKeystroke();
    if (k.character != 0) {
      result = k.character;
    } else if (k.scan == 0) {
      result = 3;  // the Ctrl-Break keystroke
    } else {
      // An extended key takes two calls: this one returns 0, the next one the scan code without
      // reading the machine.
      c.PendingScanCode = k.scan;
      result = 0;
    }
  }
  CheckBreak(c);
  return result;
}

uint8_t GetKey(Console& c) {
  const uint8_t b = ReadKeyByte(c);
  if (b == 0) {
    const uint8_t scan = ReadKeyByte(c);
    // The returned byte alone is ambiguous: "K" and the Left key both give 75. Callers must look
    // at ExtendedKey before the next GetKey changes it.
    c.ExtendedKey = true;
    return scan;
  }
  c.ExtendedKey = false;
  return b;
}

bool KeyWaiting(Console& c) {
  // The second half of an extended key counts as waiting.
  if (c.PendingScanCode != 0) return true;
  PresentFrame(c);
  return c.machine.KeystrokeWaiting();
}

void WaitMs(Console& c, uint16_t milliseconds) {
  if (milliseconds == 0) return;
  PresentFrame(c);
  c.machine.Wait(milliseconds);
}

void Beep(Console& c) { ConsoleWrite(c, '\a'); }

void EndProgram(Console& c, int code) {
  PresentFrame(c);
  c.machine.Exit(code, false);
  std::abort();  // a machine's Exit does not return
}

}  // namespace textshow
