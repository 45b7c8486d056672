#include "platform/input_wait.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace textshow {
namespace {

constexpr uint8_t kCtrlZ = 26;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

void InputWait::Start() { wakeFd_ = InstallSignalHandlers(); }

Keystroke InputWait::ReadKeystroke() {
  WaitUntil(0, true);
  return keys_.TakeKey();
}

bool InputWait::KeystrokeWaiting() {
  Service();
  return KeyReady();
}

void InputWait::DiscardKeystrokes() {
  ReadInput();
  keys_.Clear();
}

void InputWait::Wait(uint16_t milliseconds) { WaitUntil(NowMs() + milliseconds, false); }

bool InputWait::TakeBreak() {
  ActOnSignals();
  ReadInput();
  return keys_.TakeBreak();
}

void InputWait::ActOnSignals() {
  const uint32_t flags = TakeSignals() | carried_;
  carried_ = 0;
  if (flags == 0) return;
  if (flags & kSignalTerminate) {
    mode_.GiveBack();
    EndBySignal(TerminatingSignal());
  }
  if (flags & kSignalInterrupt) keys_.InjectBreak();
  if (flags & kSignalStop) {
    Suspend();
  } else if (flags & kSignalContinue) {
    // Stopped from outside (SIGSTOP): whatever ran meanwhile may have changed the terminal.
    mode_.TakeOver();
  } else if (flags & kSignalResize) {
    output_.ReadSize();
  }
}

void InputWait::Suspend() {
  carried_ |= mode_.Suspend();
  if (carried_ != 0) ActOnSignals();
}

bool InputWait::PrinterWaiter(int fd, void* context) { return static_cast<InputWait*>(context)->WaitForPrinter(fd); }

bool InputWait::WaitForPrinter(int fd) {
  ShowFrame();
  pollfd p[3] = {{fd, POLLOUT, 0}, {keys_.Full() ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  constexpr int kCommandPollMs = 50;
  if (fd >= 0) {
    // A lone Esc settles within its timeout.
    poll(p, 3, keys_.Deadline() != 0 ? static_cast<int>(keys_.EscTimeout()) : -1);
  } else {
    poll(p + 1, 2, kCommandPollMs);
  }
  Service();
  if (keys_.BreakPending()) return false;
  return !keys_.TakeEscape();
}

void InputWait::ShowFrame() {
  if (output_.Show()) mode_.UpdateEmergencyRestore();
}

void InputWait::ReadInput() {
  for (;;) {
    if (keys_.Full()) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return;
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      // Ctrl-Z arrives as a byte in raw mode; it stops the program as it would any other.
      size_t from = 0;
      for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        if (bytes[i] != kCtrlZ) continue;
        keys_.Feed(bytes + from, i - from, NowMs());
        from = i + 1;
        Suspend();
        ShowFrame();
      }
      keys_.Feed(bytes + from, static_cast<size_t>(n) - from, NowMs());
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      return;
    } else {
      // The terminal is gone: end as a hangup would.
      mode_.GiveBack();
      EndBySignal(SIGHUP);
    }
  }
}

bool InputWait::KeyReady() const { return keys_.HasKey() && (!output_.TooSmall() || keys_.BreakPending()); }

// Acts on signals, shows the frame, reads input and settles a lone Esc; Esc on the notice of a
// terminal too small ends the program.
void InputWait::Service() {
  ActOnSignals();
  ShowFrame();
  ReadInput();
  keys_.Expire(NowMs());
  if (output_.TooSmall() && keys_.TakeEscape()) EndAtNotice();
}

// As Esc on the page ends the program, through the terminal's orderly end. The machine's
// cleanup before an end (an open print job's output closed first) belongs here.
void InputWait::EndAtNotice() {
  output_.FlushEcho();
  mode_.GiveBack();
  _exit(0);
}

// Waits until `deadline` (0: none) or, with wantKey, until a key is ready.
void InputWait::WaitUntil(uint64_t deadline, bool wantKey) {
  for (;;) {
    Service();
    if (wantKey && KeyReady()) return;
    const uint64_t now = NowMs();
    if (deadline != 0 && now >= deadline) return;
    uint64_t until = deadline;
    const uint64_t escDeadline = keys_.Deadline();
    if (escDeadline != 0 && (until == 0 || escDeadline < until)) until = escDeadline;
    const int timeout = until == 0 ? -1 : until <= now ? 0 : static_cast<int>(until - now);
    pollfd p[2] = {{keys_.Full() ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(p, 2, timeout);
  }
}

}  // namespace textshow
