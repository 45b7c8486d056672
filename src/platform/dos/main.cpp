// The program on the PC under DOS: the machine and DOS's standard handles, handed to the entry
// with the command line from the program segment prefix.
#include <cstdint>
#include <string_view>

#include "platform/dos/bios.h"
#include "platform/dos/pc_machine.h"
#include "viewer/entry.h"

extern "C" uint16_t textshow_dos_psp;  // set by the start-up code
uint16_t textshow_dos_psp;

namespace {

using namespace textshow;

constexpr uint16_t kCommandTail = 0x80;  // its length, then the text, ended by CR
constexpr uint16_t kEnvironmentSegment = 0x2C;
constexpr uint16_t kStandardOutput = 1, kStandardError = 2;

// The command tail as DOS passed it, without its CR, as one word: the entry splits it.
const char* CommandLine(char (&buffer)[128]) {
  uint8_t length = dos::PeekByte(textshow_dos_psp, kCommandTail);
  if (length > 127) length = 127;
  uint8_t n = 0;
  for (; n < length; ++n) {
    const uint8_t b = dos::PeekByte(textshow_dos_psp, static_cast<uint16_t>(kCommandTail + 1 + n));
    if (b == '\r') break;
    buffer[n] = static_cast<char>(b);
  }
  buffer[n] = '\0';
  return buffer;
}

// The program's file name without its folder and extension, from the end of its environment
// (DOS 3 and later); "TEXTSHOW" where DOS gives none.
std::string_view ProgramName(char (&buffer)[9]) {
  const uint16_t env = dos::PeekWord(textshow_dos_psp, kEnvironmentSegment);
  uint16_t i = 0;
  while (env != 0 && i < 0x7FF0 && (dos::PeekByte(env, i) != 0 || dos::PeekByte(env, i + 1) != 0)) ++i;
  if (env == 0 || i >= 0x7FF0 || dos::PeekWord(env, i + 2) == 0) return "TEXTSHOW";
  size_t n = 0;
  for (uint16_t at = i + 4; n < 9; ++at) {
    const char c = static_cast<char>(dos::PeekByte(env, at));
    if (c == '\0' || c == '.') break;
    if (c == '\\' || c == ':' || c == '/') {
      n = 0;
    } else if (n < 8) {
      buffer[n++] = c;
    }
  }
  return n > 0 ? std::string_view(buffer, n) : std::string_view("TEXTSHOW");
}

bool WriteHandle(uint16_t handle, const char* bytes, size_t count) {
  while (count > 0) {
    dos::Registers r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(count > 0x8000 ? 0x8000 : count);
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
    dos::Interrupt<0x21>(r);
    if (r.carry() || r.ax == 0) return false;
    bytes += r.ax;
    count -= r.ax;
  }
  return true;
}

class StandardOutput final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override { return WriteHandle(kStandardOutput, bytes, count); }
};

constexpr Platform::Conventions kConventions{"screen", "\r\n", true, false, {}};

// The PC's screen is always there: the entry never takes the way out without it.
class DosPlatform final : public Platform {
 public:
  const Conventions& Convention() override { return kConventions; }
  bool ScreenOnStandardOutput() override { return true; }
  int WithoutScreen(std::string_view) override { return 1; }
  Machine& StartMachine() override {
    machine_.Start();
    return machine_;
  }
  TextSink& StandardOutput() override { return out_; }
  void WriteError(std::string_view bytes) override { WriteHandle(kStandardError, bytes.data(), bytes.size()); }
  std::string_view WriteFailure() override { return "the output took no more"; }

 private:
  dos::PcMachine machine_;
  ::StandardOutput out_;
};

DosPlatform platform;
char commandLine[128];
char name[9];

}  // namespace

extern "C" [[noreturn]] void textshow_dos_main() {
  const char* const words[] = {CommandLine(commandLine)};
  dos::EndProcess(static_cast<uint8_t>(RunProgram(platform, ProgramArguments{ProgramName(name), words})));
}
