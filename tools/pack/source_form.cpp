/*
 * Turns a UTF-8 source with {..} markup into the viewer's document, and turns a viewer's text back
 * into such a source. Reading decodes the bytes into lines, takes the "#!" directives at the head,
 * then makes two passes over the rest: the first cuts each line into pieces and gathers the names
 * given with {@name}, the second puts out bytes and resolves links. Two passes are needed because
 * a link may name a line further down. Mistakes go to the diagnostics with line and column while
 * reading goes on, so the caller must look there as well as at the document. Writing puts the
 * directives first, names every line that a link leads to, and encodes bytes in forms that the
 * reading half understands.
 */
#include "pack/source_form.h"

#include <cctype>
#include <map>
#include <set>
#include <optional>
#include <string_view>

#include "document/colour_schemes.h"
#include "document/cp437.h"
#include "document/text_format.h"
#include "pack/hex.h"
#include "pack/links.h"
#include "pack/utf8.h"

namespace textshow::pack {
namespace {

constexpr std::string_view kHeaderDirective = "#!textshow";
constexpr std::string_view kColourDirective = "#!colours";
// The text's last line goes without its CR: so a block that lacks it, or has no text at all,
// comes back from its extracted source as it was.
constexpr std::string_view kNoFinalCrDirective = "#!no-final-cr";
// Its glyph is the no-break space, which a source reads as a blank: it is written by value.
constexpr uint8_t kNoBreakByte = 0xFF;

// The text is held as code points, so a character's column is its index plus one, whatever its
// length in UTF-8.
struct SourceLine {
  int number = 0;
  std::u32string chars;
  bool readable = true;  // false after an encoding error, which has been told already
};

// One piece of a document line before the links are resolved.
struct Piece {
  // A kLink keeps its target as text until all names are known; a kMark is the link mark alone and
  // is never resolved.
  enum Kind { kByte, kLink, kMark } kind = kByte;
  uint8_t byte = 0;
  std::string target;  // of a link: a line name or a line number
  int column = 0;
  // Set for a tab character in the source but not for {x09}, so that only the former is listed in
  // the line's tabs.
  bool typedTab = false;
};

// The markup of each attribute code.
struct CodeTag {
  uint8_t code;
  std::string_view tag;
};
// Both directions use this one table, so a tag that WriteSource puts out is one that Tag takes
// back.
constexpr CodeTag kCodeTags[] = {{kUnderlineOn, "u"}, {kUnderlineOff, "/u"}, {kBoldOn, "b"},
                                 {kBoldOff, "/b"},    {kItalicOn, "i"},      {kItalicOff, "/i"}};

std::optional<uint8_t> CodeOfTag(std::string_view tag) {
  for (const CodeTag& t : kCodeTags)
    if (t.tag == tag) return t.code;
  return {};
}

// AttrCodes(code) must hold.
std::string TagOfCode(uint8_t code) {
  for (const CodeTag& t : kCodeTags)
    if (t.code == code) return "{" + std::string(t.tag) + "}";
  return {};
}

std::string SchemeRange() { return "0 to " + std::to_string(kLastColourScheme); }

std::string Narrow(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

// A name cannot begin with a digit, so a link target is never both a number and a name: "12" is a
// number, "a12" a name, "1a" neither. The casts matter because the character functions are
// undefined for negative char values.
bool IsName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// Sets no limit on the length, so callers must check the size before std::stoi, which throws on a
// number too large for int.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!Digits(static_cast<uint8_t>(c))) return false;
  return true;
}

// Splits the file into lines and decodes UTF-8; a broken sequence is told with its column.
std::vector<SourceLine> DecodeLines(const std::string& bytes, Diagnostics& out) {
  std::vector<SourceLine> lines;
  size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 1;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    // Only the one CR before the LF, or at the end of the file, belongs to the line end. "a\r\r\n"
    // keeps a CR in its text, which Character then reports. The first test keeps an empty line
    // from looking at the byte before it.
    if (stop > at && bytes[stop - 1] == '\r') --stop;
    SourceLine line;
    line.number = number++;
    // The view starts at the file's beginning so that i indexes it directly, and ends at stop so
    // that a cut-off sequence cannot take in bytes of the line end.
    const std::string_view text = std::string_view(bytes).substr(0, stop);
    for (size_t i = at; i < stop;) {
      const Utf8Char c = DecodeUtf8(text, i);
      if (c.length == 0) {
        out.Add({line.number, static_cast<int>(line.chars.size()) + 1, Severity::Error,
                "this is not valid UTF-8; name the file's encoding: --encoding cp1252 (Windows, Latin-1) or "
                "--encoding cp437 (DOS)"});
        // The rest of the line is given up after its first bad sequence, but the line itself is
        // kept, so the lines after it keep their numbers.
        line.readable = false;
        break;
      }
      line.chars += c.codePoint;
      i += c.length;
    }
    lines.push_back(std::move(line));
    // A final LF opens no further line: "a\n" gives one line, "a\n\n" gives two.
    at = end + 1;
  }
  return lines;
}

// Good for one document: names_ and doc_ fill up during Read, which moves doc_ out at its end. The
// options, typography and diagnostics are held by reference and must outlive the reader.
class Reader {
 public:
  Reader(const SourceOptions& options, Typography& typography, Diagnostics& out)
      : options_(options), typography_(typography), out_(out) {}

