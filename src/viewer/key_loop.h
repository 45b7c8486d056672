// The command loop and the navigation commands.
#pragma once

namespace textshow {

struct Program;

[[noreturn]] void KeyLoop(Program& p);

void LineDown(Program& p);
void LineUp(Program& p);
void PageDown(Program& p);
void PageUp(Program& p);
void GoHome(Program& p);
void GoEnd(Program& p);

}  // namespace textshow
