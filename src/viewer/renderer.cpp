// The page on rows 2 to 24, the line scroll, and the key help and position on row 25.
#include "viewer/renderer.h"

#include <algorithm>

#include "document/line_walk.h"
#include "viewer/page.h"
#include "viewer/program.h"

namespace textshow {

void DrawRow(Program& p, uint8_t row, bool up) {
  Console& c = p.console;
  ViewerState& vs = p.vs;
  if (row == kFirstTextRow) c.CurrentAttr = p.colours.normal;
  if (vs.BottomLine + 1 > vs.LineCount && !up) {
    // Below the end of the document.
    FillAt(c, 1, row, c.CurrentAttr, ' ', kScreenColumns);
  } else {
    // A line wider than the row is cut at column 80; codes beyond the cut still take effect.
    LineWalk walk(p.doc, vs.DrawPos, vs.TextEnd + 1u, CodesAfterMark::EndTheLink);
    WalkStep step;
    for (;;) {
      // Most of a line is bytes that show as themselves: written a run at a time.
      const int column = walk.Column();
      const uint32_t from = walk.Position();
      const uint32_t room = column <= kScreenColumns ? static_cast<uint32_t>(kScreenColumns + 1 - column) : ~0u;
      const uint32_t run = walk.TakeShownRun(room);
      if (run != 0 && column <= kScreenColumns) {
        WriteAt(c, static_cast<uint8_t>(column), row, c.CurrentAttr,
                std::string_view(reinterpret_cast<const char*>(&p.doc.text[from - 1]), run));
      }
      step = walk.Next();
      if (step.EndsLine()) break;
      if (step.kind == WalkKind::Code) {
        c.CurrentAttr = AttrCodeOn(step.byte) ? p.colours.highlight : p.colours.normal;
      } else if (step.column <= kScreenColumns && step.kind == WalkKind::Tab) {
        FillAt(c, static_cast<uint8_t>(step.column), row, c.CurrentAttr, ' ',
               static_cast<uint8_t>(std::min(kTabWidth, kScreenColumns + 1 - step.column)));
      } else if (step.column <= kScreenColumns) {
        const char ch = static_cast<char>(step.byte);
        WriteAt(c, static_cast<uint8_t>(step.column), row, c.CurrentAttr, std::string_view(&ch, 1));
      }
    }
    if (step.column <= kScreenColumns) {
      FillAt(c, static_cast<uint8_t>(step.column), row, c.CurrentAttr, ' ',
             static_cast<uint8_t>(kScreenColumns + 1 - step.column));
    }
    vs.DrawPos = static_cast<uint16_t>(step.position + 1);  // over the CR
  }
  ++vs.BottomLine;
}

void DrawPage(Program& p) {
  for (uint8_t row = kFirstTextRow; row <= kLastTextRow; ++row) DrawRow(p, row, false);
}

void ShowPageFrom(Program& p, uint16_t line) {
  p.vs.BottomLine = line - 1;
  p.vs.DrawPos = p.vs.LineStart[line];
  DrawPage(p);
}

void ScrollText(Program& p, ScrollDirection direction) {
  Console& c = p.console;
  // The window confines the row shift to rows 2 to 24, so the title and the status row stay put.
  SetWindow(c, 1, kFirstTextRow, kScreenColumns, kLastTextRow);
  PutCursor(c, 1, 1);
  if (direction == ScrollDirection::Up) {
    DeleteRow(c);
  } else {
    InsertRow(c);
  }
  SetWindow(c, 1, 1, kScreenColumns, kScreenRows);
}

void StatusLine(Program& p) {
  static constexpr char kKeyHelp[] =
      "                 \"F\"ind, \"R\"epeat, \x18/\x19, PgUp/PgDn, Hm/End, Esc to exit, L:  ";
  static_assert(sizeof kKeyHelp - 1 == 76);
  WriteAt(p.console, 1, kStatusRow, p.colours.status, kKeyHelp);
  // Fills columns 9 to 17, left blank in the key help; columns 1 to 7 belong to ShowPosition.
  if (p.vs.PrinterAllowed || p.vs.FileAllowed) WriteAt(p.console, 9, kStatusRow, p.colours.status, "\"P\"rint, ");
}

void ShowPosition(Program& p) {
  Console& c = p.console;
  // LineDown draws row 24 in whatever colour the text above left, so the status colour must not
  // remain in CurrentAttr.
  const uint8_t kept = c.CurrentAttr;
  c.CurrentAttr = p.colours.status;
  WriteAt(c, 1, kStatusRow, p.colours.status, p.vs.BottomLine >= p.vs.LineCount ? " End   " : " More..");
  PutCursor(c, 76, kStatusRow);
  ConsoleWrite(c, static_cast<long>(p.vs.BottomLine), 4);
  WriteAt(c, 80, kStatusRow, p.colours.status, " ");
  c.CurrentAttr = kept;
}

}  // namespace textshow
