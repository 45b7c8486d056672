// What the small .COM programs beside the DOS programs share (the DOSBox test harness and the
// benchmark's timer): their code segment, the offsets of their data, a DOS call, and the run of
// DOC.EXE.
#pragma once

#include <cstdint>

#include "platform/dos/bios.h"

extern "C" {
void com_exec();  // in com_start.S
extern uint16_t com_exec_block[7];
extern uint16_t com_exec_flags, com_exec_ax;
}

namespace textshow::dos::com {

inline uint16_t Cs() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// In a .COM program every segment is the code segment: a pointer is its offset.
inline uint16_t Off(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

inline Registers Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Interrupt<0x21>(r);
  return r;
}

// Runs DOC.EXE with this program's environment, command tail and FCBs; com_exec_flags holds
// the call's flags (carry: DOS could not run it).
inline void RunDoc() {
  const uint16_t cs = Cs();
  const uint16_t block[7] = {0, 0x80, cs, 0x5C, cs, 0x6C, cs};
  for (int i = 0; i < 7; ++i) com_exec_block[i] = block[i];
  com_exec();
}

}  // namespace textshow::dos::com
