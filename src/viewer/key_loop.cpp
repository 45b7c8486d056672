#include "viewer/key_loop.h"

#include "output/print_dialog.h"
#include "viewer/links.h"
#include "viewer/program.h"
#include "viewer/renderer.h"
#include "viewer/search.h"
#include "viewer/startup.h"

namespace textshow {
namespace {

// Extended keys arrive as their scan codes, folded to upper case like every other code, so
// that for example Alt+F1 (68h) acts as Up and Shift+F3 (56h) as End.
void Navigate(Program& p, uint8_t code) {
  switch (code) {
    case 0x50:
    case 0x20:
      LineDown(p);
      break;
    case 0x48:
      LineUp(p);
      break;
    case 0x51:
      PageDown(p);
      break;
    case 0x49:
      PageUp(p);
      break;
    case 0x47:
    case 0x84:
      GoHome(p);
      break;
    case 0x4F:
    case 0x56:
      GoEnd(p);
      break;
    default:
      break;
  }
}

void ShowFrom(Program& p, uint16_t line) {
  p.vs.BottomLine = line - 1;
  p.vs.DrawPos = p.vs.LineStart[line];
  DrawPage(p);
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
    } else if (key == 27) {
      Shutdown(p);
    } else if (key >= '1' && key <= '9') {
      FollowLink(p, key);
    } else if (key == 'F' || key == 'R') {
      FindText(p, key == 'F' ? FindCommand::Find : FindCommand::Repeat);
    } else if (key == 'P' && (p.vs.PrinterAllowed || p.vs.FileAllowed)) {
      PrintDialog(p);
      StatusLine(p);
    }
  }
}

void LineDown(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  if (b >= p.vs.LineCount) return;
  ScrollText(p, ScrollDirection::Up);
  p.vs.DrawPos = p.vs.LineStart[b + 1];
  DrawRow(p, 24, false);
}

void LineUp(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  if (b <= 23) return;
  ScrollText(p, ScrollDirection::Down);
  p.vs.DrawPos = p.vs.LineStart[b - 23];
  p.vs.BottomLine = b - 2;
  DrawRow(p, 2, true);
}

void PageDown(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  const uint16_t lc = p.vs.LineCount;
  if (b >= lc) return;
  // The old bottom line becomes the new top line, unless that would pass the last page.
  ShowFrom(p, b + 22 > lc ? lc - 22 : b);
}

void PageUp(Program& p) {
  const uint16_t b = p.vs.BottomLine;
  ShowFrom(p, b > 45 ? b - 44 : 1);
}

void GoHome(Program& p) { ShowFrom(p, 1); }

void GoEnd(Program& p) {
  if (p.vs.LineCount > 23) ShowFrom(p, p.vs.LineCount - 22);
}

}  // namespace textshow
