#include "platform/posix/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/posix/write_all.h"

namespace textshow {
namespace {

constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kFaultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The handlers reach only these.
volatile sig_atomic_t raisedFlags[5];
volatile sig_atomic_t terminatedBy = 0;
int wakeRead = -1;
int wakeWrite = -1;

struct Emergency {
  char bytes[128];
  size_t count = 0;
  int outFd = -1;
  termios mode{};
  int modeFd = -1;
};
Emergency emergency[2];
volatile sig_atomic_t emergencyCurrent = 0;

void Wake() {
  if (wakeWrite < 0) return;
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(wakeWrite, &byte, 1);
  errno = saved;
}

void OnFlagSignal(int signal) {
  switch (signal) {
    case SIGINT: raisedFlags[0] = 1; break;
    case SIGWINCH: raisedFlags[1] = 1; break;
    case SIGTSTP: raisedFlags[2] = 1; break;
    case SIGCONT: raisedFlags[3] = 1; break;
    default:
      terminatedBy = signal;
      raisedFlags[4] = 1;
      break;
  }
  Wake();
}

// A fatal signal must end the process: a terminal that takes no bytes is not waited for.
bool GiveUp(int, void*) { return false; }

void BlockingAgain(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void OnFatalSignal(int signal) {
  const Emergency& e = emergency[emergencyCurrent];
  if (e.outFd >= 0) WriteAll(e.outFd, e.bytes, e.count, GiveUp);
  if (e.modeFd >= 0) tcsetattr(e.modeFd, TCSANOW, &e.mode);
  // Where the descriptors are the shell's too, the shell gets them back blocking.
  for (int fd : {e.outFd, e.modeFd}) {
    if (fd >= 0) BlockingAgain(fd);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

int InstallSignalHandlers() {
  int fds[2];
  if (wakeRead < 0 && pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) Handle(s, OnFlagSignal, SA_RESTART);
  // Whatever another process sends to end this one ends it as SIGTERM does: the output closed,
  // the terminal given back.
  for (int s : kEndingSignals) Handle(s, OnFlagSignal, SA_RESTART);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Handle(s, OnFlagSignal, SA_RESTART);
  // The program's own faults: nothing of its state is to be trusted, only the terminal is put
  // back. A fault in the handler itself must end the process, not loop: SA_RESETHAND.
  for (int s : kFaultSignals) Handle(s, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  ::signal(SIGPIPE, SIG_IGN);  // the printer device sees EPIPE instead
  // A write past the file size limit fails with EFBIG, which the job tells as a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  // Whatever the parent blocked, the signals handled here must come through.
  sigset_t handled;
  sigemptyset(&handled);
  for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&handled, s);
  for (int s : kEndingSignals) sigaddset(&handled, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&handled, s);
  for (int s : kFaultSignals) sigaddset(&handled, s);
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
  return wakeRead;
}

void DrainWakeups() {
  if (wakeRead < 0) return;
  char sink[64];
  while (read(wakeRead, sink, sizeof sink) == static_cast<ssize_t>(sizeof sink)) {
  }
}

uint32_t TakeSignals() {
  uint32_t flags = 0;
  for (int i = 0; i < 5; ++i) {
    if (raisedFlags[i]) {
      raisedFlags[i] = 0;
      flags |= 1u << i;
    }
  }
  return flags;
}

int TerminatingSignal() { return terminatedBy; }

void SetEmergencyRestore(const char* bytes, size_t count, int outFd, const termios& mode, int modeFd) {
  // Filled in the copy the handler does not read, then switched over.
  const int next = 1 - emergencyCurrent;
  Emergency& e = emergency[next];
  e.count = count < sizeof e.bytes ? count : sizeof e.bytes - 1;
  std::memcpy(e.bytes, bytes, e.count);
  e.outFd = outFd;
  e.mode = mode;
  e.modeFd = modeFd;
  emergencyCurrent = next;
}

void RaiseDefault(int signal) {
  Handle(signal, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Only SIGTSTP comes back here, once the process continues.
  Handle(signal, OnFlagSignal, SA_RESTART);
}

void EndBySignal(int signal) {
  RaiseDefault(signal);
  _exit(128 + signal);
}

}  // namespace textshow
