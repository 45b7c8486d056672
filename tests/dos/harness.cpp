// The test harness in DOSBox: runs DOC.EXE with the harness's own command line, types the keys
// of the file KEYS into the BIOS keyboard one at a time, each only when the program waits for a
// key with the BIOS buffer empty, records the screen at every such read, at every wait and at
// the end, and writes to RESULT the exit code, the screens and every interrupt vector that the
// program's run left changed.
//
// A file BLINKOFF switches blinking off before the program starts: through the video BIOS,
// and on a CGA-class adapter through its mode register and the BIOS's copy of it.
// A file PRINTER holds a printer status byte, which the printer BIOS then reports (DOSBox has
// no printer of its own, and its device LPT1 takes every byte).
// KEYS: pairs of bytes, character and scan code; FFh FFh stands for Ctrl-Break, which the
// harness delivers as the BIOS keyboard handler does: INT 1Bh, then the keystroke 0000h. FEh FEh
// makes the key after it come at the program's next write to a file, in the middle of a job.
// RESULT: "TSRS", exit code, 1 when the script ran out before the end, the number of vectors
// changed and of screens (a byte each), the bytes of stack the program used (a word: its free
// stack starts filled with A5h, read back below the top of its stack segment), the changed
// vectors' numbers, then each screen: kind
// (0 before the program, 1 key read, 2 wait, 3 end), video mode, cursor column and row (1-based), cursor start and
// end line, the blink bit, and the 4000 bytes of video memory.
#include <cstdint>

#include "com_program.h"
#include "platform/dos/bios.h"

using namespace textshow::dos;
using namespace textshow::dos::com;

extern "C" {
textshow::dos::Registers textshow_dos_registers;
extern uint32_t harness_old16, harness_old15, harness_old17, harness_old21;
void harness_hook21();
extern uint8_t harness_printer_status;
void harness_hook17();
extern uint16_t saved_ax, saved_ss;
void harness_hook16();
void harness_hook15();
void harness_bios16();
uint16_t harness_bios_ax, harness_bios_cx, harness_bios_flags;
}

namespace {

constexpr int kMaxKeys = 256;
constexpr int kMaxScreens = 60;
constexpr uint16_t kScreenBytes = 4008;
constexpr uint16_t kBiosData = 0x40;

uint8_t keys[kMaxKeys * 2];
int keyCount = 0, nextKey = 0;
bool exhausted = false;
uint16_t programStack = 0;  // the program's stack segment, seen at its first key read
uint16_t screenSegment = 0;  // the screens, one after another, 4008 bytes each
int screens = 0;
uint8_t vectorsBefore[1024];
char commandTail[128];

uint16_t Bios16(uint16_t ax, uint16_t cx = 0) {
  harness_bios_ax = ax;
  harness_bios_cx = cx;
  harness_bios16();
  return harness_bios_ax;
}

void RecordScreen(uint8_t kind) {
  if (screens >= kMaxScreens) return;
  // The screens go to their own segment, 4008 bytes apart: a segment step of 4016 / 16.
  const uint16_t segment = static_cast<uint16_t>(screenSegment + screens * (4016 / 16));
  const uint8_t mode = PeekByte(kBiosData, 0x49);
  const uint16_t cursor = PeekWord(kBiosData, 0x50);
  const uint16_t shape = PeekWord(kBiosData, 0x60);
  const uint8_t header[8] = {kind,
                             mode,
                             static_cast<uint8_t>((cursor & 0xFF) + 1),
                             static_cast<uint8_t>((cursor >> 8) + 1),
                             static_cast<uint8_t>(shape >> 8),
                             static_cast<uint8_t>(shape & 0xFF),
                             static_cast<uint8_t>((PeekByte(kBiosData, 0x65) >> 5) & 1),
                             0};
  for (uint16_t i = 0; i < 8; i += 2) PokeWord(segment, i, static_cast<uint16_t>(header[i] | (header[i + 1] << 8)));
  const uint16_t video = mode == 7 ? 0xB000 : 0xB800;
  for (uint16_t i = 0; i < 4000; i += 2) PokeWord(segment, static_cast<uint16_t>(8 + i), PeekWord(video, i));
  ++screens;
}

// The script's next key into the BIOS keyboard (Ctrl-Break through INT 1Bh).
void TypeNextKey() {
  const uint8_t character = keys[nextKey * 2], scan = keys[nextKey * 2 + 1];
  ++nextKey;
  if (character == 0xFF && scan == 0xFF) {
    asm volatile("int $0x1B" ::: "memory");
    Bios16(0x0500, 0x0000);
  } else {
    Bios16(0x0500, static_cast<uint16_t>((scan << 8) | character));
  }
}

bool AtNextWrite() { return nextKey < keyCount && keys[nextKey * 2] == 0xFE && keys[nextKey * 2 + 1] == 0xFE; }

}  // namespace

