// The page on rows 2 to 24 and the status row 25.
#pragma once

#include <cstdint>

namespace textshow {

struct Program;

enum class ScrollDirection { Up, Down };

void DrawRow(Program& p, uint8_t row, bool up);
void DrawPage(Program& p);
// The page whose top line is `line` (1 to LineCount + 1).
void ShowPageFrom(Program& p, uint16_t line);
void ScrollText(Program& p, ScrollDirection direction);
void StatusLine(Program& p);
void ShowPosition(Program& p);

}  // namespace textshow
