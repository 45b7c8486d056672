// The wait for input: keys from the terminal through the decoder, signals acted on as they
// come, and the frame shown before each wait, whether for a key, for time or for the printer.
#pragma once

#include <cstdint>

#include "platform/frame_output.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/terminal_mode.h"

namespace textshow {

class InputWait {
 public:
  InputWait(FrameOutput& output, TerminalMode& mode, uint64_t escTimeoutMs = kEscTimeoutMs)
      : output_(output), mode_(mode), keys_(escTimeoutMs) {}

  // Installs the signal handlers.
  void Start();

  Keystroke ReadKeystroke();  // blocks until a key is ready
  bool KeystrokeWaiting();
  void DiscardKeystrokes();
  void Wait(uint16_t milliseconds);
  bool TakeBreak();
  void ActOnSignals();

  // The printer device's waiter; context: the InputWait.
  static bool PrinterWaiter(int fd, void* context);

 private:
  // While the printer takes no bytes, or its command has not ended, the program stays alive:
  // signals are acted on, keys are read, and Esc or Ctrl-C give the printer up.
  bool WaitForPrinter(int fd);
  void Suspend();
  [[noreturn]] void EndAtNotice();
  void ShowFrame();
  void ReadInput();
  bool KeyReady() const;
  void Service();
  void WaitUntil(uint64_t deadline, bool wantKey);

  FrameOutput& output_;
  TerminalMode& mode_;
  KeyDecoder keys_;
  int wakeFd_ = -1;
  uint32_t carried_ = 0;  // signal flags taken while stopped, still to act on
};

}  // namespace textshow