extern "C" void harness_on_write() {
  if (!AtNextWrite() || nextKey + 1 >= keyCount) return;
  ++nextKey;
  TypeNextKey();
}

extern "C" void harness_on_read() {
  if (programStack == 0) programStack = saved_ss;
  const bool enhanced = (saved_ax >> 8) == 0x10;
  harness_bios_ax = enhanced ? 0x1100 : 0x0100;
  Bios16(harness_bios_ax);
  if ((harness_bios_flags & 0x40) == 0) return;  // a key is waiting already
  RecordScreen(1);
  if (nextKey >= keyCount || AtNextWrite()) {
    exhausted = true;
    Bios16(0x0500, 0x011B);  // Esc, so that the run ends
    return;
  }
  TypeNextKey();
}

extern "C" void harness_on_wait() { RecordScreen(2); }

extern "C" [[noreturn]] void com_main() {
  const uint16_t cs = Cs();
  // The command tail goes to the program as it is.
  for (uint16_t i = 0; i < 128; ++i) commandTail[i] = static_cast<char>(PeekByte(cs, static_cast<uint16_t>(0x80 + i)));

  static const char keysName[] = "KEYS";
  Registers r = Dos(0x3D00, 0, 0, Off(keysName));
  if (!r.carry()) {
    const uint16_t handle = r.ax;
    r = Dos(0x3F00, handle, sizeof keys, Off(keys));
    if (!r.carry()) keyCount = r.ax / 2;
    Dos(0x3E00, handle);
  }

  static const char printerName[] = "PRINTER";
  bool printer = false;
  r = Dos(0x3D00, 0, 0, Off(printerName));
  if (!r.carry()) {
    const uint16_t handle = r.ax;
    printer = !Dos(0x3F00, handle, 1, Off(&harness_printer_status)).carry();
    Dos(0x3E00, handle);
  }

  // 64 KB for the harness, the rest free for the screens and the program.
  Registers resize;
  resize.ax = 0x4A00;
  resize.bx = 0x1000;
  resize.es = cs;
  Interrupt<0x21>(resize);
  r = Dos(0x4800, static_cast<uint16_t>(kMaxScreens * (4016 / 16)));
  if (r.carry()) Dos(0x4C02);
  screenSegment = r.ax;

  harness_old16 = static_cast<uint32_t>(GetVector(0x16).offset) | (static_cast<uint32_t>(GetVector(0x16).segment) << 16);
  harness_old15 = static_cast<uint32_t>(GetVector(0x15).offset) | (static_cast<uint32_t>(GetVector(0x15).segment) << 16);
  SetVector(0x16, Vector{Off(reinterpret_cast<void*>(&harness_hook16)), cs});
  SetVector(0x15, Vector{Off(reinterpret_cast<void*>(&harness_hook15)), cs});
  const Vector old17 = GetVector(0x17);
  harness_old17 = static_cast<uint32_t>(old17.offset) | (static_cast<uint32_t>(old17.segment) << 16);
  if (printer) SetVector(0x17, Vector{Off(reinterpret_cast<void*>(&harness_hook17)), cs});
  const Vector old21 = GetVector(0x21);
  harness_old21 = static_cast<uint32_t>(old21.offset) | (static_cast<uint32_t>(old21.segment) << 16);
  SetVector(0x21, Vector{Off(reinterpret_cast<void*>(&harness_hook21)), cs});

  for (uint16_t i = 0; i < 1024; ++i) vectorsBefore[i] = PeekByte(0, i);
  static const char blinkName[] = "BLINKOFF";
  r = Dos(0x3D00, 0, 0, Off(blinkName));
  if (!r.carry()) {
    Dos(0x3E00, r.ax);
    Registers v;
    v.ax = 0x1003;
    v.bx = 0x0000;
    Interrupt<0x10>(v);
    const uint8_t mode = static_cast<uint8_t>(PeekByte(kBiosData, 0x65) & ~0x20);
    PokeByte(kBiosData, 0x65, mode);
    OutPort(0x3D8, mode);
  }
  RecordScreen(0);
  RunDoc();
  uint8_t code = 0xFE;
  if ((com_exec_flags & 1) == 0) code = Dos(0x4D00).al();
  RecordScreen(3);

  uint8_t changed[256];
  int changedCount = 0;
  for (int v = 0; v < 256; ++v) {
    if (v == 0x22) continue;  // the exec's return address, which DOS sets for every child
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && PeekByte(0, static_cast<uint16_t>(v * 4 + i)) == vectorsBefore[v * 4 + i];
    if (!same) changed[changedCount++] = static_cast<uint8_t>(v);
  }
  SetVector(0x16, Vector{static_cast<uint16_t>(harness_old16), static_cast<uint16_t>(harness_old16 >> 16)});
  SetVector(0x15, Vector{static_cast<uint16_t>(harness_old15), static_cast<uint16_t>(harness_old15 >> 16)});
  SetVector(0x17, old17);
  SetVector(0x21, old21);

  // The stack's depth: down from its top to the first 32 bytes still as the program filled them.
  uint16_t stackUsed = 0;
  if (programStack != 0) {
    uint16_t low = 0xFFF0;
    for (int run = 0; low > 0x100 && run < 32; --low) run = PeekByte(programStack, static_cast<uint16_t>(low - 1)) == 0xA5 ? run + 1 : 0;
    stackUsed = static_cast<uint16_t>(0xFFFC - (low + 32));
  }

  static const char resultName[] = "RESULT";
  r = Dos(0x3C00, 0, 0, Off(resultName));
  if (r.carry()) Dos(0x4C03);
  const uint16_t out = r.ax;
  uint8_t head[10] = {'T', 'S', 'R', 'S', code, static_cast<uint8_t>(exhausted), static_cast<uint8_t>(changedCount),
                      static_cast<uint8_t>(screens), static_cast<uint8_t>(stackUsed), static_cast<uint8_t>(stackUsed >> 8)};
  Dos(0x4000, out, sizeof head, Off(head));
  Dos(0x4000, out, static_cast<uint16_t>(changedCount), Off(changed));
  // Each screen through a buffer of the harness's own segment.
  static uint8_t buffer[kScreenBytes];
  for (int s = 0; s < screens; ++s) {
    const uint16_t segment = static_cast<uint16_t>(screenSegment + s * (4016 / 16));
    for (uint16_t i = 0; i < kScreenBytes; i += 2) {
      const uint16_t w = PeekWord(segment, i);
      buffer[i] = static_cast<uint8_t>(w);
      buffer[i + 1] = static_cast<uint8_t>(w >> 8);
    }
    Dos(0x4000, out, kScreenBytes, Off(buffer));
  }
  Dos(0x3E00, out);
  Dos(0x4C00);
  for (;;) {
  }
}