  Document Read(const std::string& bytes) {
    std::vector<SourceLine> lines = DecodeLines(bytes, out_);
    size_t first = 0;
    std::optional<TextLine> header;
    // Directives stand only at the head. The first line without "#!", even an empty one, ends
    // them, and a later "#!" is plain text.
    for (; first < lines.size() && lines[first].chars.compare(0, 2, U"#!") == 0; ++first) {
      if (!lines[first].readable) continue;
      Directive(lines[first], header);
    }
    // The header becomes lines[0] of the document but is not counted in link targets, which number
    // the text lines from 1.
    if (header) {
      doc_.hasHeader = true;
      doc_.lines.push_back(std::move(*header));
    }

    std::vector<std::vector<Piece>> pieces;
    std::vector<int> numbers;
    for (size_t n = first; n < lines.size(); ++n) {
      pieces.push_back(lines[n].readable ? DocumentLine(lines[n], static_cast<int>(pieces.size()) + 1)
                                         : std::vector<Piece>{});
      numbers.push_back(lines[n].number);
    }
    // This also ensures that doc_.lines[0] exists for the header check below.
    if (pieces.empty() && !doc_.hasHeader) {
      // Nothing at all still makes a document: one empty line.
      pieces.emplace_back();
      numbers.push_back(static_cast<int>(lines.size()) + 1);
    }
    const int lineCount = static_cast<int>(pieces.size());

    for (size_t n = 0; n < pieces.size(); ++n) {
      TextLine line;
      line.fileLine = numbers[n];
      const std::vector<Piece>& row = pieces[n];
      for (size_t i = 0; i < row.size(); ++i) {
        const Piece& piece = row[i];
        if (piece.kind == Piece::kByte) {
          // The offset is taken before the byte is appended, so it points at the tab itself.
          if (piece.typedTab) line.tabs.push_back(line.bytes.size());
          line.bytes += static_cast<char>(piece.byte);
          // The columns run parallel to the bytes, one entry for each. The digits of a resolved
          // link therefore all repeat the link's own column.
          line.columns.push_back(piece.column);
          continue;
        }
        line.bytes += static_cast<char>(LinkMark);
        line.columns.push_back(piece.column);
        // Digits after a lone mark are let through, which EncodeLine relies on when it writes a
        // mark it cannot give as a link.
        if (piece.kind == Piece::kMark) continue;
        const std::string digits = Resolve(piece, line.fileLine, lineCount);
        for (char d : digits) {
          line.bytes += d;
          line.columns.push_back(piece.column);
        }
        if (i + 1 < row.size() && row[i + 1].kind == Piece::kByte && Digits(row[i + 1].byte))
          Error(line.fileLine, row[i + 1].column,
                "a digit right after a link would join its target; put something else between them");
      }
      doc_.lines.push_back(std::move(line));
    }

    // The test looks at the finished byte, so a first line that begins with {x23} is caught just
    // like one with a typed #.
    if (!doc_.hasHeader && !options_.headerGiven) {
      const TextLine& line = doc_.lines[0];
      if (!line.bytes.empty() && HeaderFlags(static_cast<uint8_t>(line.bytes[0])))
        Error(line.fileLine, line.columns[0],
              std::string("the first line begins with \"") + line.bytes[0] +
                  "\", which the viewer would take for a header line; add a header directive first "
                  "(for example \"#!textshow #\" for no title) or begin the line otherwise");
    }
    return std::move(doc_);
  }

