// Find and Repeat.
#include "viewer/search.h"

#include <algorithm>
#include <cstring>

#include "document/line_walk.h"
#include "prompts/editor.h"
#include "prompts/messages.h"
#include "viewer/page.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

constexpr uint8_t kFieldLength = 28;

// The line of the occurrence stands on the 11th text row, unless it is one of the first ten.
constexpr uint16_t kLinesAboveMatch = 10;

using TextWalk = LineWalk<Document>;

// The next searched byte of the walk: attribute codes and whole links (the mark, the codes right
// behind it and the digits after those) are passed over. TextEnd when there is none.
TEXTSHOW_HOT_INLINE inline WalkStep NextSearched(TextWalk& walk) {
  WalkStep step;
  do {
    step = walk.Next();
  } while (step.kind == WalkKind::Code || step.kind == WalkKind::LinkCode);
  return step;
}

// Where an occurrence can begin: the next byte at or after a position that is the pattern's
// first character in either case, found with memchr. Each case keeps its next hit, so that no
// stretch of the text is looked through twice.
class FirstCharacters {
 public:
  FirstCharacters(const Document& doc, uint8_t first, uint32_t end)
      : text_(doc.text), end_(end), upper_(first), lower_(first >= 'A' && first <= 'Z' ? first + 32 : first) {}

  // end + 1 when there is none.
  uint32_t From(uint32_t pos) {
    if (nextUpper_ < pos) nextUpper_ = Find(upper_, pos);
    if (lower_ == upper_) return nextUpper_;
    if (nextLower_ < pos) nextLower_ = Find(lower_, pos);
    return std::min(nextUpper_, nextLower_);
  }

 private:
  uint32_t Find(uint8_t b, uint32_t pos) const {
    if (pos > end_) return end_ + 1;
    const void* hit = std::memchr(text_ + pos - 1, b, end_ - pos + 1);
    return hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - text_) + 1 : end_ + 1;
  }

  const uint8_t* text_;
  uint32_t end_;
  uint8_t upper_, lower_;
  uint32_t nextUpper_ = 0, nextLower_ = 0;
};

// A digit at pos may be one of a link's digits, which the search passes over: then the first
// position after that link, else 0. Only a mark at or after `from` counts, as the search
// starts reading there.
uint32_t LinkAround(const Document& doc, uint32_t pos, uint32_t from, uint32_t end) {
  uint32_t q = pos;
  while (q > from && Digits(doc.At(q - 1))) --q;
  while (q > from && AttrCodes(doc.At(q - 1))) --q;
  if (q <= from || doc.At(q - 1) != LinkMark) return 0;
  return ReadLink(doc, q, end + 1, CodesAfterMark::PartOfTheLink).end;
}

// Right behind the candidate at pos a byte that shows as itself and is not `second` (the
// pattern's second character): no occurrence begins there, which most candidates show without
// a step of the walk. Kept out of the flattened loop, which it would only make longer.
[[gnu::noinline]] bool NoSecondBehind(const Document& doc, uint32_t pos, uint32_t end, uint8_t second) {
  if (pos >= end) return false;
  const uint8_t next = doc.At(pos + 1);
  return next >= ' ' && UpperCase(next) != second;
}

}  // namespace

// Flattened: the walk is inlined into the loop over every byte, its state kept in registers.
TEXTSHOW_HOT_FLATTEN std::optional<Occurrence> FindOccurrence(const Program& p, std::string_view pattern, uint32_t from) {
  const size_t length = pattern.size();
  if (length == 0 || length > 255) return std::nullopt;
  const auto* pat = reinterpret_cast<const uint8_t*>(pattern.data());

  // Knuth-Morris-Pratt over the searched bytes, so that a match starting inside a failed
  // partial match is still found (AAB in AAAB) without going back in the text.
  uint8_t border[255];
  border[0] = 0;
  for (size_t i = 1, k = 0; i < length; ++i) {
    while (k > 0 && pat[i] != pat[k]) k = border[k - 1];
    if (pat[i] == pat[k]) ++k;
    border[i] = static_cast<uint8_t>(k);
  }

  // The positions of the last searched bytes: an occurrence may have codes and links between
  // its characters, so its first byte is found by counting back searched bytes.
  uint16_t recent[256];
  uint32_t seen = 0;

  const Document& doc = p.doc;
  const uint32_t end = p.vs.TextEnd;
  from = std::max<uint32_t>(from, 1);
  // Field text is printable: never a code or a mark, so only a digit can stand inside a link.
  FirstCharacters starts(doc, pat[0], end);
  const bool digitFirst = Digits(pat[0]);
  size_t matched = 0;
  TextWalk walk(doc, from, end + 1, CodesAfterMark::PartOfTheLink);
  for (;;) {
    uint32_t pos;
    if (matched == 0) {
      // Nothing begun: straight to the next byte that can begin an occurrence. Codes and links
      // on the way hold none, but for a digit of a link, which LinkAround finds.
      pos = starts.From(walk.Position());
      if (pos > end) break;
      if (digitFirst) {
        if (const uint32_t after = LinkAround(doc, pos, from, end); after != 0) {
          walk.MoveTo(after);
          continue;
        }
      }
      walk.MoveTo(pos + 1);
      if (length > 1 && NoSecondBehind(doc, pos, end, pat[1])) continue;
    } else {
      const WalkStep step = NextSearched(walk);
      if (step.kind == WalkKind::TextEnd) break;
      pos = step.position;
    }
    const uint8_t ch = UpperCase(doc.At(pos));
    while (matched > 0 && ch != pat[matched]) matched = border[matched - 1];
    if (ch == pat[matched]) ++matched;
    recent[seen++ & 255] = static_cast<uint16_t>(pos);
    if (matched == length) return Occurrence{recent[(seen - length) & 255], static_cast<uint16_t>(pos)};
  }
  return std::nullopt;
}

