// The POSIX terminal machine.
#pragma once

#include "platform/machine.h"

namespace textshow {

// Takes over the terminal for the viewer: raw mode now, the alternate screen with the first
// frame, and the terminal given back on every way out. When standard input or output is not a
// terminal it says so on standard error and ends the process with code 1.
Machine& StartTerminal();

}  // namespace textshow
