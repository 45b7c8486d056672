// The POSIX terminal machine, composed of its parts: the capabilities the environment gives,
// the frames out, the terminal's mode, the wait for input, and the printer device.
#include "platform/terminal.h"

#include <unistd.h>

#include "document/write_all.h"
#include "platform/capabilities.h"
#include "platform/frame_output.h"
#include "platform/input_wait.h"
#include "platform/printer.h"
#include "platform/terminal_mode.h"

namespace textshow {
namespace {

void Write(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

// Mostly passes each Machine call to the part that does the work; what it adds itself is the order
// in which the parts start, act on signals and end.
class TerminalMachine final : public Machine {
 public:
  explicit TerminalMachine(const Environment& env)
      : caps_(ChooseCapabilities(env, FindTerminfo(env.term, env.terminfo))),
        output_(caps_),
        mode_(output_),
        input_(output_, mode_, caps_.escDelayMs),
        printer_(env.printer) {
    // The printer keeps a bare pointer to input_, which is a member of the same object.
    printer_.SetWaiter(&InputWait::PrinterWaiter, &input_);
  }

  void Start() {
    input_.Start();
    // Must come before UpdateEmergencyRestore, which hands over the mode saved here; the other way
    // round a fatal signal would put back an empty one.
    mode_.Start();
    output_.ReadSize();
    mode_.UpdateEmergencyRestore();
  }

  // The BIOS text modes: 7 is monochrome, 3 is 80-column colour.
  uint8_t StartVideoMode() override { return caps_.colourMode == ColourMode::Mono ? 7 : 3; }
  bool AnswersEgaVgaQueries() override { return caps_.colourMode != ColourMode::Mono; }
  uint8_t StartAttribute() override { return 0x07; }

  void Present(const VideoFrame& frame) override { output_.Present(frame); }
  void ConsoleEcho(std::string_view bytes) override { output_.Echo(bytes); }

  Keystroke ReadKeystroke() override { return input_.ReadKeystroke(); }
  bool KeystrokeWaiting() override { return input_.KeystrokeWaiting(); }
  void DiscardKeystrokes() override { input_.DiscardKeystrokes(); }
  void Wait(uint16_t milliseconds) override { input_.Wait(milliseconds); }
  void Bell() override { Write(STDOUT_FILENO, "\a"); }
  bool TakeBreak() override { return input_.TakeBreak(); }

  uint8_t PrinterStatus() override { return printer_.Status(); }
  bool PrinterOpen() override { return printer_.Open(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override {
    const bool ok = printer_.Write(bytes, count);
    // Signals are acted on only once the write has returned, with its result already held in ok.
    input_.ActOnSignals();
    return ok;
  }
  bool PrinterClose() override { return printer_.Close(); }

  [[noreturn]] void Exit(int code, bool afterBreak) override {
    // Pending echo goes out while the program still has the terminal; "^C" follows GiveBack, so
    // that it shows on the screen the user returns to. _exit then skips static destructors and
    // exit handlers.
    output_.FlushEcho();
    mode_.GiveBack();
    if (afterBreak) Write(STDOUT_FILENO, "^C\r\n");
    _exit(code);
  }

 private:
  // Members are constructed in this order, and each takes references to earlier ones: output_
  // needs caps_, mode_ needs output_, input_ needs both.
  TerminalCapabilities caps_;
  FrameOutput output_;
  TerminalMode mode_;
  InputWait input_;
  PrinterDevice printer_;
};

}  // namespace

Machine& StartTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Write(STDERR_FILENO, "textshow: standard input and output must be a terminal\n");
    _exit(1);
  }
  // Static, so the returned reference stays valid until the process ends; built only after the
  // checks above have passed.
  static TerminalMachine machine(ReadEnvironment());
  machine.Start();
  return machine;
}

}  // namespace textshow
