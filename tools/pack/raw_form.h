// The raw form: the text's own bytes, as a publisher writes it in any editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "pack/document.h"
#include "pack/typography.h"

namespace textshow::pack {

enum class Encoding : uint8_t {
  Unnamed,  // UTF-8, and a file that is not is refused with a hint
  Utf8,
  Cp1252,  // Windows-1252: Latin-1 with printable characters in 80h-9Fh
  Cp437,   // the bytes as they are
};

struct RawOptions {
  Encoding encoding = Encoding::Unnamed;
  bool firstLineIsText = false;  // the header line comes from the options
};

// CR, LF and CR LF end a line, and a missing final CR is added. Characters become their code
// page 437 bytes, or their nearest forms there (told through typography); code page 437 takes
// the bytes as they are. A byte order mark is dropped unless the file is code page 437. Every
// typed tab is marked for ExpandTabs. A link to no line is refused.
Document ReadRaw(std::string_view bytes, const RawOptions& options, Typography& typography, Diagnostics& diagnostics);

// A source written in Windows-1252 or code page 437 (each byte of 80h and above its glyph) as the
// UTF-8 that the source form reads. A byte that is no character is told with its place, and the
// source is then not to be read.
std::string SourceAsUtf8(std::string_view bytes, Encoding encoding, Diagnostics& diagnostics);

// The header line of the options --title and --allow: the flag, then the title, given in UTF-8.
// Its diagnostics name line 0 and the column in the title.
TextLine HeaderLine(char flag, std::string_view title, Typography& typography, Diagnostics& diagnostics);

}  // namespace textshow::pack
