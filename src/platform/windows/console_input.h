// Keys and control events on the Windows console: key events read as BIOS keystrokes into a
// queue of their own, Ctrl-C and Ctrl-Break as the break, the window's close and the end of the
// session as an ending, and the waits for keys, for time and for an output that takes no bytes,
// all on the console's input handle together with the control events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/ending_cleanup.h"
#include "machine/key_queue.h"
#include "machine/machine.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/windows_api.h"

namespace textshow::windows {

class ConsoleInput {
 public:
  explicit ConsoleInput(ConsoleScreen& screen) : screen_(screen) {}

  // The console's input (CONIN$ when standard input is redirected) in the mode the viewer
  // needs, and the control handler; false without a console to read keys from.
  bool Open();
  void GiveBack();  // the input mode as it was

  Keystroke ReadKeystroke();
  bool KeystrokeWaiting();
  void DiscardKeystrokes();
  void Wait(uint16_t milliseconds);
  bool TakeBreak();

  // An output's pending write: served with keys and control events. False gives it up (Esc, the
  // break, an ending).
  static bool RoomWaiter(HANDLE event, void* self) { return static_cast<ConsoleInput*>(self)->WaitForRoom(event); }

  // Runs the cleanup an open output registered, once; every ending runs it first.
  void SetEndingCleanup(void (*cleanup)(void*), void* context) { cleanup_.Set(cleanup, context); }
  void BeginEnding();
  [[noreturn]] void End(int code, std::string_view after = {});

 private:
  bool WaitForRoom(HANDLE event);
  // Reads every event the console has, without waiting.
  void Pump();
  bool KeyReady();
  // Shows the frame, then waits for input, a control event or `extra` until `deadline`
  // (GetTickCount64; 0: none). True when `extra` was signalled.
  bool WaitOnce(uint64_t deadline, HANDLE extra = nullptr);
  void ActOnControl();

  ConsoleScreen& screen_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD savedMode_ = 0;
  bool modeSet_ = false;

  KeyQueue keys_;
  bool ending_ = false;
  uint64_t endDeadline_ = 0;

  EndingCleanup cleanup_;
};

}  // namespace textshow::windows
