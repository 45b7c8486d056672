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
volatile sig_atomic_t gFlags[5];
volatile sig_atomic_t gTerminating = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

struct Emergency {
  char bytes[128];
  size_t count = 0;
  termios mode{};
  bool haveMode = false;
};
Emergency gEmergency[2];
volatile sig_atomic_t gEmergencyCurrent = 0;

void Wake() {
  if (gWakeWrite < 0) return;
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(gWakeWrite, &byte, 1);
  errno = saved;
}

void OnFlagSignal(int signal) {
  switch (signal) {
    case SIGINT: gFlags[0] = 1; break;
    case SIGWINCH: gFlags[1] = 1; break;
    case SIGTSTP: gFlags[2] = 1; break;
    case SIGCONT: gFlags[3] = 1; break;
    default:
      gTerminating = signal;
      gFlags[4] = 1;
      break;
  }
  Wake();
}

// A fatal signal must end the process: a terminal that takes no bytes is not waited for.
bool GiveUp(int, void*) { return false; }

void OnFatalSignal(int signal) {
  const Emergency& e = gEmergency[gEmergencyCurrent];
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
  if (gWakeRead < 0 && pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    gWakeRead = fds[0];
    gWakeWrite = fds[1];
  }
  for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT}) Handle(s, OnFlagSignal, SA_RESTART);
  // A fault in the handler itself must end the process, not loop: SA_RESETHAND.
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) Handle(s, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  ::signal(SIGPIPE, SIG_IGN);  // the printer device sees EPIPE instead
  return gWakeRead;
}

uint32_t TakeSignals() {
  if (gWakeRead >= 0) {
    char sink[64];
    while (read(gWakeRead, sink, sizeof sink) > 0) {
    }
  }
  uint32_t flags = 0;
  for (int i = 0; i < 5; ++i) {
    if (gFlags[i]) {
      gFlags[i] = 0;
      flags |= 1u << i;
    }
  }
  return flags;
}

int TerminatingSignal() { return gTerminating; }

void SetEmergencyRestore(const char* bytes, size_t count, const termios& mode) {
  // Filled in the copy the handler does not read, then switched over.
  const int next = 1 - gEmergencyCurrent;
  Emergency& e = gEmergency[next];
  e.count = count < sizeof e.bytes ? count : sizeof e.bytes - 1;
  std::memcpy(e.bytes, bytes, e.count);
  e.mode = mode;
  e.haveMode = true;
  gEmergencyCurrent = next;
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