 private:
  void Error(int line, int column, std::string message) {
    out_.Add({line, column, Severity::Error, std::move(message)});
  }
  void Warning(int line, int column, std::string message) {
    out_.Add({line, column, Severity::Warning, std::move(message)});
  }

  // Each directive stores its result only after all its checks have passed. A faulty one thus
  // leaves no trace, and a correct one after it is not refused as a second.
  void Directive(const SourceLine& line, std::optional<TextLine>& header) {
    const std::u32string& s = line.chars;
    // The word must be followed by a blank or the line's end, so "#!coloursX" is unknown rather
    // than a colours directive.
    auto startsWith = [&](std::string_view word) {
      if (s.size() < word.size()) return false;
      for (size_t i = 0; i < word.size(); ++i)
        if (s[i] != static_cast<char32_t>(word[i])) return false;
      return s.size() == word.size() || s[word.size()] == U' ';
    };
    if (startsWith(kHeaderDirective)) {
      if (header) return Error(line.number, 1, "a second header directive; a document has one header line");
      // "#!textshow" has 10 characters and a blank follows, so the flag is at index 11, column 12,
      // and a title starts at index 13.
      const size_t flagAt = kHeaderDirective.size() + 1;
      // The range test must come before the cast to a byte: U+0123 would be cut to 23h and pass
      // for "#".
      if (s.size() <= flagAt || s[flagAt] > 0x7F || !HeaderFlags(static_cast<uint8_t>(s[flagAt])))
        return Error(line.number, static_cast<int>(flagAt) + 1,
                     "the header directive needs a flag: # (no printing), f (printer or file) or p (printer only)");
      if (s.size() > flagAt + 1 && s[flagAt + 1] != U' ')
        return Error(line.number, static_cast<int>(flagAt) + 2, "a blank must stand between the flag and the title");
      TextLine title;
      title.fileLine = line.number;
      title.bytes += static_cast<char>(s[flagAt]);
      title.columns.push_back(static_cast<int>(flagAt) + 1);
      if (s.size() > flagAt + 2) Title(line, flagAt + 2, title);
      header = std::move(title);
      return;
    }
    if (startsWith(kColourDirective)) {
      if (doc_.colours) return Error(line.number, 1, "a second colours directive");
      std::vector<std::pair<std::string, int>> words;
      // Splits at blanks, several in a row counting as one, and keeps each word's column for the
      // messages.
      for (size_t i = kColourDirective.size(); i < s.size();) {
        if (s[i] == U' ') {
          ++i;
          continue;
        }
        const size_t start = i;
        while (i < s.size() && s[i] != U' ') ++i;
        words.push_back({Narrow(s.substr(start, i - start)), static_cast<int>(start) + 1});
      }
      if (words.size() == 2 && words[0].first == "scheme") {
        const std::string& n = words[1].first;
        // The order of the tests protects std::stoi: it sees only one or two digits.
        if (!AllDigits(n) || n.size() > 2 || std::stoi(n) > kLastColourScheme)
          return Error(line.number, words[1].second, "a colour scheme is a number from " + SchemeRange());
        doc_.colours = ColourSchemes[static_cast<size_t>(std::stoi(n))];
        doc_.coloursLine = line.number;
        return;
      }
      if (words.size() != 3)
        return Error(line.number, 1,
                     "the colours directive takes three hex bytes, normal, highlight and status "
                     "(\"#!colours 07 0E 70\"), or \"scheme N\" with N from " +
                         SchemeRange());
      uint8_t value[3];
      for (size_t k = 0; k < 3; ++k) {
        const std::optional<uint8_t> b = ParseHexByte(words[k].first);
        if (!b) return Error(line.number, words[k].second, "\"" + words[k].first + "\" is not a hex byte (00 to FF)");
        value[k] = *b;
      }
      doc_.colours = ColourSet{value[0], value[1], value[2]};
      doc_.coloursLine = line.number;
      return;
    }
    if (startsWith(kNoFinalCrDirective)) {
      // finalCr itself serves as the sign that the directive has been seen.
      if (!doc_.finalCr) return Error(line.number, 1, "a second no-final-cr directive");
      if (s.size() > kNoFinalCrDirective.size())
        return Error(line.number, static_cast<int>(kNoFinalCrDirective.size()) + 1,
                     "the no-final-cr directive takes nothing after it");
      doc_.finalCr = false;
      return;
    }
    size_t end = 0;
    while (end < s.size() && s[end] != U' ') ++end;
    Error(line.number, 1,
          "unknown directive \"" + Narrow(s.substr(0, end)) +
              "\"; the directives are #!textshow, #!colours and #!no-final-cr (a first document line that "
              "begins with \"#!\" is written {x23}!)");
  }

