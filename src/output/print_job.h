// The print job: the document text to the open PrintOutput, laid out in pages on the printer.
#pragma once

#include <cstdint>

#include "document/block.h"
#include "document/line_index.h"
#include "output/print_state.h"
#include "prompts/prompter.h"

namespace textshow {

// Sends TextStart..TextEnd to the output that the dialog opened, and closes it on every way
// out: the end, Esc, No at the pause question, a failed write.
void PrintJob(Prompter& p, PrintState& ps, const Document& doc, const LineIndex& index);

// The translation of one document byte, to the printer or to a file as ToFile says.
void EmitChar(PrintState& ps, uint8_t b);

// The page number right-aligned in 73 columns, ".", and five empty lines.
void PageHeader(PrintState& ps, uint16_t PageNumber);

}  // namespace textshow
