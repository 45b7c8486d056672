// The source form: a document written as UTF-8 text with readable markup, and back.
//
//   #!textshow f Title     header line: flag # (no output), f (file or printer), p (printer)
//   #!colours 4C 40 3B     normal, highlight, status colours (or: #!colours scheme 5)
//   #!no-final-cr          the last line goes without its CR
//   {b}..{/b} {u}..{/u} {i}..{/i}   bold, underline, italic (each tag is one code, unpaired is fine)
//   {@name}                names the line it stands in
//   {>name} {>120}         a link: the mark and the line number; {>} a mark alone
//   {{                     a literal {
//   {x0F}                  any byte but 0Dh by its value
#pragma once

#include <string>
#include <vector>

#include "pack/document.h"
#include "pack/typography.h"

namespace textshow::pack {

struct SourceOptions {
  bool headerGiven = false;  // by the options: the first line may begin like a header line
};

// Reads a source; any error found goes to diagnostics (the document is then not to be packed).
Document ReadSource(const std::string& bytes, const SourceOptions& options, Typography& typography,
                    Diagnostics& diagnostics);

// Writes a block's text and colours in the source form, such that ReadSource gives the same
// text back byte for byte.
std::string WriteSource(const std::string& text, const ColourSet& colours);

}  // namespace textshow::pack
