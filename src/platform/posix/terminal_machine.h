// The POSIX terminal machine.
#pragma once

#include "platform/posix/capabilities.h"
#include "machine/machine.h"

namespace textshow {

// Whether standard output is a terminal that can show a full screen: not a file or a pipe, and
// not one that TERM leaves unnamed or calls dumb.
bool ScreenOnStandardOutput(const Environment& env);

// Takes over the terminal for the viewer: raw mode now, the alternate screen with the first
// frame, and the terminal given back on every way out. Keys come from standard input's terminal,
// or from /dev/tty when standard input is no terminal. When standard output is no screen, or
// there is no terminal to read keys from, it says so on standard error and ends the process
// with code 1.
Machine& StartTerminalMachine(const Environment& env);

}  // namespace textshow
