// A document on its way into a block: its lines as the block will hold them, each with the
// place in the document file that it came from, so that every complaint can name that place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace textshow::pack {

struct TextLine {
  int fileLine = 0;
  std::string bytes;         // without the CR that ends it
  std::vector<int> columns;  // the file column of each byte: characters in the source form, bytes in raw
};

struct Colours {
  uint8_t normal = 0;
  uint8_t highlight = 0;
  uint8_t status = 0;
};

struct Document {
  bool hasHeader = false;
  std::vector<TextLine> lines;  // the header line first when there is one
  std::optional<Colours> colours;
};

struct Diagnostic {
  int line = 0;
  int column = 0;  // 0: the message names the line only
  bool warning = false;
  std::string message;
};

// The block's text: every line followed by its CR.
std::string TextOf(const Document& doc);

// The shown width of a document line: a tab 8, attribute codes 0, a link mark and the digits
// directly behind it 0, every other byte 1. Sets firstOver to the index of the byte that first
// reaches past column 80 (or -1).
int ShownWidth(const std::string& line, int& firstOver);

// The rules of a block that every document must keep, whichever form it came in: its size,
// the number of lines, their width, the marker, and the warnings about the title and links.
// withColumns says whether width errors name the column.
void CheckDocument(const Document& doc, size_t capacity, const std::string& programName, bool withColumns,
                   std::vector<Diagnostic>& diagnostics);

// Raw form: the bytes as they are; CR LF and LF become CR, and a missing final CR is added.
Document ReadRaw(const std::string& bytes);

}  // namespace textshow::pack
