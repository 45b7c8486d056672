// The program's entry into the viewer, the colour schemes, the title row and the orderly end.
#pragma once

#include <array>
#include <string_view>

#include "viewer/program.h"

namespace textshow {

// Runs the viewer from the screen layer's start-up to the end of the process. The command line
// is the program's arguments joined by one blank.
[[noreturn]] void RunViewer(Program& p, std::string_view commandLine);

// The arguments in `line` are runs of bytes above 32: how many there are, and the first.
int CountArguments(std::string_view line, std::string_view& first);

void SelectColourScheme(Program& p, int scheme);
void DrawTitleRow(Program& p);
[[noreturn]] void Shutdown(Program& p);

}  // namespace textshow