  // A character typed as itself, as its bytes: its byte, or the nearest form of everyday
  // typography; told when it has none.
  std::optional<std::string> Character(const SourceLine& line, size_t i) {
    // The order of the tests matters: tab and CR are control characters with answers of their own,
    // and typography comes before the code page. The result may be several bytes, so callers must
    // not count on one byte per character.
    const char32_t c = line.chars[i];
    const int column = static_cast<int>(i) + 1;
    if (c == U'\t') return std::string(1, static_cast<char>(kTab));
    // Error returns nothing, so the comma passes std::nullopt on as the result, here and in the
    // returns below.
    if (c == U'\r') return Error(line.number, column, "a CR inside a line; lines end with LF or CR LF"), std::nullopt;
    if (c < 0x20 || c == 0x7F) {
      const uint8_t b = static_cast<uint8_t>(c);
      return Error(line.number, column,
                   "the control character " + CodePointName(c) + " cannot stand as itself; write {x" + HexByte(b) +
                       "}" + (b != 0 ? " or its glyph " + std::string(Utf8Glyph(b)) : std::string())),
             std::nullopt;
    }
    std::string_view form;
    if (typography_.Nearest(c, line.number, column, form, out_)) return std::string(form);
    const int b = ByteForCodePoint(c);
    if (b < 0) return Error(line.number, column, NotInCodePage(c)), std::nullopt;
    // A character whose code page byte is 0Dh would split the line if it were let through.
    if (b == kCR) return Error(line.number, column, LineEndGlyph(kCR, "the line end")), std::nullopt;
    return std::string(1, static_cast<char>(b));
  }

  // The markup that starts at the "{" at i; sets i past it. Returns its text, or nothing after an
  // error.
  std::optional<std::string> Markup(const SourceLine& line, size_t& i) {
    // The first "}" closes the markup, so it cannot nest or hold a brace. Without one, i goes to
    // the line's end and the caller stops there, which keeps one missing brace from raising an
    // error for each character after it.
    const size_t close = line.chars.find(U'}', i + 1);
    if (close == std::u32string::npos) {
      Error(line.number, static_cast<int>(i) + 1, "a { with no } after it; write {{ for a literal {");
      i = line.chars.size();
      return {};
    }
    const std::string inner = Narrow(line.chars.substr(i + 1, close - i - 1));
    i = close + 1;
    return inner;
  }

  // Unlike a document line, a title takes only {{ and {x..} as markup. After most errors it goes
  // on with the next character, so several can be told at once.
  void Title(const SourceLine& line, size_t from, TextLine& title) {
    const std::u32string& s = line.chars;
    for (size_t i = from; i < s.size();) {
      const int column = static_cast<int>(i) + 1;
      std::optional<std::string> bytes;
      if (s[i] == U'{' && i + 1 < s.size() && s[i + 1] == U'{') {
        bytes = "{";
        i += 2;
      } else if (s[i] == U'{') {
        const std::optional<std::string> inner = Markup(line, i);
        if (!inner) return;
        if (inner->size() == 3 && (*inner)[0] == 'x') {
          if (const std::optional<uint8_t> b = ByteValue(line.number, column, *inner))
            bytes = std::string(1, static_cast<char>(*b));
        } else {
          Error(line.number, column,
                "markup has no meaning in the title, which shows every byte as its glyph; write {{ for a literal {");
        }
      } else {
        bytes = Character(line, i);
        // Catches a character other than a tab that was turned into the tab's byte.
        if (bytes == "\t" && s[i] != U'\t') Warning(line.number, column, HiddenGlyph(kTab, {}));
        ++i;
      }
      if (!bytes) continue;
      // i has already moved on, so the character is found again through its column. For {x09} that
      // is the "{", and no tab is recorded.
      if (s[column - 1] == U'\t') title.tabs.push_back(title.bytes.size());
      title.bytes += *bytes;
      // Keeps one column per byte even when a character became several: a form of three bytes adds
      // its column three times.
      title.columns.insert(title.columns.end(), bytes->size(), column);
    }
  }

