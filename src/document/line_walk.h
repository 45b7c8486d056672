// The walk over the bytes of the text: link marks and the links' digits passed over, every other
// byte met in turn with the column it shows in (a tab takes 8, a code none), a code behind a
// link mark read as the caller says. The renderer, the plain text, the search, the print job and
// the publishing tool's width check all read the text this way.
#pragma once

#include <cstdint>

#include "document/text_format.h"

// Speed where the program has room for it: the DOS program, built for size, keeps one copy.
#if defined(__OPTIMIZE_SIZE__)
#define TEXTSHOW_HOT_INLINE
#define TEXTSHOW_HOT_FLATTEN
#else
#define TEXTSHOW_HOT_INLINE [[gnu::always_inline]]
#define TEXTSHOW_HOT_FLATTEN [[gnu::flatten]]
#endif

namespace textshow {

enum class WalkKind : uint8_t {
  Shown,     // a byte that shows as its glyph in one column
  Tab,       // kTabWidth blanks
  Code,      // an attribute code
  LinkCode,  // an attribute code behind a link mark, read as part of the link
  LineEnd,   // the CR that ends the line
  TextEnd,   // the limit: there is nothing more to read
};

struct WalkStep {
  WalkKind kind = WalkKind::TextEnd;
  uint8_t byte = 0;       // 0 at TextEnd
  uint32_t position = 0;  // of the byte; at TextEnd where the walk stopped
  int column = 1;         // where the byte shows; for a byte that takes no column, the next free one

  constexpr bool EndsLine() const { return kind == WalkKind::LineEnd || kind == WalkKind::TextEnd; }
};

// Walks from `from` up to `limit` (the first position not to read); at(position) gives the byte at
// a position, and `at` must outlive the walk. The walk does not stop at a line end, where the columns start again: a reader of
// one line stops at the step that EndsLine. A link mark right behind a link's digits starts
// another link.
template <typename ByteAt>
class LineWalk {
 public:
  constexpr LineWalk(const ByteAt& at, uint32_t from, uint32_t limit, CodesAfterMark codes)
      : at_(at), pos_(from), limit_(limit), codes_(codes) {}

  constexpr WalkStep Next() {
    // Most bytes show as themselves: they take the short way, which the compiler can inline.
    if (!inLink_ && pos_ < limit_) {
      const uint8_t b = at_(pos_);
      if (b >= ' ') return Take(WalkKind::Shown, b);
    }
    return NextOfAnyKind();
  }

  // Takes at once the steps Next would give for the bytes from here that show as themselves
  // (at most `most` of them, so many columns) and gives how many it took. For a reader that
  // copies runs of text: the text from Position() before the call, up to the count.
  constexpr uint32_t TakeShownRun(uint32_t most) {
    if (inLink_ || pos_ >= limit_) return 0;
    const uint32_t end = limit_ - pos_ < most ? limit_ : pos_ + most;
    uint32_t p = pos_;
    while (p < end && at_(p) >= ' ') ++p;
    const uint32_t taken = p - pos_;
    pos_ = p;
    column_ += static_cast<int>(taken);
    return taken;
  }

  // The position the next step reads; outside a link after every step but a LinkCode.
  constexpr uint32_t Position() const { return pos_; }
  // The column the next byte that takes one shows in.
  constexpr int Column() const { return column_; }

  // Goes on at `position`, which must not lie inside a link; the column counts on from where it
  // stood. For a reader that takes no columns and jumps ahead (the search).
  constexpr void MoveTo(uint32_t position) {
    pos_ = position;
    inLink_ = false;
  }

 private:
  constexpr WalkStep NextOfAnyKind() {
    for (;;) {
      if (inLink_) {
        if (pos_ < link_.digits) return Take(WalkKind::LinkCode, at_(pos_));
        pos_ = link_.end;
        inLink_ = false;
      }
      if (pos_ >= limit_) return {WalkKind::TextEnd, 0, pos_, column_};
      const uint8_t b = at_(pos_);
      // Every byte the walk treats apart lies below the blank.
      if (b >= ' ') return Take(WalkKind::Shown, b);
      if (b == LinkMark) {
        link_ = ReadLink(at_, pos_ + 1, limit_, codes_);
        pos_ += 1;
        inLink_ = true;
      } else if (b == kCR) {
        const WalkStep step = Take(WalkKind::LineEnd, b);
        column_ = 1;
        return step;
      } else if (b == kTab) {
        return Take(WalkKind::Tab, b);
      } else {
        return Take(AttrCodes(b) ? WalkKind::Code : WalkKind::Shown, b);
      }
    }
  }

  TEXTSHOW_HOT_INLINE constexpr WalkStep Take(WalkKind kind, uint8_t b) {
    const WalkStep step{kind, b, pos_, column_};
    ++pos_;
    column_ += ShownWidth(b);
    return step;
  }

  const ByteAt& at_;
  uint32_t pos_;
  uint32_t limit_;
  CodesAfterMark codes_;
  bool inLink_ = false;
  LinkSpan link_{};
  int column_ = 1;
};

}  // namespace textshow
