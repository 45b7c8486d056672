// The POSIX terminal machine, composed of its parts: the capabilities the environment gives,
// the frames out, the terminal's mode, the wait for input, and the printer device.
#include "platform/posix/terminal_machine.h"

#include <unistd.h>

#include <cstring>

#include "document/cp437.h"
#include "machine/input_machine.h"
#include "platform/posix/capabilities.h"
#include "platform/posix/files.h"
#include "platform/posix/frame_output.h"
#include "platform/posix/input_wait.h"
#include "platform/posix/printer.h"
#include "platform/posix/terminal_mode.h"
#include "platform/posix/write_all.h"

namespace textshow {
namespace {

void Complain(std::string_view message) { WriteAll(STDERR_FILENO, message.data(), message.size()); }

// The base class gets a reference to input_ before that member is constructed, so its constructor
// may only bind the reference and not use the object.
class TerminalMachine final : public InputMachine<InputWait> {
 public:
  // Only the exact, lower-case value "cp437" selects the PC's bytes; an unset variable or "CP437"
  // gives UTF-8 text. The null test must stay ahead of strcmp.
  explicit TerminalMachine(const Environment& env)
      : InputMachine(input_),
        caps_(ChooseCapabilities(env, FindTerminfo(env.term, env.terminfo))),
        output_(caps_),
        mode_(output_),
        input_(output_, mode_, caps_.escDelayMs),
        printer_(env.printer),
        saving_{env.save != nullptr && std::strcmp(env.save, "cp437") == 0 ? OutputText::Pc : OutputText::Utf8Lf, 66,
                "OUTFILE", &Utf8Glyph} {
    // Printer and file get the same waiter, with input_ as its context, so input_ must outlive
    // both.
    printer_.SetWaiter(&InputWait::RoomWaiter, &input_);
    file_.SetWaiter(&InputWait::RoomWaiter, &input_);
  }

  // Open comes first because the descriptors are -1 until then, and Attach takes the output one.
  // UpdateEmergencyRestore follows mode_.Start, which reads the original mode that a fatal signal
  // puts back; earlier it would hand over a zeroed termios.
  bool Start() {
    if (!mode_.Open()) return false;
    output_.Attach(mode_.OutputFd(), &InputWait::TerminalWaiter, &InputWait::GiveBackWaiter, &input_);
    input_.Start();
    mode_.Start();
    output_.ReadSize();
    mode_.UpdateEmergencyRestore();
    return true;
  }

  // Mode 7 is the PC's monochrome text mode, mode 3 its 80-column colour one.
  uint8_t StartVideoMode() override { return caps_.colourMode == ColourMode::Mono ? 7 : 3; }
  bool AnswersEgaVgaQueries() override { return caps_.colourMode != ColourMode::Mono; }
  uint8_t StartAttribute() override { return 0x07; }

  void Present(const VideoFrame& frame) override { output_.Present(frame); }
  void ConsoleEcho(std::string_view bytes) override { output_.Echo(bytes); }

  void Bell() override { output_.Write("\a"); }

  uint8_t PrinterStatus() override { return printer_.Status(); }
  bool PrinterOpen() override { return printer_.Open(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override {
    // The result is kept before the signals are acted on, so the caller still learns how this
    // write went.
    const bool ok = printer_.Write(bytes, count);
    input_.ActOnSignals();
    return ok;
  }
  bool PrinterClose() override { return printer_.Close(); }
  OutputText PrinterText() override { return printer_.Text(); }
  const char* PrinterFailure() override { return printer_.Failure(); }

  // Without the qualifier the name would find this member and call itself.
  bool FileExists(std::string_view path) override { return textshow::FileExists(path); }
  bool FileOpen(std::string_view path) override { return file_.Open(path, OutputOptions{.refuseTerminals = true}); }
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.Write(bytes, count, written);
  }
  bool FileClose(bool complete) override { return file_.Close(complete); }
  void FileAbandon() override { file_.Abandon(); }
  bool FileNotPlaced() override { return file_.Failure() == FileFailure::NotPlaced; }
  // Text for today's editors, unless TEXTSHOW_SAVE=cp437 asks for the PC's bytes; a path as
  // long as the row has room for.
  const OutputSettings& Output() override { return saving_; }

  // The terminal is given back before ^C is written, so that the text lands on the screen the user
  // returns to. _exit runs no destructors or atexit handlers, so whatever must reach the terminal
  // has to be written above it.
  [[noreturn]] void Exit(int code, bool afterBreak) override {
    input_.BeginEnding();
    output_.FlushEcho();
    mode_.GiveBack();
    if (afterBreak) output_.WriteAtEnd("^C\r\n");
    _exit(code);
  }

 private:
  // Members are constructed in this order: output_ takes caps_, mode_ takes output_, and input_
  // takes all three. Reordering them would pass on unconstructed objects.
  TerminalCapabilities caps_;
  FrameOutput output_;
  TerminalMode mode_;
  InputWait input_;
  PrinterDevice printer_;
  OutputFile file_;
  OutputSettings saving_;
};

}  // namespace

bool ScreenOnStandardOutput(const Environment& env) {
  return isatty(STDOUT_FILENO) && env.term != nullptr && *env.term != '\0' && std::strcmp(env.term, "dumb") != 0;
}

Machine& StartTerminalMachine(const Environment& env) {
  if (!ScreenOnStandardOutput(env)) {
    Complain("textshow: standard output must be a terminal\n");
    _exit(1);
  }
  // Constructed on the first call that gets past the screen check, and static so that the returned
  // reference stays valid.
  static TerminalMachine machine(env);
  if (!machine.Start()) {
    Complain("textshow: no terminal to read keys from\n");
    _exit(1);
  }
  return machine;
}

}  // namespace textshow
