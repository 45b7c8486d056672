/*
 * Start reads one BIOS flag that picks the interrupt 16h functions for Read and Waiting, so it
 * comes before them. Four interrupt vectors are saved in a table and replaced, then restored from
 * it. A break arrives through a flag in the code segment.
 */
#include "platform/dos/keyboard.h"

#include "platform/dos/bios.h"

extern "C" {
// In the code segment (start.S): the handlers run with any DS.
extern char textshow_dos_break_flag[];
void textshow_dos_break_handler();
void textshow_dos_ctrl_c_handler();
void textshow_dos_critical_handler();
void textshow_dos_divide_handler();
}

namespace textshow::dos {
namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kKeyboardFlags3 = 0x0096;  // bit 4: an enhanced keyboard is installed

struct Hook {
  uint8_t number;
  void (*handler)();
  Vector saved;
};
Hook hooks[] = {
    {0x1B, &textshow_dos_break_handler, {}},
    {0x23, &textshow_dos_ctrl_c_handler, {}},
    {0x24, &textshow_dos_critical_handler, {}},
    {0x00, &textshow_dos_divide_handler, {}},
};
bool hooked = false;

uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace

void HookVectors() {
  // A second pass would save the program's own handlers as the old vectors, and the originals
  // would be lost.
  if (hooked) return;
  const uint16_t cs = CodeSegment();
  for (Hook& h : hooks) {
    h.saved = GetVector(h.number);
    SetVector(h.number, Vector{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(h.handler)), cs});
  }
  hooked = true;
}

void GiveBackVectors() {
  if (!hooked) return;
  for (const Hook& h : hooks) SetVector(h.number, h.saved);
  hooked = false;
}

bool TakeBreak() {
  uint8_t flag;
  // With interrupts off, no break can arrive between the read and the clear and be lost.
  DisableInterrupts();
  asm volatile("movb %%cs:textshow_dos_break_flag, %0\n\tmovb $0, %%cs:textshow_dos_break_flag" : "=q"(flag) : : "memory");
  EnableInterrupts();
  return flag != 0;
}

void PcKeyboard::Start() { enhanced_ = (PeekByte(kBiosData, kKeyboardFlags3) & 0x10) != 0; }

Keystroke PcKeyboard::Read() {
  Registers r;
  // Function 10h also returns keys such as F11, which 00h leaves out.
  r.ax = enhanced_ ? 0x1000 : 0x0000;
  Interrupt<0x16>(r);
  Keystroke k{r.al(), r.ah()};
  // The enhanced functions tell the grey keys by E0h; the program knows them as extended keys.
  if (k.character == 0xE0 && k.scan != 0) k.character = 0;
  return k;
}

bool PcKeyboard::Waiting() {
  Registers r;
  r.ax = enhanced_ ? 0x1100 : 0x0100;
  Interrupt<0x16>(r);
  // The BIOS sets the zero flag when no key waits.
  return !r.zero();
}

void PcKeyboard::Discard() {
  while (Waiting()) Read();
}

}  // namespace textshow::dos
