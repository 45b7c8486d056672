/*
 * Draws the latest frame in a separate console buffer, leaving the user's own to be made active
 * again at the end. Present only stores a frame; Show creates the buffer when first needed, fits
 * it to the window and writes what differs from shown_, the record of the cells already written.
 * CheckSize merely marks the size as stale, and the next Show or TooSmall measures it again. Open
 * has to come first, since it supplies the user's handle and colours.
 */
#include "platform/windows/console_screen.h"

#include "document/cp437.h"
#include "machine/window_fit.h"

namespace textshow::windows {
namespace {

// Character 0 is drawn as a space. Attribute 0x9E becomes 0x1E while blinking is on and stays
// 0x9E, with a bright background, while it is off.
CHAR_INFO CellOf(uint8_t character, uint8_t attribute, bool blinking) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = character == 0 ? L' ' : static_cast<WCHAR>(CodePointOf(character));
  // The console has no blinking: while the PC would blink, bit 7 shows the plain background.
  cell.Attributes = blinking ? (attribute & 0x7F) : attribute;
  return cell;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

bool ConsoleScreen::Open(HANDLE userOutput) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(userOutput, &info)) return false;
  user_ = userOutput;
  startAttribute_ = static_cast<uint8_t>(info.wAttributes & 0xFF);
  return true;
}

void ConsoleScreen::Present(const VideoFrame& frame) {
  // The print job presents between every two bytes; a frame like the last costs a compare.
  if (haveLatest_ && frame == latest_) return;
  latest_ = frame;
  haveLatest_ = true;
  // Nothing is written here, so of several frames between two calls of Show only the last is
  // drawn.
  pending_ = true;
}

void ConsoleScreen::Show() {
  if (givenBack_ || !haveLatest_) return;
  if (!active_) {
    own_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (own_ == INVALID_HANDLE_VALUE) return;
    // Processed output makes the \a that Bell writes sound instead of being printed as a
    // character.
    SetConsoleMode(own_, ENABLE_PROCESSED_OUTPUT);
    if (!SetConsoleActiveScreenBuffer(own_)) return;
    active_ = true;
    sizeKnown_ = false;
  }
  // Has to precede the test of pending_: a changed layout sets it, so a resize redraws even
  // without a new frame.
  if (!sizeKnown_) ReadSize();
  if (!pending_) return;
  pending_ = false;
  if (tooSmall_) {
    ShowNotice();
    return;
  }
  ShowCells();
  ShowCursor();
}

void ConsoleScreen::CheckSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!active_ || !GetConsoleScreenBufferInfo(own_, &info)) return;
  // The window's edges are inclusive: columns 0 to 79 make 79 - 0 + 1 = 80.
  if (info.srWindow.Right - info.srWindow.Left + 1 != columns_ || info.srWindow.Bottom - info.srWindow.Top + 1 != rows_)
    sizeKnown_ = false;
}

bool ConsoleScreen::TooSmall() {
  if (active_ && !sizeKnown_) ReadSize();
  return active_ && tooSmall_;
}

// The buffer as large as the window, so that nothing scrolls; a new layout starts from a clear
// buffer in the user's colours.
void ConsoleScreen::ReadSize() {
  sizeKnown_ = true;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(own_, &info)) return;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (info.dwSize.X != columns || info.dwSize.Y != rows) {
    SetConsoleScreenBufferSize(own_, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
  }
  const WindowFit fit = FitScreen(columns, rows);
  const bool small = !fit.fits;
  const int firstRow = fit.firstRow;
  // With the same layout shown_ still holds and nothing is cleared. After a notice known_ is
  // false, which forces the clear and full redraw.
  if (columns == columns_ && rows == rows_ && small == tooSmall_ && firstRow == firstRow_ && known_) return;
  columns_ = columns;
  rows_ = rows;
  tooSmall_ = small;
  firstRow_ = firstRow;
  noticeShown_ = false;
  Clear();
  pending_ = true;
}

