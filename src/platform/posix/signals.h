// Signals for the terminal machine. The handlers only set flags and wake the machine's poll
// through a pipe; the machine acts on the flags. The fatal ones write one precomputed restore
// string, put the terminal mode back and re-raise.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace textshow {

enum SignalFlag : uint32_t {
  kSignalInterrupt = 1,     // SIGINT: Ctrl-Break
  kSignalResize = 2,        // SIGWINCH
  kSignalStop = 4,          // SIGTSTP
  kSignalContinue = 8,      // SIGCONT
  kSignalTerminate = 16,    // any signal whose default ends the process; TerminatingSignal() says which
};

// Installs the handlers and unblocks their signals, whatever the parent blocked; ignores SIGPIPE,
// so that a printer whose reader has gone sees EPIPE, and SIGXFSZ, so that a write past the
// file size limit fails with EFBIG.
// Every signal whose default action ends the process is caught: the faults of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) take the fatal path, all others
// (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...) raise
// kSignalTerminate. Returns the read end of the wake-up pipe, or -1.
int InstallSignalHandlers();
// The flags raised since the last call, cleared. Reads no descriptor.
uint32_t TakeSignals();
// Empties the wake-up pipe; called when a poll finds it readable.
void DrainWakeups();
int TerminatingSignal();

// What a fatal signal writes to `outFd` before it puts `mode` back on `modeFd` and re-raises.
// Copies the bytes (at most 127).
void SetEmergencyRestore(const char* bytes, size_t count, int outFd, const termios& mode, int modeFd);

// Ends the process by `signal` with its default action (so the exit status shows it), or, for
// SIGTSTP, stops it and returns once it continues, with the handler back in place.
void RaiseDefault(int signal);

// Ends the process by `signal`; should its default action not end it, with the exit code a
// shell gives a process that a signal ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace textshow
