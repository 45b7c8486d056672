// The timer in DOSBox: runs DOC.EXE with the timer's own command line, types the keys of the
// file KEYS (pairs of bytes, character and scan code) into the BIOS keyboard one at a time, each
// when the program waits for a key with the buffer empty, and writes to TIMES a stamp (the
// BIOS tick count, a dword, and PIT channel 0's count, a word) before the program starts, at
// every such wait and after the program has ended. Channel 0 is set to count down by one (mode
// 2, the same 18.2 ticks a second) for the run, so that its count tells the time within a tick.
#include <cstdint>

#include "com_program.h"
#include "platform/dos/bios.h"

using namespace textshow::dos;
using namespace textshow::dos::com;

extern "C" {
textshow::dos::Registers textshow_dos_registers;
extern uint32_t timer_old16;
extern uint16_t timer_keys[64], timer_key_count, timer_stamp_count;
extern uint8_t timer_stamps[6 * 80];
void timer_hook16();
void timer_stamp();
}

namespace {

void SetChannel0(uint8_t mode) {
  DisableInterrupts();
  OutPort(0x43, mode);
  OutPort(0x40, 0);  // 65536
  OutPort(0x40, 0);
  EnableInterrupts();
}

}  // namespace

extern "C" [[noreturn]] void com_main() {
  const uint16_t cs = Cs();
  static const char keysName[] = "KEYS";
  Registers r = Dos(0x3D00, 0, 0, Off(keysName));
  if (!r.carry()) {
    const uint16_t handle = r.ax;
    uint8_t keys[128];
    r = Dos(0x3F00, handle, sizeof keys, Off(keys));
    if (!r.carry()) {
      timer_key_count = r.ax / 2;
      for (uint16_t i = 0; i < timer_key_count; ++i) timer_keys[i] = static_cast<uint16_t>(keys[2 * i] | (keys[2 * i + 1] << 8));
    }
    Dos(0x3E00, handle);
  }

  Registers resize;  // 64 KB for the timer, the rest for the program
  resize.ax = 0x4A00;
  resize.bx = 0x1000;
  resize.es = cs;
  Interrupt<0x21>(resize);

  const Vector old16 = GetVector(0x16);
  timer_old16 = static_cast<uint32_t>(old16.offset) | (static_cast<uint32_t>(old16.segment) << 16);
  SetVector(0x16, Vector{Off(reinterpret_cast<void*>(&timer_hook16)), cs});
  SetChannel0(0x34);

  timer_stamp();
  RunDoc();
  timer_stamp();

  SetChannel0(0x36);
  SetVector(0x16, old16);
  static const char timesName[] = "TIMES";
  r = Dos(0x3C00, 0, 0, Off(timesName));
  if (r.carry()) Dos(0x4C03);
  Dos(0x4000, r.ax, static_cast<uint16_t>(timer_stamp_count * 6), Off(timer_stamps));
  Dos(0x3E00, r.ax);
  Dos(0x4C00);
  for (;;) {
  }
}
