// The POSIX terminal machine.
#pragma once

#include "platform/machine.h"

namespace textshow {

// Takes over the terminal for the viewer: raw mode now, the alternate screen with the first
// frame, and the terminal given back on every way out. Keys come from standard input's terminal,
// or from /dev/tty when standard input is no terminal. When standard output is not a terminal,
// or there is no terminal to read keys from, it says so on standard error and ends the process
// with code 1.
Machine& StartTerminal();

}  // namespace textshow
