// The program on Windows: the console machine and the standard handles, handed to the entry with
// the program's arguments.
#include <string_view>

#include "platform/windows/console_machine.h"
#include "platform/windows/write_all.h"
#include "viewer/entry.h"

namespace {

using namespace textshow;

constexpr std::string_view kEnvironment =
    "  TEXTSHOW_PRINTER   where printing goes: the default printer (unset), a printer\n"
    "                     queue by its name, raw:QUEUE, a device, a file, or |COMMAND\n"
    "  TEXTSHOW_SAVE      cp437: a saved file gets the PC's bytes, not UTF-8 text\n";

class StandardOutput final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override {
    // The handle is looked up at each write, so nothing is held between calls; `false` says it was
    // not opened for overlapped writing.
    return windows::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), false, bytes, count);
  }
};

class WindowsPlatform final : public Platform {
 public:
  WindowsPlatform() {
    conventions_.screen = "console";
    conventions_.lineEnd = "\r\n";
    conventions_.slashOptions = true;
    conventions_.environment = kEnvironment;
  }

  const Conventions& Convention() override { return conventions_; }
  bool ScreenOnStandardOutput() override { return windows::ScreenOnStandardOutput(); }
  int WithoutScreen(std::string_view name) override { return WriteDocumentOut(*this, name); }
  Machine& StartMachine() override { return windows::StartConsoleMachine(); }
  // This method's name hides the class of the same name in here, so the member below needs `::` to
  // name its type.
  TextSink& StandardOutput() override { return out_; }
  void WriteError(std::string_view bytes) override {
    // The result is dropped: a message that standard error refuses is lost without stopping the
    // program.
    windows::WriteAll(GetStdHandle(STD_ERROR_HANDLE), false, bytes.data(), bytes.size());
  }
  std::string_view WriteFailure() override { return "the output took no more"; }

 private:
  Conventions conventions_;
  ::StandardOutput out_;
};

// The program's name as the reader knows it: the file name without its folder and ".exe".
std::string_view ProgramName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "textshow";
  std::string_view name(argv[0]);
  // The colon counts too, for a drive without a folder: "C:textshow.exe" is cut after index 1 and
  // leaves "textshow.exe".
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Longer than 4, so a file named just ".exe" keeps its name instead of becoming empty. Mixed
  // case such as ".Exe" stays. The result still points into argv[0].
  if (name.size() > 4 && (name.substr(name.size() - 4) == ".exe" || name.substr(name.size() - 4) == ".EXE"))
    name.remove_suffix(4);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  static WindowsPlatform platform;
  // With argc 3 the words start at argv[1] and number 2; with argc 0, argv + 1 would pass the
  // closing null pointer, so argv goes with a count of 0.
  const char* const* words = argc > 0 ? argv + 1 : argv;
  return RunProgram(platform,
                    ProgramArguments{ProgramName(argc, argv), {words, static_cast<size_t>(argc > 0 ? argc - 1 : 0)}});
}
