// The terminal's mode: raw while the program runs, given back as it was found on every way out
// and while the program is stopped, and taken over again when it continues.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/frame_output.h"

namespace textshow {

class TerminalMode {
 public:
  explicit TerminalMode(FrameOutput& output) : output_(output) {}

  // Remembers the terminal's mode and enters raw mode.
  void Start();
  // The main screen, the cursor and the mode as they were found.
  void GiveBack();
  // Raw mode and the alternate screen again, after whatever ran meanwhile.
  void TakeOver();
  // Stops as the shell's job control expects, with the terminal given back meanwhile. Returns
  // the signal flags that came while stopped, still to be acted on.
  uint32_t Suspend();
  // What a fatal signal writes and puts back, as it stands now.
  void UpdateEmergencyRestore();

 private:
  void EnterRawMode();

  FrameOutput& output_;
  termios original_{};
};

}  // namespace textshow
