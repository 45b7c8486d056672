// The raw form: the text's own bytes, as a publisher writes it in any editor.
#pragma once

#include <string_view>

#include "pack/document.h"

namespace textshow::pack {

// CR, LF and CR LF end a line, and a missing final CR is added. A file that is valid UTF-8 and
// holds more than ASCII is read as UTF-8, each character becoming its code page 437 byte;
// anything else, or every file when asCp437, is taken as code page 437 bytes. A byte order mark
// is dropped unless asCp437. Every typed tab is marked for ExpandTabs.
Document ReadRaw(std::string_view bytes, bool asCp437, Diagnostics& diagnostics);

}  // namespace textshow::pack
