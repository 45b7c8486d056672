// The Windows console machine, composed of its parts: the screen buffer, the console's input
// and control events, the printer, and the job's file.
#include "platform/windows/console_machine.h"

#include "platform/windows/console_input.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/files.h"
#include "platform/windows/printer.h"

namespace textshow::windows {
namespace {

void Complain(const char* message) {
  DWORD done;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(lstrlenA(message)), &done, nullptr);
}

const wchar_t* PrinterSetting() {
  static wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(L"TEXTSHOW_PRINTER", value, 1024);
  return n > 0 && n < 1024 ? value : nullptr;
}

class ConsoleMachine final : public Machine {
 public:
  ConsoleMachine() : printer_(PrinterSetting()) {
    printer_.SetWaiter(&ConsoleInput::RoomWaiter, &input_);
    file_.SetWaiter(&ConsoleInput::RoomWaiter, &input_);
  }

  bool Start() { return screen_.Open(GetStdHandle(STD_OUTPUT_HANDLE)) && input_.Open(); }

  uint8_t StartVideoMode() override { return 3; }
  bool AnswersEgaVgaQueries() override { return true; }
  uint8_t StartAttribute() override { return screen_.StartAttribute(); }

  void Present(const VideoFrame& frame) override { screen_.Present(frame); }
  void ConsoleEcho(std::string_view bytes) override { screen_.Echo(bytes); }

  Keystroke ReadKeystroke() override { return input_.ReadKeystroke(); }
  bool KeystrokeWaiting() override { return input_.KeystrokeWaiting(); }
  void DiscardKeystrokes() override { input_.DiscardKeystrokes(); }
  void Wait(uint16_t milliseconds) override { input_.Wait(milliseconds); }
  void Bell() override { screen_.Bell(); }
  bool TakeBreak() override { return input_.TakeBreak(); }

  uint8_t PrinterStatus() override { return printer_.Status(); }
  bool PrinterOpen() override { return printer_.Open(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override { return printer_.Write(bytes, count); }
  bool PrinterClose() override { return printer_.Close(); }

  bool FileExists(std::string_view path) override {
    WidePath name;
    return PathFromCp437(path, name) && windows::FileExists(name);
  }
  bool FileOpen(std::string_view path) override { return file_.Open(path); }
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.Write(bytes, count, written);
  }
  bool FileClose(bool complete) override { return file_.Close(complete); }
  void FileAbandon() override { file_.Abandon(); }
  bool FileNotPlaced() override { return file_.NotPlaced(); }

  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override {
    input_.SetEndingCleanup(cleanup, context);
  }

  // After a break the user's buffer comes back first, and "^C" stands where its cursor is.
  [[noreturn]] void Exit(int code, bool afterBreak) override { input_.End(code, afterBreak ? "^C\r\n" : ""); }

 private:
  ConsoleScreen screen_;
  ConsoleInput input_{screen_};
  Printer printer_;
  OutputFile file_;
};

}  // namespace

bool ScreenOnStandardOutput() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

Machine& StartConsoleMachine() {
  static ConsoleMachine machine;
  if (!machine.Start()) {
    Complain("textshow: no console to read keys from\n");
    ExitProcess(1);
  }
  return machine;
}

}  // namespace textshow::windows
