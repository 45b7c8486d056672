// The screen on the Windows console: the program's own screen buffer, made the active one at
// the first frame and given back at the end, which shows the 80 x 25 cells at its top-left
// (80 x 24 without the title row, or a notice when the window is smaller). Only the cells that
// changed are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "platform/windows/windows_api.h"

namespace textshow::windows {

class ConsoleScreen {
 public:

  // The user's screen buffer, which comes back at the end; false when it is no console.
  bool Open(HANDLE userOutput);
  uint8_t StartAttribute() const { return startAttribute_; }

  // The frame is kept and reaches the console at the next Show, which every wait makes: a frame
  // that the program ends after would only flash before the user's buffer comes back.
  void Present(const VideoFrame& frame);
  void Show();
  // The window's size may have changed: it is read again at the next Show.
  void Resized() { sizeKnown_ = false; }
  // Not every console host tells of a window that changed its size without its buffer: the
  // waits ask now and then.
  void CheckSize();
  bool TooSmall();

  void Bell();
  // Console output before the first frame goes to the user's buffer, where the command was typed.
  void Echo(std::string_view bytes);
  // The user's buffer active again, and then `after` written there.
  void GiveBack(std::string_view after = {});

 private:
  void ReadSize();
  void Clear();
  void ShowNotice();
  void ShowCells();
  void ShowCursor();

  HANDLE user_ = INVALID_HANDLE_VALUE;
  HANDLE own_ = INVALID_HANDLE_VALUE;
  bool active_ = false;
  bool givenBack_ = false;
  uint8_t startAttribute_ = 0x07;

  VideoFrame latest_;
  bool haveLatest_ = false;
  bool pending_ = false;

  bool sizeKnown_ = false;
  int columns_ = kScreenColumns, rows_ = kScreenRows;
  int firstRow_ = 1;  // the screen row on the console's top row: 2 without the title row
  bool tooSmall_ = false;
  bool noticeShown_ = false;

  // What the console shows of the 2000 cells; `known_` false: nothing is known of them.
  CHAR_INFO shown_[kScreenRows][kScreenColumns] = {};
  bool known_ = false;
  COORD cursorAt_{-1, -1};
  CONSOLE_CURSOR_INFO cursor_{0, FALSE};
  bool cursorKnown_ = false;
};

}  // namespace textshow::windows
