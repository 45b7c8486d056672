// A machine whose keys, waits, break and ending cleanup all belong to one input object, as on
// the platforms that wait for their own input and events together (the POSIX terminal and the
// Windows console): these operations are that object's, forwarded once here.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace textshow {

template <class Input>
class InputMachine : public Machine {
 public:
  Keystroke ReadKeystroke() override { return input_.ReadKeystroke(); }
  bool KeystrokeWaiting() override { return input_.KeystrokeWaiting(); }
  void DiscardKeystrokes() override { input_.DiscardKeystrokes(); }
  void Wait(uint16_t milliseconds) override { input_.Wait(milliseconds); }
  bool TakeBreak() override { return input_.TakeBreak(); }
  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override {
    input_.SetEndingCleanup(cleanup, context);
  }

 protected:
  // `input` is the machine's own member: only its place is kept here, so that it may be made
  // after the parts it takes.
  explicit InputMachine(Input& input) : input_(input) {}

 private:
  Input& input_;
};

}  // namespace textshow
