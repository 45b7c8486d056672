/*
 * Prepares a document's lines for a block and collects what is wrong with them. ExpandTabs
 * rewrites the bytes of lines with typed tabs, so it belongs before CheckDocument and TextOf,
 * which measure and join the bytes as they stand. CheckDocument reports into a Diagnostics object,
 * which caps what it keeps but counts everything. A line's columns run parallel to its bytes, one
 * file column per byte, so that a byte index found by a check leads back to the file.
 */
#include "pack/document.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "document/block.h"
#include "document/cp437.h"
#include "document/line_walk.h"
#include "document/text_format.h"
#include "pack/hex.h"
#include "pack/utf8.h"

namespace textshow::pack {

namespace {

void ExpandTabs(TextLine& line, bool title) {
  if (line.tabs.empty()) return;
  std::string bytes;
  std::vector<int> columns;
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line.bytes[i]); };
  const uint32_t size = static_cast<uint32_t>(line.bytes.size());
  uint32_t i = 0;
  // Copies the bytes from i up to end together with their columns and moves i on, so that the two
  // stay equally long.
  const auto keep = [&](uint32_t end) {
    bytes.append(line.bytes, i, end - i);
    columns.insert(columns.end(), line.columns.begin() + i, line.columns.begin() + end);
    i = end;
  };
  if (title) keep(1);  // the flag, which takes no column of the title row
  int shown = 0;       // the columns taken so far
  size_t tab = 0;
  while (i < size) {
    if (tab < line.tabs.size() && line.tabs[tab] == i) {
      // A tab gives at least one blank: with a tab width of 8, 3 columns taken give 5 blanks, and
      // 8 taken give 8. Each blank carries the tab's own file column.
      const int blanks = kTabWidth - shown % kTabWidth;
      bytes.append(static_cast<size_t>(blanks), ' ');
      columns.insert(columns.end(), static_cast<size_t>(blanks), line.columns[i]);
      shown += blanks;
      ++tab;
      ++i;
    } else if (title) {
      shown += at(i) == kTab ? kTabWidth : 1;
      keep(i + 1);
    } else if (at(i) == LinkMark) {
      // The whole link is copied at once and shown stays as it is, since a link takes no columns.
      keep(ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink).end);
    } else {
      shown += ShownWidth(at(i));
      keep(i + 1);
    }
  }
  line.bytes = std::move(bytes);
  line.columns = std::move(columns);
  // The indices refer to the old bytes; emptied, they also make a second call return at once.
  line.tabs.clear();
  line.tabsWidened = true;
}

}  // namespace

// count_ and errors_ cover dropped diagnostics too, so Count and HasErrors stay right once the
// list is full. The severity is read before the diagnostic is moved away.
void Diagnostics::Add(Diagnostic diagnostic) {
  ++count_;
  if (diagnostic.severity == Severity::Error) ++errors_;
  Kept kept{std::move(diagnostic), count_};
  if (kept_.size() < kShown) {
    kept_.push_back(std::move(kept));
    return;
  }
  const auto rank = [](const Kept& k) {
    return std::tuple(k.diagnostic.severity != Severity::Error, k.diagnostic.line, k.diagnostic.column, k.order);
  };
  const auto last = std::max_element(kept_.begin(), kept_.end(),
                                     [&](const Kept& a, const Kept& b) { return rank(a) < rank(b); });
  if (rank(kept) < rank(*last)) *last = std::move(kept);
}

// Errors get no precedence here. Arrival order breaks ties, so messages about the same place keep
// the order in which they were added.
std::vector<Diagnostic> Diagnostics::Shown() const {
  std::vector<Kept> sorted = kept_;
  std::sort(sorted.begin(), sorted.end(), [](const Kept& a, const Kept& b) {
    return std::tuple(a.diagnostic.line, a.diagnostic.column, a.order) <
           std::tuple(b.diagnostic.line, b.diagnostic.column, b.order);
  });
  std::vector<Diagnostic> shown;
  for (Kept& k : sorted) shown.push_back(std::move(k.diagnostic));
  return shown;
}

std::string TextOf(const Document& doc) {
  std::string text;
  for (const TextLine& line : doc.lines) {
    text += line.bytes;
    text += static_cast<char>(kCR);
  }
  // Needs at least one line: it removes the CR added after the last one.
  if (!doc.finalCr) text.pop_back();
  return text;
}

int LineWidth(std::string_view line, int& firstOver) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line[i]); };
  LineWalk walk(at, 0, static_cast<uint32_t>(line.size()), CodesAfterMark::EndTheLink);
  firstOver = -1;
  WalkStep step = walk.Next();
  for (; !step.EndsLine(); step = walk.Next()) {
    const int width = ShownWidth(step.byte);
    // A wide glyph that begins inside the line but ends past it counts as over; a code without
    // width does not, even behind the last column.
    if (firstOver < 0 && width > 0 && step.column - 1 + width > kLineColumns) firstOver = static_cast<int>(step.position);
  }
  return step.column - 1;
}

