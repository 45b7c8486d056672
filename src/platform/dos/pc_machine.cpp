// The PC machine under DOS: the start, the wait, the bell and every end of the process.
#include "platform/dos/pc_machine.h"

#include "platform/dos/bios.h"

extern "C" textshow::dos::Registers textshow_dos_registers;
textshow::dos::Registers textshow_dos_registers;

namespace textshow::dos {
namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTimerTicks = 0x006C;  // counts up about 18.2 times a second
constexpr uint8_t kMouseInterrupt = 0x33;

// The mouse driver, where one is installed, is reset once: it hides its pointer.
void ResetMouse() {
  if (GetVector(kMouseInterrupt).offset == 0) return;
  Registers r;
  r.ax = 0x0000;
  Interrupt<kMouseInterrupt>(r);
}

uint16_t Ticks() { return PeekWord(kBiosData, kTimerTicks); }

}  // namespace

void PcMachine::Start() {
  HookVectors();
  screen_.Start();
  keyboard_.Start();
  ResetMouse();
}

// The AT BIOS's wait in microseconds (interrupt 15h, function 86h); where the BIOS has none,
// the timer tick counted, to the next whole tick.
void PcMachine::Wait(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  const uint32_t micro = static_cast<uint32_t>(milliseconds) * 1000;
  Registers r;
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(micro >> 16);
  r.dx = static_cast<uint16_t>(micro);
  Interrupt<0x15>(r);
  if (!r.carry()) return;
  const uint32_t ticks = (static_cast<uint32_t>(milliseconds) * 91 + 4999) / 5000;  // 18.2 per second
  const uint16_t start = Ticks();
  while (static_cast<uint16_t>(Ticks() - start) < ticks) {
    asm volatile("sti\n\thlt");
  }
}

bool PcMachine::FileClose(bool complete) {
  // A device may have been the console itself, which DOS writes through the BIOS.
  if (file_.IsDevice()) screen_.Forget();
  return file_.Close(complete);
}

// The video BIOS's teletype bell sounds the speaker and draws nothing.
void PcMachine::Bell() {
  Registers r;
  r.ax = 0x0E07;
  Interrupt<0x10>(r);
}

void PcMachine::Exit(int code, bool afterBreak) {
  // The open output first: a file is closed, the replaced one left as it was.
  cleanup_.Run();
  if (afterBreak) screen_.GiveBack();
  screen_.RestoreBlink();
  EndProcess(static_cast<uint8_t>(code));
}

void EndProcess(uint8_t code) {
  GiveBackVectors();
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  Interrupt<0x21>(r);
  for (;;) {
  }
}

void AbortProgram() { EndProcess(3); }

}  // namespace textshow::dos

// From the handler of INT 0 (start.S).
extern "C" [[noreturn]] void textshow_dos_divide_error() { textshow::dos::AbortProgram(); }
