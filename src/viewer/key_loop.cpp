#include "viewer/key_loop.h"

#include "output/print_dialog.h"
#include "machine/scan_codes.h"
#include "viewer/links.h"
#include "viewer/page.h"
#include "viewer/program.h"
#include "viewer/renderer.h"
#include "viewer/search.h"
#include "viewer/startup.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;

// Extended keys arrive as their scan codes, folded to upper case like every other code, so
// that for example Alt+F1 (68h) acts as Up and Shift+F3 (56h) as End, which is where the
// folded Ctrl+PgDn (76h) lands.
void Navigate(Program& p, uint8_t code) {
  switch (code) {
    case scan::Down:
    case ' ':
      LineDown(p);
      break;
    case scan::Up:
      LineUp(p);
      break;
    case scan::PgDn:
      PageDown(p);
      break;
    case scan::PgUp:
      PageUp(p);
      break;
    case scan::Home:
    case UpperCase(scan::CtrlPgUp):
      GoHome(p);
      break;
    case scan::End:
    case UpperCase(scan::CtrlPgDn):
      GoEnd(p);
      break;
    default:
      break;
  }
}

}  // namespace

void KeyLoop(Program& p) {
  StatusLine(p);
  p.vs.BottomLine = 0;
  DrawPage(p);
  for (;;) {
    ShowPosition(p);
    const uint8_t code = GetKey(p.console);
    p.vs.LastKey = UpperCase(code);
    const uint8_t key = p.vs.LastKey;
    if (p.console.ExtendedKey || key == ' ') {
      Navigate(p, key);
    } else if (key == kEsc) {
      Shutdown(p);
    } else if (key >= '1' && key <= '9') {
      FollowLink(p, key);
    } else if (key == 'F' || key == 'R') {
      FindText(p, key == 'F' ? FindCommand::Find : FindCommand::Repeat);
    } else if (key == 'P' && (p.vs.PrinterAllowed || p.vs.FileAllowed)) {
      PrintDialog(p.prompter, p.print, p.doc, p.vs);
      StatusLine(p);
    }
  }
}

void LineDown(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  if (b >= p.vs.LineCount) return;
  ScrollText(p, ScrollDirection::Up);
  p.vs.DrawPos = p.vs.LineStart[b + 1];
  DrawRow(p, kLastTextRow, false);
}

void LineUp(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  if (b <= kTextRows) return;
  ScrollText(p, ScrollDirection::Down);
  // The line above the top one; DrawRow counts it in again.
  p.vs.DrawPos = p.vs.LineStart[b - kTextRows];
  p.vs.BottomLine = b - 2;
  DrawRow(p, kFirstTextRow, true);
}

void PageDown(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  const uint16_t lc = p.vs.LineCount;
  if (b >= lc) return;
  // The old bottom line becomes the new top line, unless that would pass the last page.
  ShowPageFrom(p, b + kPageStep > lc ? lc - kPageStep : b);
}

void PageUp(Program& p) {
  // The old top line becomes the new bottom line, unless that would pass the first page.
  const uint16_t b = p.vs.BottomLine;
  ShowPageFrom(p, b > 2 * kPageStep + 1 ? b - 2 * kPageStep : 1);
}

void GoHome(Program& p) { ShowPageFrom(p, 1); }

void GoEnd(Program& p) {
  if (p.vs.LineCount > kTextRows) ShowPageFrom(p, p.vs.LineCount - kPageStep);
}

}  // namespace textshow
