#pragma once

namespace textshow {

struct Program;

// Asks for the destination and its settings, opens the output and runs the print job.
void PrintDialog(Program& p);

}  // namespace textshow
