#include "pack/wrap.h"

#include <cstdint>
#include <optional>
#include <string>

#include "document/text_format.h"

namespace textshow::pack {
namespace {

bool Blank(uint8_t b) { return b == ' ' || b == kTab; }

// The styles switched on so far, and whether the screen shows the highlight (the last code
// was an on code).
struct Styles {
  bool on[3] = {};
  bool highlight = false;

  void Take(std::string_view bytes) {
    for (char c : bytes) {
      const uint8_t b = static_cast<uint8_t>(c);
      if (!AttrCodes(b)) continue;
      on[static_cast<size_t>(AttrCodeStyle(b))] = AttrCodeOn(b);
      highlight = AttrCodeOn(b);
    }
  }

  // The codes that bring this state back on a row that starts in the normal colour. An off code
  // of a style that is off gives the screen its normal colour and changes nothing on paper.
  std::string Codes() const {
    constexpr uint8_t kOn[3] = {kUnderlineOn, kBoldOn, kItalicOn};
    constexpr uint8_t kOff[3] = {kUnderlineOff, kBoldOff, kItalicOff};
    std::string codes;
    for (size_t s = 0; s < 3; ++s)
      if (on[s]) codes += static_cast<char>(kOn[s]);
    for (size_t s = 0; s < 3 && !codes.empty() && !highlight; ++s)
      if (!on[s]) {
        codes += static_cast<char>(kOff[s]);
        break;
      }
    return codes;
  }
};

struct Fold {
  size_t end;   // the first line ends before this byte
  size_t rest;  // and the next begins here
};

// Where the part of a line from `from` on is folded; nothing when it fits the screen. Only the
// columns up to the fold are walked, so that a long line is folded in one pass.
std::optional<Fold> FindFold(const std::string& bytes, size_t from) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  int width = 0;
  size_t over = size, lastBlank = size;
  bool text = false;
  for (uint32_t i = static_cast<uint32_t>(from); i < size;) {
    const uint8_t b = at(i);
    if (b == LinkMark) {
      i = ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink).end;
      continue;
    }
    const int w = ShownWidth(b);
    if (w > 0 && Blank(b) && text) lastBlank = i;
    if (w > 0 && width + w > kLineColumns) {
      over = i;
      break;
    }
    text |= w > 0 && !Blank(b);
    width += w;
    ++i;
  }
  if (over == size) return {};
  if (lastBlank < size) {
    size_t start = lastBlank, end = lastBlank + 1;
    while (start > from && Blank(at(static_cast<uint32_t>(start - 1)))) --start;
    while (end < size && Blank(at(static_cast<uint32_t>(end)))) ++end;
    return Fold{start, end};
  }
  // A word wider than the screen. Digits behind a link mark and a code are the link's for the
  // search and the printer: they go to the next line with their mark.
  size_t cut = over;
  size_t back = cut;
  while (back > from && AttrCodes(at(static_cast<uint32_t>(back - 1)))) --back;
  if (back > from + 1 && back < cut && at(static_cast<uint32_t>(back - 1)) == LinkMark) cut = back - 1;
  return Fold{cut, cut};
}

// Whether anything from `from` on takes a column.
bool ShowsSomething(const std::string& bytes, size_t from) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  for (uint32_t i = static_cast<uint32_t>(from); i < size; ++i) {
    if (at(i) == LinkMark) i = ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink).end - 1;
    else if (ShownWidth(at(i)) > 0) return true;
  }
  return false;
}

// The bytes [from, to) of a line, after the codes that bring its style back.
TextLine Part(const TextLine& line, const std::string& codes, size_t from, size_t to) {
  TextLine part;
  part.fileLine = line.fileLine;
  part.tabsWidened = line.tabsWidened;
  part.bytes = codes + line.bytes.substr(from, to - from);
  part.columns.assign(codes.size(), from < line.columns.size() ? line.columns[from] : 0);
  part.columns.insert(part.columns.end(), line.columns.begin() + static_cast<std::ptrdiff_t>(from),
                      line.columns.begin() + static_cast<std::ptrdiff_t>(to));
  return part;
}

// Each link to an old line number leads to that line's new number. The viewer reads the first
// four digits of a target: a longer one keeps four.
void Renumber(TextLine& line, const std::vector<int>& newNumber) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line.bytes[i]); };
  for (uint32_t i = 0; i < line.bytes.size(); ++i) {
    if (at(i) != LinkMark) continue;
    const LinkSpan link = ReadLink(at, i + 1, static_cast<uint32_t>(line.bytes.size()), CodesAfterMark::EndTheLink);
    const size_t digits = std::min<size_t>(link.end - link.digits, 4);
    const int column = line.columns[i];
    i = link.end - 1;
    if (digits == 0) continue;
    const size_t target = std::stoul(line.bytes.substr(link.digits, digits));
    if (target < 1 || target >= newNumber.size() || newNumber[target] == static_cast<int>(target)) continue;
    std::string number = std::to_string(newNumber[target]);
    if (link.end - link.digits > 4) number.insert(0, 4 - number.size(), '0');
    line.bytes.replace(link.digits, digits, number);
    line.columns.insert(line.columns.begin() + link.digits, number.size(), column);
    line.columns.erase(line.columns.begin() + static_cast<std::ptrdiff_t>(link.digits + number.size()),
                       line.columns.begin() + static_cast<std::ptrdiff_t>(link.digits + number.size() + digits));
    i = static_cast<uint32_t>(link.digits + number.size() - 1);
  }
}

}  // namespace

void WrapLines(Document& doc, Diagnostics& out) {
  const size_t first = doc.hasHeader ? 1 : 0;
  std::vector<TextLine> lines(doc.lines.begin(), doc.lines.begin() + static_cast<std::ptrdiff_t>(first));
  std::vector<int> newNumber{0};  // by old document line number
  Styles styles;
  int folded = 0, firstFolded = 0;
  for (size_t n = first; n < doc.lines.size(); ++n) {
    newNumber.push_back(static_cast<int>(lines.size() - first) + 1);
    TextLine& line = doc.lines[n];
    size_t at = 0;
    std::string codes;  // that begin the part from at
    std::optional<Fold> fold = FindFold(line.bytes, 0);
    if (fold && folded++ == 0) firstFolded = line.fileLine;
    for (; fold; fold = FindFold(line.bytes, at)) {
      if (!ShowsSomething(line.bytes, fold->rest)) {  // only blanks were left over, and they go
        line.bytes.erase(fold->end, fold->rest - fold->end);
        line.columns.erase(line.columns.begin() + static_cast<std::ptrdiff_t>(fold->end),
                           line.columns.begin() + static_cast<std::ptrdiff_t>(fold->rest));
        break;
      }
      lines.push_back(Part(line, codes, at, fold->end));
      styles.Take(lines.back().bytes);
      codes = styles.Codes();
      at = fold->rest;
    }
    lines.push_back(Part(line, codes, at, line.bytes.size()));
    styles.Take(lines.back().bytes);
  }
  doc.lines = std::move(lines);
  if (folded == 0) return;
  for (size_t n = first; n < doc.lines.size(); ++n) Renumber(doc.lines[n], newNumber);
  const int added = static_cast<int>(doc.lines.size() - first) - static_cast<int>(newNumber.size() - 1);
  out.Add({firstFolded, 0, Severity::Note,
           std::to_string(folded) + (folded == 1 ? " line" : " lines") + " wider than " +
               std::to_string(kLineColumns) + " columns folded (the first here) into " +
               std::to_string(folded + added) + " lines that fit; links lead to the same text as before"});
}

}  // namespace textshow::pack
