// The Windows console machine.
#pragma once

#include "machine/machine.h"
#include "platform/windows/windows_api.h"

namespace textshow::windows {

// Whether standard output is a console that can show the screen: not a file or a pipe.
bool ScreenOnStandardOutput();

// Takes over the console for the viewer: its input in the mode the viewer needs now, the own
// screen buffer with the first frame, both given back on every way out. When there is no
// console to read keys from, it says so on standard error and ends the process with code 1.
Machine& StartConsoleMachine();

}  // namespace textshow::windows