void ExpandTabs(Document& doc) {
  for (size_t n = 0; n < doc.lines.size(); ++n) ExpandTabs(doc.lines[n], doc.hasHeader && n == 0);
}

void CheckDocument(const Document& doc, size_t capacity, const std::string& programName, bool withColumns,
                   Diagnostics& out) {
  size_t total = 0;
  int overflowLine = 0;
  for (size_t n = 0; n < doc.lines.size(); ++n) {
    // Counts the CRs just as TextOf writes them.
    const bool endsWithCr = doc.finalCr || n + 1 < doc.lines.size();
    total += doc.lines[n].bytes.size() + (endsWithCr ? 1 : 0);
    // The first line whose end passes the capacity is named: with capacity 10 and three 4-byte
    // lines the totals are 5, 10 and 15, so it is the third. An exact fit is allowed.
    if (total > capacity && overflowLine == 0) overflowLine = doc.lines[n].fileLine;
  }
  if (total > capacity)
    out.Add({overflowLine, 0, Severity::Error,
                   "the document is " + std::to_string(total) + " bytes, more than the " + std::to_string(capacity) +
                       " bytes that " + programName + " holds"});

  const size_t first = doc.hasHeader ? 1 : 0;
  // With hasHeader set the header line must exist, or this unsigned subtraction wraps.
  const size_t documentLines = doc.lines.size() - first;
  if (documentLines > static_cast<size_t>(kMaxLines))
    out.Add({doc.lines[first + kMaxLines].fileLine, 0, Severity::Error,
                   "the document has " + std::to_string(documentLines) + " lines; at most " +
                       std::to_string(kMaxLines) + " fit (document line " + std::to_string(kMaxLines + 1) + " starts here)"});

  if (doc.hasHeader) {
    const TextLine& header = doc.lines[0];
    int width = 0;
    // The title row shows every byte as its glyph, but for the tab.
    for (size_t i = 1; i < header.bytes.size(); ++i)
      width += header.bytes[i] == static_cast<char>(kTab) ? kTabWidth : 1;
    if (width > kTitleColumns)
      out.Add({header.fileLine, 0, Severity::Warning,
                     "the title is " + std::to_string(width) + " columns wide; the title row shows only the first " +
                         std::to_string(kTitleColumns)});
  }

  for (size_t n = first; n < doc.lines.size(); ++n) {
    const TextLine& line = doc.lines[n];
    int over = -1;
    const int width = LineWidth(line.bytes, over);
    if (width > kLineColumns)
      out.Add({line.fileLine, withColumns ? line.columns[static_cast<size_t>(over)] : 0, Severity::Error,
                     "the line is " + std::to_string(width) + " columns wide; the screen shows " +
                         std::to_string(kLineColumns) +
                         (line.tabsWidened ? " (each tab widened to the next tab stop, codes and links 0)"
                                           : " (a tab counts " + std::to_string(kTabWidth) + ", codes and links 0)") +
                         ": it passes column " + std::to_string(kLineColumns) + " here; --wrap folds it"});
    // Comparing i + 1 with the size keeps an empty line from wrapping around. The warning names
    // its column whatever withColumns says, so columns must be filled in either case.
    for (size_t i = 0; i + 1 < line.bytes.size(); ++i) {
      const uint8_t next = static_cast<uint8_t>(line.bytes[i + 1]);
      if (static_cast<uint8_t>(line.bytes[i]) == LinkMark && AttrCodes(next))
        out.Add({line.fileLine, line.columns[i], Severity::Warning,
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
      out.Add({line.fileLine, withColumns ? line.columns[at] : 0, Severity::Error,
                     "the text holds the bytes " + hex + " (\"" + glyphs +
                         "\"), the block marker, which must stand only once in a program"});
  }
}

std::string NotInCodePage(char32_t c) {
  std::string shown;
  AppendUtf8(shown, c);
  return CodePointName(c) + " \"" + shown + "\" is not in code page 437";
}

std::string LineEndGlyph(uint8_t b, std::string_view what) {
  return std::string(Utf8Glyph(b)) + " is byte " + HexByte(b) + "h, " + std::string(what) +
         ", and cannot stand inside a line";
}

// actsAs goes into the message for a code or the link mark; the tab's message does without it.
std::string HiddenGlyph(uint8_t b, std::string_view actsAs) {
  const std::string head = std::string(Utf8Glyph(b)) + " is byte " + HexByte(b) + "h, ";
  if (AttrCodes(b))
    return head + "an attribute code, which the screen does not show; it acts as " + std::string(actsAs);
  if (b == LinkMark) return head + "the link mark, which the screen does not show; it acts as " + std::string(actsAs);
  if (b == kTab) return head + "a tab: it shows as " + std::to_string(kTabWidth) + " blanks";
  return {};
}

}  // namespace textshow::pack
