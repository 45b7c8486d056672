#include "support/fixed_machine.h"

#include <algorithm>

namespace textshow::test {

bool FixedMachine::Add(Step step) {
  if (count_ == kMaxSteps) return false;
  steps_[count_++] = step;
  return true;
}

bool FixedMachine::Key(uint8_t character, uint8_t scanCode) { return Add(Step{Keystroke{character, scanCode}}); }

bool FixedMachine::Type(std::string_view text) {
  for (char ch : text) {
    if (!Key(static_cast<uint8_t>(ch))) return false;
  }
  return true;
}

bool FixedMachine::Break() {
  Step step;
  step.isBreak = true;
  return Add(step);
}

bool FixedMachine::Pause(uint32_t polls) {
  Step step;
  step.pausePolls = polls;
  return polls == 0 || Add(step);
}

Keystroke FixedMachine::ReadKeystroke() {
  while (next_ < count_ && steps_[next_].pausePolls != 0) ++next_;
  ++keyReads;
  OnKeyRead();
  if (next_ == count_) throw KeysExhausted{};
  const Step& step = steps_[next_++];
  if (step.isBreak) breakPending_ = true;
  return step.key;
}

bool FixedMachine::KeystrokeWaiting() {
  ++polls;
  if (next_ == count_) return false;
  Step& front = steps_[next_];
  if (front.pausePolls > 0) {
    if (--front.pausePolls == 0) ++next_;
    return false;
  }
  return true;
}

void FixedMachine::Wait(uint16_t milliseconds) {
  ++waits;
  clockMs += milliseconds;
}

bool FixedMachine::TakeBreak() {
  const bool pending = breakPending_;
  breakPending_ = false;
  return pending;
}

bool FixedMachine::PrinterOpen() {
  ++printerOpenCount;
  printerIsOpen = printerOpens;
  return printerOpens;
}

bool FixedMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  const size_t room = printed.count < kPrinterHead ? kPrinterHead - printed.count : 0;
  std::copy_n(bytes, std::min(room, count), printerHead + printed.count);
  printed.Add(bytes, count);
  return true;
}

bool FixedMachine::PrinterClose() {
  printerIsOpen = false;
  return true;
}

void FixedMachine::Exit(int code, bool afterBreak) {
  endingCleanup.Run();
  OnExit();
  throw MachineExit{code, afterBreak};
}

}  // namespace textshow::test
