// A scripted machine with fixed storage: keys from a bounded list, a printer that keeps a count,
// a hash and the first bytes of what it took, a clock that jumps, and an Exit that unwinds.
// Nothing in it allocates once it is built, so that a run on it shows what the viewer itself
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "support/test_machine.h"
#include "support/session_model.h"

namespace textshow::test {

// Thrown by Exit: the caller catches the end of the process with its exit code.
struct MachineExit {
  int code;
  bool afterBreak;
};
// Thrown when the program waits for a key that the script does not have.
struct KeysExhausted {};

class FixedMachine : public TestMachine {
 public:
  static constexpr size_t kMaxSteps = 16384;
  static constexpr size_t kPrinterHead = 65536;

  // Script; false when the list is full.
  bool Key(uint8_t character, uint8_t scanCode = 0);
  bool Ext(uint8_t scanCode) { return Key(0, scanCode); }
  bool Type(std::string_view text);
  bool Esc() { return Key(27, 1); }
  bool Enter() { return Key(13, 28); }
  bool Break();
  // The next `polls` calls of KeystrokeWaiting answer false although keys are queued: the keys
  // after this point come while the program is busy.
  bool Pause(uint32_t polls);
  size_t StepsLeft() const { return count_ - next_; }

  // Settings.
  uint8_t videoMode = 3;
  uint8_t startAttr = 0x07;
  uint8_t printerStatus = 0x90;
  bool printerOpens = true;

  // Observations.
  VideoFrame shown;
  uint64_t keyReads = 0;
  uint64_t polls = 0;
  uint64_t waits = 0;
  uint64_t clockMs = 0;
  int bells = 0;
  int printerOpenCount = 0;
  bool printerIsOpen = false;
  StreamHash printed;
  uint8_t printerHead[kPrinterHead];  // the first bytes the printer took

  // Called at each key read with the frame shown, before the key is taken.
  virtual void OnKeyRead() {}
  // Called by Exit just before it throws.
  virtual void OnExit() {}

  // Machine.
  uint8_t StartVideoMode() override { return videoMode; }
  bool AnswersEgaVgaQueries() override { return true; }
  uint8_t StartAttribute() override { return startAttr; }
  void Present(const VideoFrame& frame) override { shown = frame; }
  void ConsoleEcho(std::string_view) override {}
  Keystroke ReadKeystroke() override;
  bool KeystrokeWaiting() override;
  void DiscardKeystrokes() override { next_ = count_; }
  void Wait(uint16_t milliseconds) override;
  void Bell() override { ++bells; }
  bool TakeBreak() override;
  uint8_t PrinterStatus() override { return printerStatus; }
  bool PrinterOpen() override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  bool PrinterClose() override;
  [[noreturn]] void Exit(int code, bool afterBreak) override;

 private:
  struct Step {
    Keystroke key;
    bool isBreak = false;
    uint32_t pausePolls = 0;  // a pause, not a key
  };
  bool Add(Step step);

  Step steps_[kMaxSteps];
  size_t count_ = 0;
  size_t next_ = 0;
  bool breakPending_ = false;
};

}  // namespace textshow::test
