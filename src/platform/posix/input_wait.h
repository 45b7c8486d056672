// The wait for input: keys from the terminal through the decoder, signals acted on as they
// come, and the frame shown before each wait, whether for a key, for time or for an output that
// takes no bytes. Every wait, the terminal's own included, is one poll on everything that can
// end it, so that nothing blocks without a way out; and every end of the process passes through
// the ending here: the cleanup that closes an open output, then the terminal given back.
#pragma once

#include <cstdint>

#include "platform/posix/frame_output.h"
#include "platform/posix/keys.h"
#include "machine/ending_cleanup.h"
#include "machine/machine.h"
#include "platform/posix/terminal_mode.h"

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

  // Waits until `fd` takes bytes, or a short while where it cannot tell (-1: no descriptor, as
  // for a command that has not ended); keys and signals are served meanwhile. False when Esc or
  // Ctrl-C gave the output up, or, once the program is ending, when the output's time is up.
  bool WaitForRoom(int fd);

  // Run once by the ending, before the terminal is given back.
  void SetEndingCleanup(void (*cleanup)(void* context), void* context) { cleanup_.Set(cleanup, context); }
  // The program ends from here on: the cleanup runs, and outputs are waited for a short while
  // at most.
  void BeginEnding();
  // Ends the process by `signal`, the terminal given back.
  [[noreturn]] void EndBy(int signal);

  // Waiters for WriteAll; context: the InputWait. The printer's and the file's; the frames';
  // and the terminal's while it is given back.
  static bool RoomWaiter(int fd, void* context);
  static bool TerminalWaiter(int fd, void* context);
  static bool GiveBackWaiter(int fd, void* context);

 private:
  bool WaitForTerminal(int fd);
  bool WaitForGiveBack(int fd);
  bool WaitForRoomWhileEnding(int fd);
  void Suspend();
  [[noreturn]] void EndByEscape();
  void TakeOver();
  void ShowFrame();
  void ReadInput(bool evenWhenFull);
  void TakeBytes(const uint8_t* bytes, size_t count, bool evenWhenFull);
  void FeedHeld(bool evenWhenFull);
  void FeedKeys(const uint8_t* bytes, size_t count, uint64_t now);
  bool KeyReady() const;
  void Service(bool inputReady, bool show = true);
  void WaitUntil(uint64_t deadline, bool wantKey);

  FrameOutput& output_;
  TerminalMode& mode_;
  KeyDecoder keys_;
  int wakeFd_ = -1;
  uint32_t carried_ = 0;  // signal flags taken where they could not be acted on, still to act on
  EndingCleanup cleanup_;
  // Bytes read while the key queue is full wait here undecoded, so that the terminal is read on
  // and a break typed behind them is taken at once. Keys typed beyond them are lost, as behind
  // a full BIOS buffer; the break never is.
  static constexpr size_t kHeldBytes = 8192;
  uint8_t held_[kHeldBytes];
  size_t heldStart_ = 0;
  size_t heldEnd_ = 0;
  bool ending_ = false;
  uint64_t outputDeadline_ = 0;    // once ending: when outputs are given up
  uint64_t giveBackDeadline_ = 0;  // while given back: when the terminal is given up
  uint64_t stalledSince_ = 0;      // while a frame waits: since when the terminal took no bytes
  bool endingByEscape_ = false;    // Esc gave a terminal that does not read up
};

}  // namespace textshow
