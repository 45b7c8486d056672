/*
 * Finds the links in a document's stored bytes and turns them into text for the user: a listing of
 * keys and targets, or warnings about a key that cannot work. Both outputs take their links from
 * one scan, so they agree on what counts as a link. Targets are 1-based and do not count the
 * header line, hence the offset wherever a target becomes an index.
 */
#include "pack/links.h"

#include "document/cp437.h"
#include "document/line_walk.h"
#include "document/text_format.h"

namespace textshow::pack {
namespace {

constexpr size_t kTargetDigits = 4;

// Four digits at most reach std::stoi, so it cannot overflow; without digits the target is 0,
// which is no line.
int TargetOf(const MenuLink& link) { return link.digits.empty() ? 0 : std::stoi(link.digits); }

std::string Place(const std::string& name, int fileLine) { return name + ":" + std::to_string(fileLine) + ":"; }

}  // namespace

std::vector<MenuLink> LinksOf(const Document& doc) {
  std::vector<MenuLink> links;
  for (size_t n = doc.hasHeader ? 1 : 0; n < doc.lines.size(); ++n) {
    const std::string& bytes = doc.lines[n].bytes;
    const auto at = [&](uint32_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (uint32_t i = 0; i < size; ++i) {
      if (at(i) != LinkMark) continue;
      const LinkSpan span = ReadLink(at, i + 1, size, CodesAfterMark::EndTheLink);
      if (span.end > span.digits) {
        MenuLink link{n, i, 0, bytes.substr(span.digits, std::min<size_t>(span.end - span.digits, kTargetDigits))};
        // Walks back over style codes to the key: with the bytes 2, a code, the mark, 15, the key
        // is 2 and the digits are 15.
        size_t before = i;
        while (before > 0 && AttrCodes(at(static_cast<uint32_t>(before - 1)))) --before;
        if (before > 0 && Digits(at(static_cast<uint32_t>(before - 1)))) link.key = bytes[before - 1];
        links.push_back(std::move(link));
        // The loop's ++i then goes on at span.end, just past this link.
        i = span.end - 1;
      }
    }
  }
  return links;
}

std::string ShownText(std::string_view line, bool whole) {
  const auto at = [&](uint32_t i) { return static_cast<uint8_t>(line[i]); };
  LineWalk walk(at, 0, static_cast<uint32_t>(line.size()), CodesAfterMark::EndTheLink);
  std::string text;
  for (WalkStep step = walk.Next(); !step.EndsLine(); step = walk.Next()) {
    if (step.kind == WalkKind::Tab) text.append(kTabWidth, ' ');
    else if (step.kind == WalkKind::Shown) text += step.byte == ' ' ? " " : std::string(Utf8Glyph(step.byte));
  }
  const size_t first = text.find_first_not_of(' ');
  if (whole) return text;
  // A line of blanks alone gives an empty string, as there is no first index to cut from.
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LinkList(const Document& doc, const std::string& name) {
  const size_t first = doc.hasHeader ? 1 : 0;
  const int lineCount = static_cast<int>(doc.lines.size() - first);
  std::string out;
  for (const MenuLink& link : LinksOf(doc)) {
    const TextLine& line = doc.lines[link.line];
    out += Place(name, line.fileLine) + " ";
    out += link.key == 0     ? std::string("a link without a key")
           : link.key == '0' ? std::string("key 0 (it cannot be pressed)")
                             : std::string("key ") + link.key;
    const int target = TargetOf(link);
    if (target < 1 || target > lineCount) {
      out += " leads nowhere: there is no line " + std::to_string(target) + "\n";
      continue;
    }
    // With a header, target 3 is index 1 + 3 - 1 = 3; without one it is index 2. The range check
    // above keeps the index inside lines.
    const TextLine& to = doc.lines[first + static_cast<size_t>(target) - 1];
    out += " -> line " + std::to_string(target) + " (" + name + ":" + std::to_string(to.fileLine) + ") \"" + ShownText(to.bytes) +
           "\"\n";
  }
  return out;
}

void CheckMenuKeys(const Document& doc, Diagnostics& out) {
  for (const MenuLink& link : LinksOf(doc)) {
    if (link.key != '0') continue;
    const TextLine& line = doc.lines[link.line];
    out.Add({line.fileLine, line.columns[link.mark], Severity::Warning,
             "this menu entry's key is 0, which cannot be pressed: only the keys 1 to 9 follow a link"});
  }
}

}  // namespace textshow::pack