  std::optional<uint8_t> ByteValue(int line, int column, const std::string& inner) {
    // Callers have checked that inner is "x" and two more characters. CR is refused here because
    // it would end the line in the finished text.
    const std::optional<uint8_t> b = ParseHexByte(std::string_view(inner).substr(1));
    if (!b) return Error(line, column, "{x..} takes two hex digits, for example {x0F}"), std::nullopt;
    if (*b == kCR) return Error(line, column, "{x0D} is the line end; begin a new line instead"), std::nullopt;
    return b;
  }

  // lineNumber serves only to record where a {@name} stands. An unclosed "{" ends the line early,
  // but the pieces before it are kept and still checked for open styles.
  std::vector<Piece> DocumentLine(const SourceLine& line, int lineNumber) {
    std::vector<Piece> pieces;
    const std::u32string& s = line.chars;
    for (size_t i = 0; i < s.size();) {
      const int column = static_cast<int>(i) + 1;
      if (s[i] == U'{' && i + 1 < s.size() && s[i + 1] == U'{') {
        pieces.push_back({Piece::kByte, '{', {}, column});
        i += 2;
        continue;
      }
      if (s[i] == U'{') {
        const std::optional<std::string> inner = Markup(line, i);
        if (!inner) break;
        Tag(*inner, line.number, column, lineNumber, pieces);
        continue;
      }
      if (const std::optional<std::string> bytes = Character(line, i)) {
        for (char b : *bytes) {
          // A typed tab is exempt, being meant as a tab and not as the glyph of its byte.
          if (s[i] != U'\t') GlyphWarning(static_cast<uint8_t>(b), line.number, column);
          pieces.push_back({Piece::kByte, static_cast<uint8_t>(b), {}, column, s[i] == U'\t'});
        }
      }
      ++i;
    }
    StillOn(pieces, line.number);
    return pieces;
  }

  // A style switched on and not off again on its line goes on into the lines after it, on the
  // screen as the highlight: often a forgotten tag.
  void StillOn(const std::vector<Piece>& pieces, int line) {
    // Columns start at 1, which leaves 0 free for "off". In "{b}x{/b}y{b}z" the second tag clears
    // the first, and the note names column 10. Codes given by value or as glyphs count too, since
    // the finished bytes are examined.
    int onAt[3] = {0, 0, 0};  // the column of the code that switched each style on, 0: off
    uint8_t onCode[3] = {};
    for (const Piece& piece : pieces) {
      if (piece.kind != Piece::kByte || !AttrCodes(piece.byte)) continue;
      const size_t style = static_cast<size_t>(AttrCodeStyle(piece.byte));
      onAt[style] = AttrCodeOn(piece.byte) ? piece.column : 0;
      onCode[style] = piece.byte;
    }
    for (size_t style = 0; style < 3; ++style)
      if (onAt[style] > 0)
        out_.Add({line, onAt[style], Severity::Note,
                  TagOfCode(onCode[style]) + " is not switched off on its line: the highlight goes on into the "
                  "lines after it on the screen, and so does the style on paper"});
  }

  // A code typed as its glyph does not show as that glyph in a document line.
  void GlyphWarning(uint8_t b, int line, int column) {
    // An empty message means that there is nothing to tell about this byte.
    const std::string message = HiddenGlyph(b, AttrCodes(b) ? TagOfCode(b) : "{>}");
    if (!message.empty()) Warning(line, column, message);
  }

