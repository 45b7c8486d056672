#include "pack/raw_form.h"

#include <cstdint>
#include <optional>
#include <string>

#include "document/cp437.h"
#include "document/text_format.h"
#include "pack/utf8.h"

namespace textshow::pack {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint8_t kLF = '\n';

struct LineSpan {
  int number = 0;
  std::string_view bytes;
};

std::vector<LineSpan> SplitLines(std::string_view bytes) {
  std::vector<LineSpan> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find_first_of("\r\n", start);
    lines.push_back({static_cast<int>(lines.size()) + 1, bytes.substr(start, end - start)});
    if (end == std::string_view::npos) break;
    start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  if (lines.empty()) lines.push_back({1, {}});
  return lines;
}

struct Place {
  int line = 0;
  int column = 0;
};

// Where the first byte stands that is no UTF-8, if any; sets beyondAscii when a character above
// U+007F comes before it.
std::optional<Place> FirstNonUtf8(const std::vector<LineSpan>& lines, bool& beyondAscii) {
  beyondAscii = false;
  for (const LineSpan& line : lines) {
    int column = 1;
    for (size_t i = 0; i < line.bytes.size(); ++column) {
      const Utf8Char c = DecodeUtf8(line.bytes, i);
      if (c.length == 0) return Place{line.number, column};
      beyondAscii |= c.codePoint > 0x7F;
      i += c.length;
    }
  }
  return {};
}

std::string StyleName(uint8_t code) {
  constexpr const char* kNames[] = {"underline", "bold", "italic"};
  return std::string(kNames[static_cast<int>(AttrCodeStyle(code))]) + (AttrCodeOn(code) ? " on" : " off");
}

TextLine AsBytes(const LineSpan& span) {
  TextLine line;
  line.fileLine = span.number;
  line.bytes = span.bytes;
  for (size_t i = 0; i < span.bytes.size(); ++i) {
    line.columns.push_back(static_cast<int>(i) + 1);
    if (static_cast<uint8_t>(span.bytes[i]) == kTab) line.tabs.push_back(i);
  }
  return line;
}

TextLine FromUtf8(const LineSpan& span, bool title, Diagnostics& out) {
  TextLine line;
  line.fileLine = span.number;
  int column = 1;
  for (size_t i = 0; i < span.bytes.size(); ++column) {
    const Utf8Char c = DecodeUtf8(span.bytes, i);
    i += c.length;
    int b = static_cast<int>(c.codePoint);
    if (c.codePoint > 0x7F) {
      b = ByteForCodePoint(c.codePoint);
      std::string problem;
      if (b < 0)
        problem = NotInCodePage(c.codePoint);
      else if (b == kCR || b == kLF)
        problem = LineEndGlyph(static_cast<uint8_t>(b), b == kCR ? "the line end" : "a line end in the raw form");
      if (!problem.empty()) {
        out.Add({span.number, column, Severity::Error, std::move(problem)});
        continue;
      }
      const uint8_t byte = static_cast<uint8_t>(b);
      const std::string hidden = HiddenGlyph(byte, AttrCodes(byte) ? StyleName(byte) : "a link mark");
      if (!title && !hidden.empty()) out.Add({span.number, column, Severity::Warning, hidden});
    } else if (b == kTab) {
      line.tabs.push_back(line.bytes.size());
    }
    line.bytes += static_cast<char>(b);
    line.columns.push_back(column);
  }
  return line;
}

std::string HeaderNote(const TextLine& header) {
  const char flag = header.bytes[0];
  const char* allows = flag == kFlagFile      ? "printing and saving to a file allowed"
                       : flag == kFlagPrinter ? "printing allowed, saving to a file not"
                                              : "neither printing nor saving allowed";
  std::string title;
  for (size_t i = 1; i < header.bytes.size(); ++i)
    title += header.bytes[i] == static_cast<char>(kTab) ? " " : Utf8Glyph(static_cast<uint8_t>(header.bytes[i]));
  return std::string("the first line is the header line: flag \"") + flag + "\" (" + allows + "), " +
         (title.empty() ? std::string("no title") : "title \"" + title + "\"") +
         "; to begin the text with this line, put an empty line before it or use the source form";
}

}  // namespace

Document ReadRaw(std::string_view bytes, bool asCp437, Diagnostics& out) {
  if (!asCp437 && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  const std::vector<LineSpan> spans = SplitLines(bytes);
  bool utf8 = false;
  if (!asCp437) {
    const std::optional<Place> broken = FirstNonUtf8(spans, utf8);
    if (broken) {
      utf8 = false;
      out.Add({broken->line, broken->column, Severity::Note,
               "not UTF-8 here, so the whole document is read as code page 437 bytes (--cp437 reads it so "
               "without this note)"});
    }
  }

  Document doc;
  const std::string_view first = spans[0].bytes;
  doc.hasHeader = !first.empty() && HeaderFlags(static_cast<uint8_t>(first[0]));
  for (const LineSpan& span : spans)
    doc.lines.push_back(utf8 ? FromUtf8(span, doc.hasHeader && span.number == 1, out) : AsBytes(span));
  if (doc.hasHeader) out.Add({1, 0, Severity::Note, HeaderNote(doc.lines[0])});
  return doc;
}

}  // namespace textshow::pack
