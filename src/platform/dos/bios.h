// The PC beneath the DOS program: software interrupts with the registers they take and give,
// memory outside the program's own segment, and the I/O ports. Real mode, 16-bit segments; the
// program's code runs with ES = DS = SS, so every call here leaves ES as it found it.
#pragma once

#include <cstdint>

namespace textshow::dos {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint16_t es = 0;     // in: 0 keeps the program's own; out: what the call left there
  uint16_t flags = 0;  // out
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  bool carry() const { return (flags & 0x0001) != 0; }
  bool zero() const { return (flags & 0x0040) != 0; }
};
static_assert(sizeof(Registers) == 16);

}  // namespace textshow::dos

// The registers of the interrupt under way, at a fixed address: the call reaches them without a
// base register, while it pushes.
extern "C" textshow::dos::Registers textshow_dos_registers;

namespace textshow::dos {

// INT n. BP and ES are saved around it: some video BIOSes lose BP in a scroll.
template <uint8_t N>
[[gnu::noinline]] void Interrupt(Registers& r) {
  textshow_dos_registers = r;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "movw textshow_dos_registers+12, %%ax\n\t"
      "testw %%ax, %%ax\n\t"
      "jz 1f\n\t"
      "movw %%ax, %%es\n"
      "1:\n\t"
      "movw textshow_dos_registers+0, %%ax\n\t"
      "movw textshow_dos_registers+2, %%bx\n\t"
      "movw textshow_dos_registers+4, %%cx\n\t"
      "movw textshow_dos_registers+6, %%dx\n\t"
      "movw textshow_dos_registers+8, %%si\n\t"
      "movw textshow_dos_registers+10, %%di\n\t"
      "int %[n]\n\t"
      "pushfw\n\t"
      "movw %%ax, textshow_dos_registers+0\n\t"
      "movw %%bx, textshow_dos_registers+2\n\t"
      "movw %%cx, textshow_dos_registers+4\n\t"
      "movw %%dx, textshow_dos_registers+6\n\t"
      "movw %%si, textshow_dos_registers+8\n\t"
      "movw %%di, textshow_dos_registers+10\n\t"
      "movw %%es, %%ax\n\t"
      "movw %%ax, textshow_dos_registers+12\n\t"
      "popw %%ax\n\t"
      "movw %%ax, textshow_dos_registers+14\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      :
      : [n] "i"(N)
      : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
  r = textshow_dos_registers;
}

// The segment the program's data lives in (DS = SS = ES).
inline uint16_t DataSegment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "r"(static_cast<uint32_t>(offset)) : "memory");
  return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(static_cast<uint32_t>(offset)) : "memory");
  return value;
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)" : : "r"(segment), "q"(value), "r"(static_cast<uint32_t>(offset)) : "memory");
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %1, %%fs:(%2)" : : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset)) : "memory");
}

inline uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void OutPort(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

inline void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
inline void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

// A vector of the interrupt table, as segment and offset.
struct Vector {
  uint16_t offset = 0, segment = 0;
};

inline Vector GetVector(uint8_t n) { return Vector{PeekWord(0, n * 4), PeekWord(0, n * 4 + 2)}; }

// Both words at once, with interrupts off, so that no interrupt sees half a vector.
inline void SetVector(uint8_t n, Vector v) {
  DisableInterrupts();
  PokeWord(0, n * 4, v.offset);
  PokeWord(0, n * 4 + 2, v.segment);
  EnableInterrupts();
}

}  // namespace textshow::dos