  void Tag(const std::string& inner, int line, int column, int lineNumber, std::vector<Piece>& pieces) {
    // The forms are tried from the exact to the general, so ">" alone must come before the test
    // for a leading ">". For "{}" inner is empty; inner[0] is then the null character, and the
    // markup is told as unknown.
    if (const std::optional<uint8_t> code = CodeOfTag(inner)) {
      pieces.push_back({Piece::kByte, *code, {}, column});
    } else if (inner.size() == 3 && inner[0] == 'x') {
      if (const std::optional<uint8_t> b = ByteValue(line, column, inner)) pieces.push_back({Piece::kByte, *b, {}, column});
    } else if (inner == ">") {
      pieces.push_back({Piece::kMark, 0, {}, column});
    } else if (inner[0] == '>') {
      const std::string target = inner.substr(1);
      // Only the form of the target is checked here. Whether the line exists is left to Resolve,
      // since a name may be given later.
      if (!AllDigits(target) && !IsName(target))
        return Error(line, column, "\"" + target + "\" is neither a line number nor a name");
      pieces.push_back({Piece::kLink, 0, target, column});
    } else if (inner[0] == '@') {
      const std::string name = inner.substr(1);
      if (!IsName(name))
        return Error(line, column,
                     "\"" + name + "\" is no name: a name begins with a letter or _ and goes on with letters, "
                     "digits, _, - and .");
      // Adds no piece, so a name takes up no byte in the line. The first use of a name stays in
      // force, and both numbers are kept: the document line for links, the file line for this
      // message.
      const auto [it, added] = names_.emplace(name, std::pair{lineNumber, line});
      if (!added)
        Error(line, column,
              "the name \"" + name + "\" is already given to line " + std::to_string(it->second.second));
    } else {
      Error(line, column,
            "unknown markup {" + inner + "}; write {{ for a literal {");
    }
  }

  // Returns the digits to stand after the link mark, or nothing after an error, which leaves the
  // mark alone in a document that already has an error told.
  std::string Resolve(const Piece& link, int line, int lineCount) {
    if (!AllDigits(link.target)) {
      const auto it = names_.find(link.target);
      if (it == names_.end()) return Error(line, link.column, "no line is named \"" + link.target + "\""), "";
      return std::to_string(it->second.first);
    }
    // Checking the length first also keeps std::stoi within its range.
    if (link.target.size() > 4)
      return Error(line, link.column, "a link target has at most 4 digits; the viewer reads no more"), "";
    const int target = std::stoi(link.target);
    if (target < 1 || target > lineCount)
      return Error(line, link.column,
                   "there is no line " + std::to_string(target) + "; the document has " + std::to_string(lineCount) +
                       (lineCount == 1 ? " line" : " lines")),
             "";
    // The digits are given back as typed, leading zeros included: {>007} stays 007.
    return link.target;
  }

  const SourceOptions& options_;
  Typography& typography_;
  Diagnostics& out_;
  Document doc_;
  std::map<std::string, std::pair<int, int>> names_;  // name: document line, file line
};

// Attribute codes are written as glyphs here, not as tags, because Title refuses tags. The "{" is
// doubled so that it is not read as markup.
std::string EncodeTitle(std::string_view title) {
  std::string out;
  for (char ch : title) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b == '{') out += "{{";
    else if (b == 0 || b == kNoBreakByte) out += "{x" + HexByte(b) + "}";
    else if (b == kTab) out += "{x09}";  // a typed tab would be widened
    else
      out += Utf8Glyph(b);
  }
  return out;
}

// The target of the link whose mark stands at i, when the source form can give it as a link: a
// line of the text, by digits that the link's number gives back (no leading zeros). Sets end
// past the digits.
int LinkTarget(std::string_view line, size_t i, int lineCount, size_t& end) {
  end = i + 1;
  while (end < line.size() && Digits(static_cast<uint8_t>(line[end]))) ++end;
  // With 20 lines, "7" gives 7, while "007", "21" and "12345" give 0. The comparison with the
  // number's own digits refuses the zeros, which a link by name could not bring back.
  const std::string digits(line.substr(i + 1, end - i - 1));
  const int target = digits.empty() || digits.size() > 4 ? 0 : std::stoi(digits);
  return target >= 1 && target <= lineCount && std::to_string(target) == digits ? target : 0;
}

// The name of a line that links lead to: the first words of its text, in small letters, joined
// by "-"; "line-N" for a line without words. A name already given gets a number.
std::string NameOfLine(std::string_view line, int number, std::set<std::string>& given) {
  // "2. The Quick Start!" becomes "the-quick-start": the "2" is dropped because a name must begin
  // with a letter to pass IsName.
  const std::string text = ShownText(line);
  std::string name, word;
  size_t words = 0;
  const auto endWord = [&] {
    // A word that would make the name too long is left out whole, and a shorter one after it may
    // still be added.
    if (!word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || !name.empty()) && words < 3 &&
        name.size() + word.size() < 24) {
      name += (name.empty() ? "" : "-") + word;
      ++words;
    }
    word.clear();
  };
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else endWord();
  }
  endWord();
  if (name.empty()) name = "line-" + std::to_string(number);
  std::string unique = name;
  // Each candidate is tested again, as "intro-2" may already have come from another line's own
  // words. Three lines that begin alike get "intro", "intro-2" and "intro-3".
  for (int k = 2; !given.insert(unique).second; ++k) unique = name + "-" + std::to_string(k);
  return unique;
}

