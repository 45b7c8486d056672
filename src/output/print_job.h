// The print job: the document text to the open PrintOutput, laid out by its destination's
// encoder.
#pragma once

#include "document/block.h"
#include "document/line_index.h"
#include "output/encoders.h"
#include "output/print_state.h"
#include "prompts/prompter.h"

namespace textshow {

// Sends TextStart..TextEnd through `to` to the output that the dialog opened, and closes it on
// every way out: the end, Esc, No at the pause question, a failed write.
void PrintJob(Prompter& p, PrintState& ps, JobEncoder& to, const Document& doc, const LineIndex& index);

}  // namespace textshow
