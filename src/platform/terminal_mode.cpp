#include "platform/terminal_mode.h"

#include <signal.h>
#include <unistd.h>

#include "document/write_all.h"
#include "platform/signals.h"

namespace textshow {

void TerminalMode::Start() {
  tcgetattr(STDIN_FILENO, &original_);
  EnterRawMode();
}

void TerminalMode::EnterRawMode() {
  termios raw = original_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG off: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void TerminalMode::UpdateEmergencyRestore() {
  char bytes[FrameOutput::kMaxRestoreBytes];
  SetEmergencyRestore(bytes, output_.RestoreString(bytes), original_);
}

void TerminalMode::GiveBack() {
  char bytes[FrameOutput::kMaxRestoreBytes];
  WriteAll(STDOUT_FILENO, bytes, output_.RestoreString(bytes));
  tcsetattr(STDIN_FILENO, TCSANOW, &original_);
}

void TerminalMode::TakeOver() {
  EnterRawMode();
  output_.Resume();
}

uint32_t TerminalMode::Suspend() {
  GiveBack();
  RaiseDefault(SIGTSTP);
  // The SIGCONT that woke us is handled here; a SIGTERM that came meanwhile (the shell's kill
  // sends one before its SIGCONT) ends the program, anything else is acted on next.
  const uint32_t during = TakeSignals();
  // The terminal is the shell's already; touching it from the background would stop us.
  if (during & kSignalTerminate) EndBySignal(TerminatingSignal());
  TakeOver();
  return during & ~static_cast<uint32_t>(kSignalStop | kSignalContinue);
}

}  // namespace textshow
