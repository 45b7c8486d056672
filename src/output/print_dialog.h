#pragma once

namespace textshow {

struct Program;

// Asks for the destination and its settings, opens the output and runs the print job.
void PrintDialog(Program& p);

// The first printer can print now (its BIOS status, tested once per dialog).
bool PrinterReady(Program& p);

}  // namespace textshow
