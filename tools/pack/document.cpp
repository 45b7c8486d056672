#include "pack/document.h"

#include <cstdint>

#include "document/block.h"
#include "document/cp437.h"
#include "document/text_format.h"
#include "pack/hex.h"

namespace textshow::pack {

std::string TextOf(const Document& doc) {
  std::string text;
  for (const TextLine& line : doc.lines) {
    text += line.bytes;
    text += static_cast<char>(kCR);
  }
  return text;
}

int LineWidth(std::string_view line, int& firstOver) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line[i]); };
  const uint32_t size = static_cast<uint32_t>(line.size());
  int width = 0;
  firstOver = -1;
  for (uint32_t i = 0; i < size;) {
    const uint8_t b = at(i);
    if (b == LinkMark) {
      i = ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink).end;
      continue;
    }
    width += ShownWidth(b);
    if (width > kLineColumns && firstOver < 0 && ShownWidth(b) > 0) firstOver = static_cast<int>(i);
    ++i;
  }
  return width;
}

void CheckDocument(const Document& doc, size_t capacity, const std::string& programName, bool withColumns,
                   std::vector<Diagnostic>& out) {
  auto column = [](const TextLine& line, size_t i) {
    return i < line.columns.size() ? line.columns[i] : static_cast<int>(i) + 1;
  };

  size_t total = 0;
  int overflowLine = 0;
  for (const TextLine& line : doc.lines) {
    total += line.bytes.size() + 1;
    if (total > capacity && overflowLine == 0) overflowLine = line.fileLine;
  }
  if (total > capacity)
    out.push_back({overflowLine, 0, false,
                   "the document is " + std::to_string(total) + " bytes, more than the " + std::to_string(capacity) +
                       " bytes that " + programName + " holds"});

  const size_t first = doc.hasHeader ? 1 : 0;
  const size_t documentLines = doc.lines.size() - first;
  if (documentLines > static_cast<size_t>(kMaxLines))
    out.push_back({doc.lines[first + kMaxLines].fileLine, 0, false,
                   "the document has " + std::to_string(documentLines) + " lines; at most " +
                       std::to_string(kMaxLines) + " fit (document line " + std::to_string(kMaxLines + 1) + " starts here)"});

  if (doc.hasHeader) {
    const TextLine& header = doc.lines[0];
    int width = 0;
    // The title row shows every byte as its glyph, but for the tab.
    for (size_t i = 1; i < header.bytes.size(); ++i)
      width += header.bytes[i] == static_cast<char>(kTab) ? kTabWidth : 1;
    if (width > kTitleColumns)
      out.push_back({header.fileLine, 0, true,
                     "the title is " + std::to_string(width) + " columns wide; the title row shows only the first " +
                         std::to_string(kTitleColumns)});
  }

  for (size_t n = first; n < doc.lines.size(); ++n) {
    const TextLine& line = doc.lines[n];
    int over = -1;
    const int width = LineWidth(line.bytes, over);
    if (width > kLineColumns)
      out.push_back({line.fileLine, withColumns ? column(line, static_cast<size_t>(over)) : 0, false,
                     "the line is " + std::to_string(width) + " columns wide; the screen shows " +
                         std::to_string(kLineColumns) + " (a tab counts " + std::to_string(kTabWidth) +
                         ", codes and links 0)"});
    for (size_t i = 0; i + 1 < line.bytes.size(); ++i) {
      const uint8_t next = static_cast<uint8_t>(line.bytes[i + 1]);
      if (static_cast<uint8_t>(line.bytes[i]) == LinkMark && AttrCodes(next))
        out.push_back({line.fileLine, column(line, i), true,
                       "attribute code " + HexByte(next) + "h" +
                           " right behind a link mark: the screen shows the digits after it and its menu key "
                           "finds no target, while the search and the printer skip them"});
    }
  }

  const std::string_view marker(reinterpret_cast<const char*>(kBlockMarker), sizeof kBlockMarker);
  std::string hex, glyphs;
  for (uint8_t b : kBlockMarker) {
    hex += HexByte(b) + "h ";
    glyphs += Utf8Glyph(b);
  }
  hex.pop_back();
  for (const TextLine& line : doc.lines) {
    const size_t at = line.bytes.find(marker);
    if (at != std::string::npos)
      out.push_back({line.fileLine, withColumns ? column(line, at) : 0, false,
                     "the text holds the bytes " + hex + " (\"" + glyphs +
                         "\"), the block marker, which must stand only once in a program"});
  }
}

Document ReadRaw(const std::string& bytes) {
  Document doc;
  size_t start = 0;
  int fileLine = 1;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    TextLine line;
    line.fileLine = fileLine++;
    line.bytes = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    doc.lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (doc.lines.empty()) doc.lines.push_back({1, {}, {}});
  doc.hasHeader = !doc.lines[0].bytes.empty() && HeaderFlags(static_cast<uint8_t>(doc.lines[0].bytes[0]));
  return doc;
}

}  // namespace textshow::pack