void HighlightMatch(Program& p, Occurrence match, uint16_t MatchLine, uint16_t top, uint8_t MatchAttr) {
  const Document& doc = p.doc;
  const uint32_t end = p.vs.TextEnd;
  const uint8_t row = static_cast<uint8_t>(kFirstTextRow + MatchLine - top);

  // Columns as the renderer counts them: it reads a code behind a link mark as the end of the
  // link.
  TextWalk shown(doc, p.vs.LineStart[MatchLine], end + 1, CodesAfterMark::EndTheLink);
  WalkStep at = shown.Next();
  TextWalk searched(doc, match.first, end + 1, CodesAfterMark::PartOfTheLink);
  for (;;) {
    const WalkStep step = NextSearched(searched);
    if (step.position > match.last) break;
    while (at.position < step.position && at.kind != WalkKind::TextEnd) at = shown.Next();
    // A byte the renderer cut off at column 80 gets no overlay either.
    if (at.column <= kScreenColumns) {
      const char ch = static_cast<char>(step.byte);
      WriteAt(p.console, static_cast<uint8_t>(at.column), row, MatchAttr, std::string_view(&ch, 1));
    }
  }
}

void FindText(Program& p, FindCommand command) {
  Console& c = p.console;
  ViewerState& vs = p.vs;
  if (command == FindCommand::Find) {
    WriteAt(c, 1, kStatusRow, MakeAttr(14, 1), "Find: ");
    p.SearchText = EditField(p.prompter, 7, kStatusRow, p.SearchText, kFieldLength, p.prompts.EditOk);
    StatusLine(p);
  }
  // EditOk tells how the last input field was left, whichever it was.
  if (p.SearchText.empty() || !p.prompts.EditOk) return;

  ShortString pattern;
  for (char ch : p.SearchText.view()) pattern.Append(static_cast<char>(UpperCase(static_cast<uint8_t>(ch))));

  WriteAt(c, 1, kStatusRow, MakeAttr(15, 1), "Searching . . . ");
  const uint32_t from =
      command == FindCommand::Repeat && vs.MatchFound ? uint32_t{vs.LastMatchEnd} + 1 : uint32_t{vs.TextStart};
  const std::optional<Occurrence> match = FindOccurrence(p, pattern, from);
  StatusLine(p);
  ShowPosition(p);
  if (!match) {
    ShowError(p.prompter, "    NOT FOUND  ");
    return;
  }

  vs.LastMatchEnd = match->last;
  vs.MatchFound = true;
  // The greatest line whose start is at or before the occurrence.
  const uint16_t* lines = vs.LineStart.data();
  const uint16_t MatchLine = static_cast<uint16_t>(
      std::max<ptrdiff_t>(std::upper_bound(lines + 1, lines + vs.LineCount + 1, match->first) - lines - 1, 1));
  const uint16_t top = MatchLine > kLinesAboveMatch ? MatchLine - kLinesAboveMatch : 1;
  ShowPageFrom(p, top);
  ShowPosition(p);
  const uint8_t MatchAttr = IsColourAdapter(c) ? MakeAttr(10, 1) : MakeAttr(0, 7);
  HighlightMatch(p, *match, MatchLine, top, MatchAttr);
}

}  // namespace textshow
