// The Windows console machine, composed of its parts: the screen buffer, the console's input
// and control events, the printer, and the job's file.
#include "platform/windows/console_machine.h"

#include "document/cp437.h"
#include "machine/input_machine.h"
#include "platform/windows/console_input.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/files.h"
#include "platform/windows/printer.h"

namespace textshow::windows {
namespace {

// The message goes straight to the standard error handle, with its length counted up to the
// terminating zero. A failed write is ignored, as there is nowhere left to report it.
void Complain(const char* message) {
  DWORD done;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(lstrlenA(message)), &done, nullptr);
}

// GetEnvironmentVariableW returns 0 for an unset variable and the size it would need for one that
// does not fit, so both ends of the range give null. The longest setting taken is 1023 characters.
// The buffer is static because the caller keeps only a pointer into it.
const wchar_t* PrinterSetting() {
  static wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(L"TEXTSHOW_PRINTER", value, 1024);
  return n > 0 && n < 1024 ? value : nullptr;
}

bool SavesPcBytes() {
  wchar_t value[8];
  const DWORD n = GetEnvironmentVariableW(L"TEXTSHOW_SAVE", value, 8);
  return n > 0 && n < 8 && lstrcmpW(value, L"cp437") == 0;
}

class ConsoleMachine final : public InputMachine<ConsoleInput> {
 public:
  ConsoleMachine() : InputMachine(input_), printer_(PrinterSetting()) {
    printer_.SetWaiter(&ConsoleInput::RoomWaiter, &input_);
    file_.SetWaiter(&ConsoleInput::RoomWaiter, &input_);
  }

  // The screen is tried first; when standard output is no console, the input is never opened.
  bool Start() { return screen_.Open(GetStdHandle(STD_OUTPUT_HANDLE)) && input_.Open(); }

  uint8_t StartVideoMode() override { return 3; }
  bool AnswersEgaVgaQueries() override { return true; }
  uint8_t StartAttribute() override { return screen_.StartAttribute(); }

  void Present(const VideoFrame& frame) override { screen_.Present(frame); }
  void ConsoleEcho(std::string_view bytes) override { screen_.Echo(bytes); }

  void Bell() override { screen_.Bell(); }

  uint8_t PrinterStatus() override { return printer_.Status(); }
  bool PrinterOpen() override { return printer_.Open(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override { return printer_.Write(bytes, count); }
  bool PrinterClose() override { return printer_.Close(); }
  OutputText PrinterText() override { return printer_.Text(); }
  const char* PrinterFailure() override { return printer_.Failure(); }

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
  // Text for today's editors, unless TEXTSHOW_SAVE=cp437 asks for the PC's bytes; a path as
  // long as the row has room for, and a name that says what opens it.
  const OutputSettings& Output() override { return output_; }

  // After a break the user's buffer comes back first, and "^C" stands where its cursor is.
  [[noreturn]] void Exit(int code, bool afterBreak) override { input_.End(code, afterBreak ? "^C\r\n" : ""); }

 private:
  ConsoleScreen screen_;
  ConsoleInput input_{screen_};
  Printer printer_;
  OutputFile file_;
  const OutputSettings output_{SavesPcBytes() ? OutputText::Pc : OutputText::Utf8CrLf, 66, "OUTFILE.TXT", &Utf8Glyph};
};

}  // namespace

// GetConsoleMode succeeds only on a console handle, so its failure is the answer for a file or a
// pipe; the mode itself is not used.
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
