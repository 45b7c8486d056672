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
  kSignalTerminate = 16,    // SIGTERM, SIGHUP, SIGQUIT; TerminatingSignal() says which
};

// Installs the handlers and ignores SIGPIPE. Returns the read end of the wake-up pipe, or -1.
int InstallSignalHandlers();
// The flags raised since the last call; clears them and empties the wake-up pipe.
uint32_t TakeSignals();
int TerminatingSignal();

// What a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE) writes to the terminal before it puts
// `mode` back on standard input and re-raises. Copies the bytes (at most 127).
void SetEmergencyRestore(const char* bytes, size_t count, const termios& mode);

// Ends the process by `signal` with its default action (so the exit status shows it), or, for
// SIGTSTP, stops it and returns once it continues, with the handler back in place.
void RaiseDefault(int signal);

// Ends the process by `signal`; should its default action not end it, with the exit code a
// shell gives a process that a signal ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace textshow
