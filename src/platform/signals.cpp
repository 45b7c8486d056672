#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "document/write_all.h"

namespace textshow {
namespace {

// The handlers reach only these.
volatile sig_atomic_t raisedFlags[5];
volatile sig_atomic_t terminatedBy = 0;
int wakeRead = -1;
int wakeWrite = -1;

struct Emergency {
  char bytes[128];
  size_t count = 0;
  termios mode{};
  bool haveMode = false;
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

void OnFatalSignal(int signal) {
  const Emergency& e = emergency[emergencyCurrent];
  WriteAll(STDOUT_FILENO, e.bytes, e.count, GiveUp);
  if (e.haveMode) tcsetattr(STDIN_FILENO, TCSANOW, &e.mode);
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
  for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT}) Handle(s, OnFlagSignal, SA_RESTART);
  // A fault in the handler itself must end the process, not loop: SA_RESETHAND.
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) Handle(s, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  ::signal(SIGPIPE, SIG_IGN);  // the printer device sees EPIPE instead
  return wakeRead;
}

uint32_t TakeSignals() {
  if (wakeRead >= 0) {
    char sink[64];
    while (read(wakeRead, sink, sizeof sink) > 0) {
    }
  }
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

void SetEmergencyRestore(const char* bytes, size_t count, const termios& mode) {
  // Filled in the copy the handler does not read, then switched over.
  const int next = 1 - emergencyCurrent;
  Emergency& e = emergency[next];
  e.count = count < sizeof e.bytes ? count : sizeof e.bytes - 1;
  std::memcpy(e.bytes, bytes, e.count);
  e.mode = mode;
  e.haveMode = true;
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
