// The print dialog: the destination and its settings, the output opened, and the job run.
#pragma once

#include "document/block.h"
#include "document/line_index.h"
#include "output/print_state.h"
#include "prompts/prompter.h"

namespace textshow {

// Asks for the destination and its settings, opens the output and runs the print job.
void PrintDialog(Prompter& p, PrintState& ps, const Document& doc, const LineIndex& index);

// The first printer can print now (its BIOS status, tested once per dialog).
bool PrinterReady(Console& c);

}  // namespace textshow
