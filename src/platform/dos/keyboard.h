// The keyboard BIOS (interrupt 16h, its enhanced functions where the BIOS has them), the BIOS
// break interrupt, and the vectors the program takes while it runs.
#pragma once

#include "machine/machine.h"

namespace textshow::dos {

class PcKeyboard {
 public:
  // Learns whether the BIOS has the enhanced functions.
  void Start();

  Keystroke Read();  // waits for a key
  bool Waiting();    // consumes nothing
  void Discard();    // empties the BIOS buffer

 private:
  bool enhanced_ = false;
};

// Interrupts 1Bh (Ctrl-Break), 23h (DOS's Ctrl-C exit), 24h (DOS's critical error) and 0 (a
// division that overflowed): taken at start, given back on every way out. Give back is safe to
// call more than once.
void HookVectors();
void GiveBackVectors();

// True once after each Ctrl-Break.
bool TakeBreak();

}  // namespace textshow::dos
