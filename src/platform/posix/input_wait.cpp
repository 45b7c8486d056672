#include "platform/posix/input_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/signals.h"

namespace textshow {
namespace {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlZ = 26;
// How often an output that cannot tell when it takes bytes is tried again.
constexpr int kRetryMs = 50;
// Once the program ends: how long an output may take to take its last bytes (a command to end
// after its end of file), and how long the terminal may take to take the bytes that give it
// back. Together with the printer's grace for a command it stays within a second.
constexpr uint64_t kOutputEndMs = 600;
constexpr uint64_t kGiveBackMs = 250;
// How long a terminal must have taken no bytes before Esc gives it up: a terminal that is only
// slow keeps Esc as a key.
constexpr uint64_t kStalledMs = 250;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Waits until `fd` has `events` or `deadline` passes; -1: only the time. False at the deadline.
bool PollUntil(int fd, short events, uint64_t deadline, int atMostMs = -1) {
  const uint64_t now = NowMs();
  if (now >= deadline) return false;
  int timeout = static_cast<int>(deadline - now);
  if (atMostMs >= 0 && atMostMs < timeout) timeout = atMostMs;
  pollfd p{fd, events, 0};
  poll(&p, 1, timeout);
  return p.revents != 0 || NowMs() < deadline;
}

// Whether poll tells when `fd` takes bytes. A character device other than a terminal may not
// (the parallel port's driver says it always does), so it is tried again after a while.
bool TellsRoom(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && (!S_ISCHR(st.st_mode) || isatty(fd));
}

}  // namespace

void InputWait::Start() { wakeFd_ = InstallSignalHandlers(); }

Keystroke InputWait::ReadKeystroke() {
  WaitUntil(0, true);
  return keys_.TakeKey();
}

bool InputWait::KeystrokeWaiting() {
  Service(true);
  return KeyReady();
}

void InputWait::DiscardKeystrokes() {
  FeedHeld(false);
  ReadInput(false);
  keys_.Clear();
}

void InputWait::Wait(uint16_t milliseconds) { WaitUntil(NowMs() + milliseconds, false); }

// Called after every key read and console write: the Ctrl-C bytes are in the decoder already,
// SIGINT in the flags; the terminal is not asked.
bool InputWait::TakeBreak() {
  ActOnSignals();
  return keys_.TakeBreak();
}

void InputWait::ActOnSignals() {
  if (ending_) return;
  for (;;) {
    const uint32_t flags = TakeSignals() | carried_;
    carried_ = 0;
    if (flags == 0) return;
    if (flags & kSignalTerminate) EndBy(TerminatingSignal());
    if (flags & kSignalInterrupt) keys_.InjectBreak();
    if (flags & kSignalStop) {
      Suspend();
    } else if (flags & kSignalContinue) {
      // Stopped from outside (SIGSTOP): whatever ran meanwhile may have changed the terminal.
      TakeOver();
    } else if (flags & kSignalResize) {
      output_.ReadSize();
    }
  }
}

void InputWait::Suspend() {
  const uint32_t during = mode_.Suspend();
  // A SIGTERM that came while stopped (the shell's kill sends one before its SIGCONT) ends the
  // program. The terminal is the shell's already; touching it from the background would stop us.
  if (during & kSignalTerminate) {
    BeginEnding();
    EndBySignal(TerminatingSignal());
  }
  TakeOver();
  carried_ |= during & ~static_cast<uint32_t>(kSignalStop | kSignalContinue);
}

void InputWait::TakeOver() {
  giveBackDeadline_ = 0;
  stalledSince_ = 0;
  mode_.TakeOver();
}

void InputWait::BeginEnding() {
  if (!ending_) {
    ending_ = true;
    outputDeadline_ = NowMs() + kOutputEndMs;
  }
  cleanup_.Run();
}

void InputWait::EndBy(int signal) {
  BeginEnding();
  mode_.GiveBack();
  EndBySignal(signal);
}

bool InputWait::RoomWaiter(int fd, void* context) { return static_cast<InputWait*>(context)->WaitForRoom(fd); }
bool InputWait::TerminalWaiter(int fd, void* context) { return static_cast<InputWait*>(context)->WaitForTerminal(fd); }
bool InputWait::GiveBackWaiter(int fd, void* context) { return static_cast<InputWait*>(context)->WaitForGiveBack(fd); }

bool InputWait::WaitForRoom(int fd) {
  if (ending_) return WaitForRoomWhileEnding(fd);
  // A full queue would keep the Esc out; the job drops the keys typed meanwhile anyway.
  FeedHeld(true);
  if (keys_.Full()) {
    if (keys_.TakeEscape()) return false;
    keys_.TakeKey();
  }
  Service(false);
  if (keys_.BreakPending()) return false;
  const bool tells = TellsRoom(fd);
  int timeout = tells ? -1 : kRetryMs;
  // A lone Esc settles within its timeout.
  if (keys_.Deadline() != 0 && (timeout < 0 || timeout > static_cast<int>(keys_.EscTimeout()))) timeout = static_cast<int>(keys_.EscTimeout());
  pollfd p[3] = {{tells ? fd : -1, POLLOUT, 0}, {mode_.InputFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  poll(p, 3, timeout);
  if (p[2].revents) DrainWakeups();
  if (p[1].revents) ReadInput(true);
  Service(false);
  if (keys_.BreakPending()) return false;
  return !keys_.TakeEscape();
}

bool InputWait::WaitForRoomWhileEnding(int fd) {
  const bool tells = TellsRoom(fd);
  return PollUntil(tells ? fd : -1, POLLOUT, outputDeadline_, tells ? -1 : kRetryMs);
}

// A frame waits for the terminal as long as it takes, with the signals and keys still taken in
// however many keys wait: an ending signal ends the program at once; Ctrl-C, a stop, a continue
// or a resize give the frame up, to be acted on and drawn anew; Esc, once the terminal has
// taken nothing for a while, gives the frame up and the program ends as after Esc on the page.
bool InputWait::WaitForTerminal(int fd) {
  const uint64_t now = NowMs();
  if (stalledSince_ == 0) stalledSince_ = now;
  const uint64_t stalledAt = stalledSince_ + kStalledMs;
  // A full queue leaves the keys to the terminal while it is only slow; once it has stalled,
  // keys beyond the queue are read and lost, so that a Ctrl-C or an Esc among them is seen.
  const bool stalled = now >= stalledAt;
  // Once stalled, the keys held behind the full queue are decoded too, so that an Esc among
  // them is seen before the wait.
  if (stalled) {
    FeedHeld(true);
    keys_.Expire(now);
  }
  uint64_t until = keys_.Deadline();
  const bool waiting = keys_.Full() || heldEnd_ > heldStart_;
  if ((keys_.HasEscape() || (waiting && !stalled)) && (until == 0 || stalledAt < until)) until = stalledAt;
  // Keys held while the terminal was only slow are decoded below without waiting: an Esc or a
  // Ctrl-C among them has already come.
  if (stalled && heldEnd_ > heldStart_) until = now;
  const int timeout = until == 0 ? -1 : until <= now ? 0 : static_cast<int>(until - now);
  pollfd p[3] = {{fd, POLLOUT, 0}, {mode_.InputFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  poll(p, 3, timeout);
  if (p[2].revents) DrainWakeups();
  const uint32_t flags = TakeSignals();
  if (flags & kSignalTerminate) EndBy(TerminatingSignal());
  if (flags & kSignalInterrupt) keys_.InjectBreak();
  carried_ |= flags & ~static_cast<uint32_t>(kSignalInterrupt);
  if (p[1].revents) ReadInput(stalled);
  keys_.Expire(NowMs());
  if (p[0].revents) {
    stalledSince_ = 0;
  } else if (keys_.HasEscape() && NowMs() >= stalledAt) {
    endingByEscape_ = true;
    return false;
  }
  return !keys_.BreakPending() && carried_ == 0;
}

// Giving the terminal back waits a short while at most, for all its bytes together: a terminal
// that does not read must not keep the program from ending or stopping.
bool InputWait::WaitForGiveBack(int fd) {
  if (giveBackDeadline_ == 0) giveBackDeadline_ = NowMs() + kGiveBackMs;
  return PollUntil(fd, POLLOUT, giveBackDeadline_);
}

void InputWait::ShowFrame() {
  if (output_.Show()) mode_.UpdateEmergencyRestore();
  if (!output_.FramePending()) stalledSince_ = 0;
  if (endingByEscape_) EndByEscape();
  // The terminal is gone: end as a hangup would.
  if (output_.Gone()) EndBy(SIGHUP);
}

// One read, and more only while they fill the buffer: the descriptor is non-blocking. The keys
// go to the queue while it has room, and wait behind it otherwise; with `evenWhenFull` they are
// decoded all the same, the keys beyond the queue lost, so that an Esc among them is seen.
void InputWait::ReadInput(bool evenWhenFull) {
  FeedHeld(evenWhenFull);
  for (;;) {
    uint8_t bytes[256];
    const ssize_t n = read(mode_.InputFd(), bytes, sizeof bytes);
    if (n > 0) {
      TakeBytes(bytes, static_cast<size_t>(n), evenWhenFull);
      if (static_cast<size_t>(n) < sizeof bytes) return;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      return;
    } else {
      // End of file or EIO: the terminal is gone. End as a hangup would.
      EndBy(SIGHUP);
    }
  }
}

void InputWait::TakeBytes(const uint8_t* bytes, size_t count, bool evenWhenFull) {
  size_t i = 0;
  if (heldEnd_ == heldStart_) {
    const uint64_t now = NowMs();  // the bytes of one read came together
    if (evenWhenFull) {
      FeedKeys(bytes, count, now);
      return;
    }
    for (; i < count && !keys_.Full(); ++i) FeedKeys(bytes + i, 1, now);
  }
  if (i < count && heldEnd_ + (count - i) > kHeldBytes && heldStart_ > 0) {
    std::memmove(held_, held_ + heldStart_, heldEnd_ - heldStart_);
    heldEnd_ -= heldStart_;
    heldStart_ = 0;
  }
  for (; i < count; ++i) {
    // Ctrl-C is the break wherever it stands among the keys: taken now, not after them.
    if (bytes[i] == kCtrlC) {
      keys_.InjectBreak();
    } else if (heldEnd_ < kHeldBytes) {
      held_[heldEnd_++] = bytes[i];
    }
  }
}

// The held bytes go to the queue as it makes room (with `evenWhenFull` all of them).
void InputWait::FeedHeld(bool evenWhenFull) {
  if (heldStart_ < heldEnd_) {
    const uint64_t now = NowMs();
    while (heldStart_ < heldEnd_ && (evenWhenFull || !keys_.Full())) FeedKeys(held_ + heldStart_++, 1, now);
  }
  if (heldStart_ == heldEnd_) heldStart_ = heldEnd_ = 0;
}

// Ctrl-Z arrives as a byte in raw mode; it stops the program as SIGTSTP would, once the keys
// typed before it are in.
void InputWait::FeedKeys(const uint8_t* bytes, size_t count, uint64_t now) {
  size_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != kCtrlZ) continue;
    keys_.Feed(bytes + from, i - from, now);
    from = i + 1;
    carried_ |= kSignalStop;
  }
  keys_.Feed(bytes + from, count - from, now);
}

bool InputWait::KeyReady() const { return keys_.HasKey() && (!output_.TooSmall() || keys_.BreakPending()); }

// Reads the input poll found ready, acts on signals (and on the Ctrl-Z just read), shows the
// frame, and settles a lone Esc.
void InputWait::Service(bool inputReady, bool show) {
  // While the terminal is too small no key is taken, so a full queue must not keep Esc out.
  if (inputReady) {
    ReadInput(output_.TooSmall());
  } else {
    FeedHeld(output_.TooSmall());
  }
  do {
    ActOnSignals();
    if (show) ShowFrame();
  } while (carried_ != 0);
  keys_.Expire(NowMs());
  if (output_.TooSmall() && keys_.TakeEscape()) EndByEscape();
}

// As Esc on the page ends the program: an open output closed first, the terminal given back.
void InputWait::EndByEscape() {
  BeginEnding();
  output_.FlushEcho();
  mode_.GiveBack();
  _exit(0);
}

// Waits until `deadline` (0: none) or, with wantKey, until a key is ready. One poll per round;
// the input is read and the wake-up pipe emptied only when the poll found them ready.
void InputWait::WaitUntil(uint64_t deadline, bool wantKey) {
  bool inputReady = false;
  for (;;) {
    // A word typed at once changes the frame with each character: it goes out once the
    // characters are read, in one write.
    Service(inputReady, !(wantKey && KeyReady() && keys_.PlainKeyNext()));
    if (wantKey && KeyReady()) return;
    // The break ends a wait for time at once.
    if (!wantKey && keys_.BreakPending()) return;
    const uint64_t now = NowMs();
    if (deadline != 0 && now >= deadline) return;
    uint64_t until = deadline;
    const uint64_t escDeadline = keys_.Deadline();
    if (escDeadline != 0 && (until == 0 || escDeadline < until)) until = escDeadline;
    const int timeout = until == 0 ? -1 : until <= now ? 0 : static_cast<int>(until - now);
    pollfd p[2] = {{mode_.InputFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(p, 2, timeout);
    inputReady = p[0].revents != 0;
    if (p[1].revents) DrainWakeups();
  }
}

}  // namespace textshow
