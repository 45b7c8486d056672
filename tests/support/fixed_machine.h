// A scripted machine with fixed storage: keys from a bounded script, and a printer that keeps a
// count, a hash and the first bytes of what it took. Nothing in it allocates once it is built,
// so that a run on it shows what the viewer itself allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "support/session_model.h"
#include "support/test_machine.h"

namespace textshow::test {

class FixedMachine : public KeyScriptMachine<FixedMachine> {
 public:
  static constexpr size_t kMaxSteps = 16384;
  static constexpr size_t kPrinterHead = 65536;

  FixedMachine() { LimitSteps(kMaxSteps); }

  // Observations.
  uint64_t waits = 0;
  StreamHash printed;
  uint8_t printerHead[kPrinterHead];  // the first bytes the printer took

  // Machine.
  void Wait(uint16_t milliseconds) override {
    ++waits;
    TestMachine::Wait(milliseconds);
  }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
};

}  // namespace textshow::test