std::string EncodeLine(std::string_view line, const std::map<int, std::string>& names, int lineCount,
                       bool firstLine) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(line[i]);
    // Attribute codes are taken first and become tags; written as glyphs they would raise a
    // warning when read again.
    if (AttrCodes(b)) {
      out += TagOfCode(b);
      continue;
    }
    switch (b) {
      case 0:
      case kNoBreakByte: out += "{x" + HexByte(b) + "}"; continue;
      case '{': out += "{{"; continue;
      case kTab: out += "{x09}"; continue;  // a typed tab would be widened
      default: break;
    }
    if (b == LinkMark) {
      size_t end = 0;
      if (const int target = LinkTarget(line, i, lineCount, end)) {
        // at() finds its entry only because WriteSource has filled names by the same LinkTarget
        // with the same lineCount. The two must stay in step, or this throws.
        out += "{>" + names.at(target) + "}";
        // One less than end, because the loop adds one; the digits are thus not written a second
        // time.
        i = end - 1;
      } else {
        // Not a link the source form checks: the mark alone, its digits as text.
        out += "{>}";
      }
      continue;
    }
    // Only the first text line needs this, as the reader stops looking for directives there.
    if (i == 0 && firstLine && b == '#') {
      out += "{x23}";  // would be read as a directive
      continue;
    }
    out += Utf8Glyph(b);
  }
  return out;
}

}  // namespace

Document ReadSource(const std::string& bytes, const SourceOptions& options, Typography& typography,
                    Diagnostics& diagnostics) {
  return Reader(options, typography, diagnostics).Read(bytes);
}

std::string WriteSource(const std::string& text, const ColourSet& colours) {
  std::string out;
  size_t pos = 0;
  if (!text.empty() && HeaderFlags(static_cast<uint8_t>(text[0]))) {
    size_t cr = text.find(static_cast<char>(kCR));
    // Without a CR the whole text is the header, and pos below lands one past the size, so no
    // lines are collected.
    if (cr == std::string::npos) cr = text.size();
    out += std::string(kHeaderDirective) + " " + text[0];
    if (cr > 1) out += " " + EncodeTitle(std::string_view(text).substr(1, cr - 1));
    out += "\n";
    pos = cr + 1;
  }
  out += std::string(kColourDirective) + " " + HexByte(colours.normal) + " " + HexByte(colours.highlight) + " " +
         HexByte(colours.status) + "\n";
  // Splitting at CR gives the same lines for "a" and "a\r", so this directive alone keeps them
  // apart.
  if (text.empty() || text.back() != static_cast<char>(kCR)) out += std::string(kNoFinalCrDirective) + "\n";

  std::vector<std::string_view> lines;
  while (pos < text.size()) {
    size_t cr = text.find(static_cast<char>(kCR), pos);
    if (cr == std::string::npos) cr = text.size();
    lines.push_back(std::string_view(text).substr(pos, cr - pos));
    pos = cr + 1;
  }
  // Every line a link leads to gets a name, which the links give back.
  const int lineCount = static_cast<int>(lines.size());
  std::map<int, std::string> names;
  // Collects the targets first, with empty names. The header line is not among the lines, so the
  // numbers agree with those the reader counts.
  for (std::string_view line : lines)
    for (size_t i = 0, end = 0; i < line.size(); ++i)
      if (static_cast<uint8_t>(line[i]) == LinkMark)
        if (const int target = LinkTarget(line, i, lineCount, end)) names.emplace(target, "");
  std::set<std::string> given;
  // The map is ordered by line number, so where two lines would share a name, the earlier one
  // keeps it without a number.
  for (auto& [target, name] : names) name = NameOfLine(lines[static_cast<size_t>(target) - 1], target, given);
  for (size_t n = 0; n < lines.size(); ++n) {
    // The name goes in front of the line's text, where it adds no byte when read back.
    const auto named = names.find(static_cast<int>(n) + 1);
    if (named != names.end()) out += "{@" + named->second + "}";
    out += EncodeLine(lines[n], names, lineCount, n == 0) + "\n";
  }
  return out;
}

}  // namespace textshow::pack
