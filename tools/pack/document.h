// A document on its way into a block: its lines as the block will hold them, each with the
// place in the document file that it came from, so that every complaint can name that place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/colour_schemes.h"

namespace textshow::pack {

struct TextLine {
  int fileLine = 0;
  std::string bytes;         // without the CR that ends it
  std::vector<int> columns;  // the file column of each byte: characters in the source form, bytes in raw
};

struct Document {
  bool hasHeader = false;
  std::vector<TextLine> lines;  // the header line first when there is one
  std::optional<ColourSet> colours;
};

struct Diagnostic {
  int line = 0;
  int column = 0;  // 0: the message names the line only
  bool warning = false;
  std::string message;
};

// The block's text: every line followed by its CR.
std::string TextOf(const Document& doc);

// The columns a document line takes on the screen. Sets firstOver to the index of the byte that
// first reaches past the last column (or -1).
int LineWidth(std::string_view line, int& firstOver);

// The rules of a block that every document must keep, whichever form it came in: its size,
// the number of lines, their width, the marker, and the warnings about the title and links.
// withColumns says whether width errors name the column.
void CheckDocument(const Document& doc, size_t capacity, const std::string& programName, bool withColumns,
                   std::vector<Diagnostic>& diagnostics);

// Raw form: the bytes as they are; CR LF and LF become CR, and a missing final CR is added.
Document ReadRaw(const std::string& bytes);

}  // namespace textshow::pack
