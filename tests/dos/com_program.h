// What the small .COM programs beside the DOS programs share (the DOSBox test harness and the
// benchmark's timer): their code segment, the offsets of their data, and a DOS call.
#pragma once

#include <cstdint>

#include "platform/dos/bios.h"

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

}  // namespace textshow::dos::com
