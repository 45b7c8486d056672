/*
 * Reads a document in the raw form, where each line of the file is a line of the document, into
 * code page 437 bytes; it also converts a source to UTF-8 and builds a header line from a title.
 * ReadRaw splits the bytes into lines, then either takes them as they are or sends them through
 * Decode (bytes to code points) and FromCharacters (code points to stored bytes). Each line
 * carries one column per stored byte, so that messages can point into the file. Problems go into
 * Diagnostics and reading goes on, except when no encoding was named and the file is not UTF-8.
 */
#include "pack/raw_form.h"

#include <cstdint>
#include <optional>
#include <string>

#include "document/cp437.h"
#include "document/text_format.h"
#include "pack/cp1252.h"
#include "pack/hex.h"
#include "pack/utf8.h"

namespace textshow::pack {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint8_t kLF = '\n';

struct LineSpan {
  int number = 0;
  std::string_view bytes;
};

// CR, LF and CR LF each end a line, and a line end that closes the file opens no further line: a,
// CR LF, b, CR gives two. An empty file gives one empty line, so ReadRaw may take spans[0] without
// asking.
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
  uint8_t byte = 0;
};

// Where the first byte stands that is no UTF-8, if any.
std::optional<Place> FirstNonUtf8(const std::vector<LineSpan>& lines) {
  for (const LineSpan& line : lines) {
    int column = 1;
    for (size_t i = 0; i < line.bytes.size(); ++column) {
      const Utf8Char c = DecodeUtf8(line.bytes, i);
      if (c.length == 0) return Place{line.number, column, static_cast<uint8_t>(line.bytes[i])};
      i += c.length;
    }
  }
  return {};
}

// Which of the two 8-bit encodings a file that is not UTF-8 looks like: Windows-1252 puts
// accented letters among letters (C0h-FFh), code page 437 draws boxes in runs of B0h-DFh and has
// its own accented letters at 80h-A5h.
std::string LooksLike(std::string_view bytes) {
  // Reads 0 past the end, so that the last byte needs no case of its own.
  const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{0}; };
  const auto letter = [](uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); };
  const auto box = [](uint8_t b) { return b >= 0xB0 && b <= 0xDF; };
  size_t latin = 0, boxes = 0, dosLetters = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = at(i), before = i > 0 ? at(i - 1) : uint8_t{0}, after = at(i + 1);
    if (b < 0x80) continue;
    // Runs are tested first because the ranges overlap: C4h beside another C4h is a box line, but
    // between letters it counts as an accented letter. D7h and F7h are signs in Windows-1252, not
    // letters.
    if (box(b) && (box(before) || box(after)))
      ++boxes;
    else if (b >= 0xC0 && b != 0xD7 && b != 0xF7 && (letter(before) || letter(after)))
      ++latin;
    else if (b <= 0xA5 && b != 0x92 && letter(before) && letter(after))  // 92h: Windows' apostrophe
      ++dosLetters;
  }
  if (latin > boxes + dosLetters) return "; it looks like Windows-1252 (accented letters among letters)";
  if (boxes + dosLetters > latin)
    return boxes >= dosLetters ? "; it looks like code page 437 (box-drawing runs)"
                               : "; it looks like code page 437 (its accented letters among letters)";
  // On a tie, and with nothing counted, no hint is given.
  return "";
}

std::string StyleName(uint8_t code) {
  constexpr const char* kNames[] = {"underline", "bold", "italic"};
  return std::string(kNames[static_cast<int>(AttrCodeStyle(code))]) + (AttrCodeOn(code) ? " on" : " off");
}

// Keeps the bytes unchanged, so that a column is simply the byte's index + 1; tabs holds byte
// indexes.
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

struct Character {
  char32_t codePoint;
  int column;
};

