#include "platform/posix/terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>

#include "platform/posix/signals.h"

namespace textshow {
namespace {

constexpr int kOwnFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// The terminal that `fd` is open on, opened anew; -1 when it cannot be (a terminal of another
// user, reached only through the descriptor the shell passed).
int OpenAnew(int fd) {
  char name[PATH_MAX];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return open(name, kOwnFlags);
}

}  // namespace

bool TerminalMode::Open() {
  const bool keysFromInput = isatty(STDIN_FILENO);
  in_ = keysFromInput ? OpenAnew(STDIN_FILENO) : open("/dev/tty", kOwnFlags);
  out_ = OpenAnew(STDOUT_FILENO);
  if (in_ < 0 && keysFromInput) {
    in_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    shared_ = true;
  }
  if (out_ < 0) {
    out_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    shared_ = true;
  }
  return in_ >= 0 && out_ >= 0;
}

void TerminalMode::SetNonBlocking(bool on) {
  if (!shared_) return;
  for (int fd : {in_, out_}) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
  }
}

void TerminalMode::Start() {
  tcgetattr(in_, &original_);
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
  tcsetattr(in_, TCSANOW, &raw);
  // Output stopped meanwhile (a ^S at the shell, tcflow) would hold every frame, and in raw mode
  // no ^Q restarts it.
  tcflow(out_, TCOON);
  SetNonBlocking(true);
}

void TerminalMode::UpdateEmergencyRestore() {
  char bytes[FrameOutput::kMaxRestoreBytes];
  SetEmergencyRestore(bytes, output_.RestoreString(bytes), out_, original_, in_);
}

void TerminalMode::GiveBack() {
  output_.WriteRestore();
  // TCSANOW: draining first would wait for a terminal that may not read.
  tcsetattr(in_, TCSANOW, &original_);
  SetNonBlocking(false);
}

void TerminalMode::TakeOver() {
  EnterRawMode();
  output_.Resume();
}

uint32_t TerminalMode::Suspend() {
  GiveBack();
  RaiseDefault(SIGTSTP);
  // The SIGCONT that woke us, and whatever else came while stopped.
  DrainWakeups();
  return TakeSignals();
}

}  // namespace textshow