void ConsoleScreen::Clear() {
  const DWORD cells = static_cast<DWORD>(columns_) * static_cast<DWORD>(rows_);
  DWORD done;
  FillConsoleOutputCharacterW(own_, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(own_, startAttribute_, cells, COORD{0, 0}, &done);
  // The record must match the blanks just written, or ShowCells would skip cells that need
  // drawing.
  for (auto& row : shown_)
    for (CHAR_INFO& cell : row) cell = CellOf(' ', startAttribute_, false);
  known_ = true;
  cursorKnown_ = false;
}

void ConsoleScreen::ShowNotice() {
  if (noticeShown_) return;
  noticeShown_ = true;
  static constexpr wchar_t kNotice[] = L"Please enlarge the window to 80 x 24";
  const DWORD length = static_cast<DWORD>(sizeof kNotice / sizeof kNotice[0] - 1);
  DWORD done;
  // Cut to the window's width: 20 columns get the first 20 of the 36 characters, and the rest does
  // not run on into the next line.
  WriteConsoleOutputCharacterW(own_, kNotice, length < static_cast<DWORD>(columns_) ? length : columns_, COORD{0, 0},
                               &done);
  // The console accepts cursor sizes from 1 to 100 even for a hidden cursor, so a size of 0 is
  // replaced by 25.
  CONSOLE_CURSOR_INFO hidden{cursor_.dwSize == 0 ? 25 : cursor_.dwSize, FALSE};
  SetConsoleCursorInfo(own_, &hidden);
  cursorKnown_ = false;
  // The cells are written afresh once the window is large enough.
  known_ = false;
}

// Each row's cells from the first to the last that changed, in one write.
void ConsoleScreen::ShowCells() {
  const bool blinking = latest_.blinkEnabled;
  for (int row = firstRow_; row <= kScreenRows; ++row) {
    CHAR_INFO cells[kScreenColumns];
    int first = -1, last = -1;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const CHAR_INFO cell = CellOf(latest_.Char(column, row), latest_.Attr(column, row), blinking);
      cells[column - 1] = cell;
      // If only columns 5 and 9 changed, first is 4 and last is 8, and the one write covers all
      // five cells, the unchanged ones between them included.
      if (!SameCell(cell, shown_[row - 1][column - 1])) {
        if (first < 0) first = column - 1;
        last = column - 1;
      }
    }
    if (first < 0) continue;
    const SHORT y = static_cast<SHORT>(row - firstRow_);
    SMALL_RECT region{static_cast<SHORT>(first), y, static_cast<SHORT>(last), y};
    if (WriteConsoleOutputW(own_, cells, COORD{kScreenColumns, 1}, COORD{static_cast<SHORT>(first), 0}, &region)) {
      // Recorded only after a successful write, so that a failed row still counts as changed at
      // the next drawing.
      for (int c = first; c <= last; ++c) shown_[row - 1][c] = cells[c];
    }
  }
}

void ConsoleScreen::ShowCursor() {
  // The BIOS shape in scan lines of an 8-line cell (14 on monochrome) as the console's percentage.
  const int lines = latest_.cursorEndLine - latest_.cursorStartLine + 1;
  const int height = latest_.cursorEndLine > 7 ? 14 : 8;
  const bool visible = latest_.CursorVisible() && latest_.cursorRow >= firstRow_;
  CONSOLE_CURSOR_INFO shape{static_cast<DWORD>(visible ? (lines * 100 + height - 1) / height : 25),
                            visible ? TRUE : FALSE};
  if (shape.dwSize > 100) shape.dwSize = 100;
  if (visible) {
    const COORD at{static_cast<SHORT>(latest_.cursorColumn - 1), static_cast<SHORT>(latest_.cursorRow - firstRow_)};
    if (!cursorKnown_ || at.X != cursorAt_.X || at.Y != cursorAt_.Y) SetConsoleCursorPosition(own_, at);
    cursorAt_ = at;
  }
  if (!cursorKnown_ || shape.dwSize != cursor_.dwSize || shape.bVisible != cursor_.bVisible) {
    SetConsoleCursorInfo(own_, &shape);
  }
  cursor_ = shape;
  cursorKnown_ = true;
}

void ConsoleScreen::Bell() {
  // Brings the screen up to date before the sound. Without an active buffer of its own the bell
  // goes to the user's.
  Show();
  DWORD done;
  WriteConsoleW(active_ ? own_ : user_, L"\a", 1, &done, nullptr);
}

void ConsoleScreen::Echo(std::string_view bytes) {
  // Text goes straight to the user's buffer, so it is dropped while the other one is showing.
  if (active_ || user_ == INVALID_HANDLE_VALUE) return;
  for (char ch : bytes) {
    if (ch == '\a') continue;  // the bell is Bell's
    DWORD done;
    WriteFile(user_, &ch, 1, &done, nullptr);
  }
}

void ConsoleScreen::GiveBack(std::string_view after) {
  if (givenBack_) return;
  // Set for good: a second call does nothing, and Show can no longer create or draw a buffer.
  givenBack_ = true;
  if (active_) {
    SetConsoleActiveScreenBuffer(user_);
    CloseHandle(own_);
    active_ = false;
  }
  DWORD done;
  // Written after the switch, so the text appears in the buffer the user now sees.
  if (!after.empty()) WriteFile(user_, after.data(), static_cast<DWORD>(after.size()), &done, nullptr);
}

}  // namespace textshow::windows