// The characters of a line in UTF-8 or Windows-1252; a byte that is none is told and left out.
std::vector<Character> Decode(const LineSpan& span, Encoding encoding, Diagnostics& out) {
  std::vector<Character> chars;
  int column = 1;
  for (size_t i = 0; i < span.bytes.size(); ++column) {
    const uint8_t b = static_cast<uint8_t>(span.bytes[i]);
    if (encoding == Encoding::Cp1252) {
      ++i;
      if (const char32_t c = Cp1252CodePoint(b)) chars.push_back({c, column});
      else out.Add({span.number, column, Severity::Error, "byte " + HexByte(b) + "h is no character in Windows-1252"});
      continue;
    }
    const Utf8Char c = DecodeUtf8(span.bytes, i);
    if (c.length == 0) {
      out.Add({span.number, column, Severity::Error, "byte " + HexByte(b) + "h is not UTF-8"});
      ++i;
      continue;
    }
    chars.push_back({c.codePoint, column});
    i += c.length;
  }
  return chars;
}

// A character may become several bytes, as when its nearest form is longer than one; each gets
// that character's column. This keeps columns as long as bytes, which CheckLinks needs when it
// looks up a mark's column.
TextLine FromCharacters(int number, const std::vector<Character>& chars, bool title, Typography& typography,
                        Diagnostics& out) {
  TextLine line;
  line.fileLine = number;
  const auto append = [&](uint8_t b, int column) {
    line.bytes += static_cast<char>(b);
    line.columns.push_back(column);
  };
  for (const auto& [c, column] : chars) {
    // ASCII goes through unchanged, control bytes included, so codes and link marks that stand in
    // the file as bytes keep their effect.
    if (c <= 0x7F) {
      if (c == kTab) line.tabs.push_back(line.bytes.size());
      append(static_cast<uint8_t>(c), column);
      continue;
    }
    std::string_view form;
    if (typography.Nearest(c, number, column, form, out)) {
      for (char f : form) append(static_cast<uint8_t>(f), column);
      continue;
    }
    // Glyphs such as the note at 0Dh are in the code page, but their byte would end the line, so
    // they are refused. Glyphs that share a byte with a code or link mark are stored all the same,
    // with a warning; a title gets none.
    const int b = ByteForCodePoint(c);
    std::string problem;
    if (b < 0)
      problem = NotInCodePage(c);
    else if (b == kCR || b == kLF)
      problem = LineEndGlyph(static_cast<uint8_t>(b), b == kCR ? "the line end" : "a line end in the raw form");
    if (!problem.empty()) {
      out.Add({number, column, Severity::Error, std::move(problem)});
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>(b);
    const std::string hidden = HiddenGlyph(byte, AttrCodes(byte) ? StyleName(byte) : "a link mark");
    if (!title && !hidden.empty()) out.Add({number, column, Severity::Warning, hidden});
    append(byte, column);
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
         "; to begin the text with this line, give the header line with --title and --allow, put an empty line "
         "before it or use the source form";
}

// The viewer follows a link to the line its first four digits name; a link to line 0 or past
// the last line would only beep.
void CheckLinks(const Document& doc, Diagnostics& out) {
  const size_t first = doc.hasHeader ? 1 : 0;
  const int lineCount = static_cast<int>(doc.lines.size() - first);
  for (size_t n = first; n < doc.lines.size(); ++n) {
    const TextLine& line = doc.lines[n];
    const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line.bytes[i]); };
    const uint32_t size = static_cast<uint32_t>(line.bytes.size());
    for (uint32_t i = 0; i < size; ++i) {
      if (at(i) != LinkMark) continue;
      const LinkSpan link = ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink);
      if (link.end == link.digits) continue;  // a mark alone
      const int target = std::stoi(line.bytes.substr(link.digits, std::min<uint32_t>(link.end - link.digits, 4)));
      if (target < 1 || target > lineCount)
        out.Add({line.fileLine, line.columns[i], Severity::Error,
                 "there is no line " + std::to_string(target) + "; the document has " + std::to_string(lineCount) +
                     (lineCount == 1 ? " line" : " lines")});
      i = link.end - 1;
    }
  }
}

}  // namespace

