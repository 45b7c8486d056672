#include "pack/document.h"

#include <string_view>

#include "document/block.h"
#include "document/text_format.h"

namespace textshow::pack {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kTitleColumns = 79;  // column 80 of the title row is always blank

std::string Hex(uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[b >> 4], digits[b & 15]} + "h";
}

}  // namespace

std::string TextOf(const Document& doc) {
  std::string text;
  for (const TextLine& line : doc.lines) {
    text += line.bytes;
    text += static_cast<char>(kCR);
  }
  return text;
}

int ShownWidth(const std::string& line, int& firstOver) {
  int width = 0;
  firstOver = -1;
  for (size_t i = 0; i < line.size();) {
    const uint8_t b = static_cast<uint8_t>(line[i]);
    if (b == LinkMark) {
      for (++i; i < line.size() && Digits(static_cast<uint8_t>(line[i]));) ++i;
      continue;
    }
    if (!AttrCodes(b)) {
      width += b == kTab ? 8 : 1;
      if (width > kScreenColumns && firstOver < 0) firstOver = static_cast<int>(i);
    }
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
    for (size_t i = 1; i < header.bytes.size(); ++i) width += header.bytes[i] == '\t' ? 8 : 1;
    if (width > kTitleColumns)
      out.push_back({header.fileLine, 0, true,
                     "the title is " + std::to_string(width) + " columns wide; the title row shows only the first " +
                         std::to_string(kTitleColumns)});
  }

  for (size_t n = first; n < doc.lines.size(); ++n) {
    const TextLine& line = doc.lines[n];
    int over = -1;
    const int width = ShownWidth(line.bytes, over);
    if (width > kScreenColumns)
      out.push_back({line.fileLine, withColumns ? column(line, static_cast<size_t>(over)) : 0, false,
                     "the line is " + std::to_string(width) + " columns wide; the screen shows " +
                         std::to_string(kScreenColumns) + " (a tab counts 8, codes and links 0)"});
    for (size_t i = 0; i + 1 < line.bytes.size(); ++i) {
      const uint8_t next = static_cast<uint8_t>(line.bytes[i + 1]);
      if (static_cast<uint8_t>(line.bytes[i]) == LinkMark && AttrCodes(next))
        out.push_back({line.fileLine, column(line, i), true,
                       "attribute code " + Hex(next) +
                           " right behind a link mark: the screen shows the digits after it and its menu key "
                           "finds no target, while the search and the printer skip them"});
    }
  }

  const std::string_view marker(reinterpret_cast<const char*>(kBlockMarker), sizeof kBlockMarker);
  for (const TextLine& line : doc.lines) {
    const size_t at = line.bytes.find(marker);
    if (at != std::string::npos)
      out.push_back({line.fileLine, withColumns ? column(line, at) : 0, false,
                     "the text holds the bytes 05h 5Ah 5Ah 5Ah 5Ah 5Ah (\"\xE2\x99\xA3ZZZZZ\"), the block marker, "
                     "which must stand only once in a program"});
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
