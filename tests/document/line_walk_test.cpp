// The walk over a line's bytes: what each step meets and in which column, both readings of a
// code behind a link mark, and the limit that no read passes.
#include "document/line_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace textshow {
namespace {

// The steps up to the text's end, as "x@column" for a shown byte, "tab@column", "code:n",
// "link:n" for a code read as part of a link, "CR@column", and "end@position/column" last
// (for a line end and the end, the next free column). Positions count from 0; a read at or
// past `limit` fails the test. With `run`, the bytes that show as themselves are taken up to
// `run` at a time before each step, as the screen takes them, and must read the same.
std::string Walk(std::string_view bytes, CodesAfterMark codes, uint32_t limit, uint32_t run = 0) {
  const auto at = [&](uint32_t i) {
    if (i >= limit) ADD_FAILURE() << "read at " << i << ", past the limit " << limit;
    return static_cast<uint8_t>(bytes[i]);
  };
  LineWalk walk(at, 0, limit, codes);
  std::string steps;
  for (;;) {
    for (int column = walk.Column(); run != 0; column = walk.Column()) {
      const uint32_t from = walk.Position();
      const uint32_t taken = walk.TakeShownRun(run);
      for (uint32_t i = 0; i < taken; ++i) {
        if (!steps.empty()) steps += ' ';
        steps += bytes[from + i] + ("@" + std::to_string(column + static_cast<int>(i)));
      }
      if (taken < run) break;
    }
    const WalkStep step = walk.Next();
    if (!steps.empty()) steps += ' ';
    switch (step.kind) {
      case WalkKind::Shown:
        steps += static_cast<char>(step.byte) + ("@" + std::to_string(step.column));
        break;
      case WalkKind::Tab:
        steps += "tab@" + std::to_string(step.column);
        break;
      case WalkKind::Code:
        steps += "code:" + std::to_string(step.byte);
        break;
      case WalkKind::LinkCode:
        steps += "link:" + std::to_string(step.byte);
        break;
      case WalkKind::LineEnd:
        steps += "CR@" + std::to_string(step.column);
        break;
      case WalkKind::TextEnd:
        return steps + "end@" + std::to_string(step.position) + "/" + std::to_string(step.column);
    }
  }
}

struct WalkCase {
  const char* name;
  std::string bytes;
  std::string endTheLink;     // the screen's reading
  std::string partOfTheLink;  // the search's and the printer's
  uint32_t limit = 0;         // 0: the whole of `bytes`
};

TEST(LineWalk, StepsAndColumns) {
  const WalkCase cases[] = {
      // A tab takes 8 columns wherever it stands, a code none.
      {"TabAndCodes", "a\tb\x06" "c\x05", "a@1 tab@2 b@10 code:6 c@11 code:5 end@6/12",
       "a@1 tab@2 b@10 code:6 c@11 code:5 end@6/12"},
      {"ControlGlyphsShown", "\x01\x7f\xff", "\x01@1 \x7f@2 \xff@3 end@3/4", "\x01@1 \x7f@2 \xff@3 end@3/4"},
      {"LinkDigitsHidden", "1\x0f" "42 x", "1@1  @2 x@3 end@6/4", "1@1  @2 x@3 end@6/4"},
      // The two readings part at a code right behind the mark.
      {"CodeBehindTheMark", "\x0f\x06" "42x", "code:6 4@1 2@2 x@3 end@5/4", "link:6 x@1 end@5/2"},
      {"MarkRightBehindTheDigits", "\x0f" "12\x0f" "34X", "X@1 end@7/2", "X@1 end@7/2"},
      {"MarkBehindAMarkAndACode", "\x0f\x03\x0f" "12X", "code:3 X@1 end@6/2", "link:3 X@1 end@6/2"},
      // The walk goes on past a line end, where the columns start again.
      {"ColumnsAfterALineEnd", "ab\rc\t\r", "a@1 b@2 CR@3 c@1 tab@2 CR@10 end@6/1",
       "a@1 b@2 CR@3 c@1 tab@2 CR@10 end@6/1"},
      // A link's digits end at the line end.
      {"LinkAtALineEnd", "\x0f" "7\r9", "CR@1 9@1 end@4/2", "CR@1 9@1 end@4/2"},
      // The digits and codes beyond the limit are not read.
      {"LinkUpToTheLimit", "A\x0f\x03" "12" "34", "A@1 code:3 1@2 2@3 end@5/4", "A@1 link:3 end@5/2", 5},
      {"DigitsUpToTheLimit", "A\x0f" "12" "34", "A@1 end@4/2", "A@1 end@4/2", 4},
      {"MarkAtTheLimit", "A\x0f" "1", "A@1 end@2/2", "A@1 end@2/2", 2},
      {"Empty", "", "end@0/1", "end@0/1"},
  };
  for (const WalkCase& c : cases) {
    const uint32_t limit = c.limit != 0 ? c.limit : static_cast<uint32_t>(c.bytes.size());
    EXPECT_EQ(Walk(c.bytes, CodesAfterMark::EndTheLink, limit), c.endTheLink) << c.name;
    EXPECT_EQ(Walk(c.bytes, CodesAfterMark::PartOfTheLink, limit), c.partOfTheLink) << c.name;
    for (uint32_t run : {1u, 2u, 80u}) {
      EXPECT_EQ(Walk(c.bytes, CodesAfterMark::EndTheLink, limit, run), c.endTheLink) << c.name << " in runs of " << run;
      EXPECT_EQ(Walk(c.bytes, CodesAfterMark::PartOfTheLink, limit, run), c.partOfTheLink)
          << c.name << " in runs of " << run;
    }
  }
}

}  // namespace
}  // namespace textshow