Document ReadRaw(std::string_view bytes, const RawOptions& options, Typography& typography, Diagnostics& out) {
  const bool asCp437 = options.encoding == Encoding::Cp437;
  const bool utf8 = options.encoding == Encoding::Unnamed || options.encoding == Encoding::Utf8;
  // The mark is dropped only for UTF-8; as code page 437 its three bytes are text. It has to go
  // before the first byte is tested for a header flag.
  if (utf8 && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  const std::vector<LineSpan> spans = SplitLines(bytes);
  Document doc;
  // Without a named encoding one bad byte refuses the whole file, with a guess at the encoding.
  // With UTF-8 named, Decode tells each bad byte instead.
  if (options.encoding == Encoding::Unnamed) {
    if (const std::optional<Place> broken = FirstNonUtf8(spans)) {
      out.Add({broken->line, broken->column, Severity::Error,
               "byte " + HexByte(broken->byte) +
                   "h is not UTF-8; name the file's encoding: --encoding cp1252 (Windows, Latin-1) or --encoding "
                   "cp437 (DOS, the bytes as they are; short: --cp437)" + LooksLike(bytes)});
      doc.unread = true;
      return doc;
    }
  }

  const std::string_view first = spans[0].bytes;
  // A first line that begins with a flag byte becomes the header, unless firstLineIsText is set.
  // This must be known before the conversion, which gives no hidden-glyph warnings for a title.
  doc.hasHeader = !options.firstLineIsText && !first.empty() && HeaderFlags(static_cast<uint8_t>(first[0]));
  for (const LineSpan& span : spans)
    doc.lines.push_back(asCp437 ? AsBytes(span)
                                : FromCharacters(span.number, Decode(span, options.encoding, out),
                                                 doc.hasHeader && span.number == 1, typography, out));
  if (doc.hasHeader) out.Add({1, 0, Severity::Note, HeaderNote(doc.lines[0])});
  // Needs all lines: a link may lead forward, and targets are held against the line count.
  CheckLinks(doc, out);
  return doc;
}

// Anything but Cp437 is read as Windows-1252, so UTF-8 text must not be passed in: its é, C3h A9h,
// would become two characters.
std::string SourceAsUtf8(std::string_view bytes, Encoding encoding, Diagnostics& out) {
  std::string utf8;
  int line = 1, column = 1;
  for (const char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      utf8 += ch;
    } else if (encoding == Encoding::Cp437) {
      utf8 += Utf8Glyph(b);
    } else if (const char32_t c = Cp1252CodePoint(b)) {
      AppendUtf8(utf8, c);
    } else {
      out.Add({line, column, Severity::Error, "byte " + HexByte(b) + "h is no character in Windows-1252"});
    }
    // Lines are counted at LF alone, so the CR of a CR LF only adds a column at the line's end.
    if (b == kLF) line++, column = 1;
    else ++column;
  }
  return utf8;
}

TextLine HeaderLine(char flag, std::string_view title, Typography& typography, Diagnostics& out) {
  std::vector<Character> chars;
  const LineSpan span{0, title};
  // Line ends are caught here because FromCharacters passes ASCII through and would store them.
  for (const Character& c : Decode(span, Encoding::Utf8, out))
    if (c.codePoint == kCR || c.codePoint == kLF)
      out.Add({0, c.column, Severity::Error, "a title is one line; it cannot hold a line end"});
    else
      chars.push_back(c);
  TextLine line = FromCharacters(0, chars, true, typography, out);
  line.bytes.insert(line.bytes.begin(), flag);
  line.columns.insert(line.columns.begin(), 0);
  // The flag put in front moves each byte up by one, so a tab at index 1 is now at 2.
  for (size_t& tab : line.tabs) ++tab;
  return line;
}

}  // namespace textshow::pack
