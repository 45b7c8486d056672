// The program on a POSIX system: the terminal machine and the standard streams, handed to the
// entry with the program's arguments.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/posix/glyphs.h"
#include "platform/posix/terminal_machine.h"
#include "platform/posix/write_all.h"
#include "viewer/entry.h"

namespace {

using namespace textshow;

constexpr std::string_view kEnvironment =
    "  TEXTSHOW_COLORS    mono, 16, 256 or truecolor: how colours are sent\n"
    "  NO_COLOR           when set, no colour\n"
    "  COLORTERM, TERM    truecolor or 24bit; a *-256color terminal: 256 colours\n"
    "  TEXTSHOW_ESCDELAY  how long a lone Esc waits for the rest of a key, in ms\n"
    "  LC_ALL, LC_CTYPE, LANG  a UTF-8 locale shows the PC's line-drawing characters\n"
    "  TEXTSHOW_PRINTER   where printing goes: a device, a file or |COMMAND; unset:\n"
    "                     /dev/lp0 where there is one, else the print system's lp\n"
    "  TEXTSHOW_SAVE      cp437: a saved file gets the PC's bytes, not UTF-8 text\n";

class StandardOutput final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override { return WriteAll(STDOUT_FILENO, bytes, count); }
};

class PosixPlatform final : public Platform {
 public:
  // The body reads env_, which is complete by then: the locale decides conventions_.utf8 before
  // anyone can call Convention().
  PosixPlatform() : env_(ReadEnvironment()) {
    conventions_.utf8 = LocaleIsUtf8(env_.lcAll, env_.lcCtype, env_.lang);
    conventions_.environment = kEnvironment;
  }

  const Conventions& Convention() override { return conventions_; }
  // The qualified name reaches the free function; unqualified, the lookup would stop at this
  // member, which takes no argument.
  bool ScreenOnStandardOutput() override { return textshow::ScreenOnStandardOutput(env_); }
  int WithoutScreen(std::string_view name) override { return WriteDocumentOut(*this, name); }
  Machine& StartMachine() override { return StartTerminalMachine(env_); }
  TextSink& StandardOutput() override { return out_; }
  void WriteError(std::string_view bytes) override { WriteAll(STDERR_FILENO, bytes.data(), bytes.size()); }
  // Reads errno at the time of the call, so it must follow the failed write directly, before
  // another library call changes it. The view points at strerror's text, which a later strerror
  // may overwrite.
  std::string_view WriteFailure() override { return std::strerror(errno); }

 private:
  Environment env_;
  Conventions conventions_;
  ::StandardOutput out_;
};

}  // namespace

int main(int argc, char** argv) {
  // Static storage keeps the references given out by Convention() and StandardOutput() valid even
  // when exit() is called inside RunProgram.
  static PosixPlatform platform;
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  // "/usr/bin/textshow" gives "textshow", and a name without a slash is taken whole. With argc 0,
  // argv[0] is null, hence the fixed name.
  const std::string_view name = argc > 0 ? (slash ? slash + 1 : argv[0]) : "textshow";
  const char* const* words = argc > 0 ? argv + 1 : argv;
  // With argc 3 this passes two words from argv[1]; with argc 0 the count is 0, where argc - 1
  // would convert to a huge size_t.
  return RunProgram(platform, ProgramArguments{name, {words, static_cast<size_t>(argc > 0 ? argc - 1 : 0)}});
}
