// The program on the PC under DOS: the machine, the program's own document block, and the
// viewer, with the command line from the program segment prefix.
#include <cstdint>
#include <string_view>

#include "document/block.h"
#include "platform/dos/bios.h"
#include "platform/dos/pc_machine.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

extern "C" uint16_t textshow_dos_psp;  // set by the start-up code
uint16_t textshow_dos_psp;

namespace {

using namespace textshow;

constexpr uint16_t kCommandTail = 0x80;  // its length, then the text, ended by CR

// The command tail as DOS passed it, without its CR.
std::string_view CommandLine(char (&buffer)[128]) {
  uint8_t length = dos::PeekByte(textshow_dos_psp, kCommandTail);
  if (length > 127) length = 127;
  uint8_t n = 0;
  for (; n < length; ++n) {
    const uint8_t b = dos::PeekByte(textshow_dos_psp, static_cast<uint16_t>(kCommandTail + 1 + n));
    if (b == '\r') break;
    buffer[n] = static_cast<char>(b);
  }
  return std::string_view(buffer, n);
}

dos::PcMachine machine;
char commandLine[128];

}  // namespace

extern "C" [[noreturn]] void textshow_dos_main() {
  static const Document doc = ProgramDocument();
  machine.Start();
  static Console console(machine);
  static Program program(console, doc);
  RunViewer(program, CommandLine(commandLine));
}
