// The terminal's mode: raw while the program runs, given back as it was found on every way out
// and while the program is stopped, and taken over again when it continues. The program talks
// to the terminal through descriptors of its own, non-blocking, so that nothing it writes can
// hold it up and the shell's descriptors keep their flags.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/posix/frame_output.h"

namespace textshow {

class TerminalMode {
 public:
  explicit TerminalMode(FrameOutput& output) : output_(output) {}

  // Opens the terminal: keys from standard input's terminal, or from /dev/tty when standard
  // input is no terminal; frames to standard output's terminal. False when there is no terminal
  // to read keys from.
  bool Open();
  int InputFd() const { return in_; }
  int OutputFd() const { return out_; }

  // Remembers the terminal's mode and enters raw mode.
  void Start();
  // The main screen, the cursor and the mode as they were found.
  void GiveBack();
  // Raw mode and the alternate screen again, after whatever ran meanwhile.
  void TakeOver();
  // Stops as the shell's job control expects, with the terminal given back meanwhile. Returns
  // the signal flags that came while stopped; the terminal is still the shell's.
  uint32_t Suspend();
  // What a fatal signal writes and puts back, as it stands now.
  void UpdateEmergencyRestore();

 private:
  void EnterRawMode();
  void SetNonBlocking(bool on);

  FrameOutput& output_;
  termios original_{};
  int in_ = -1;
  int out_ = -1;
  // Where the terminal could not be opened anew, the descriptors are the shell's too: they are
  // non-blocking only while the program has the terminal.
  bool shared_ = false;
};

}  // namespace textshow
