// The print job: translation of the document bytes, page headers, page breaks with the optional
// pause, the fill of the last page, and the Esc test between two bytes.
#include "output/print_job.h"

#include "document/text_format.h"
#include "platform/decimal.h"
#include "prompts/messages.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};
constexpr int kHeaderWidth = 73;
constexpr int kFillLines = 60;  // fixed: it completes a page of 66 lines exactly
constexpr uint8_t kHeaderLines = 6;

void WriteLineEnd(OutputStream& out) { out.Write(kLineEnd, sizeof kLineEnd); }

void CloseOnBreak(void* context) {
  Program& p = *static_cast<Program*>(context);
  p.print.PrintOutput.Close();
  p.console.breakCleanup = nullptr;
}

void ReportFailure(Program& p) {
  Beep(p.console);
  ShowError(p, p.print.ToFile ? "Out of disk space" : "   PRINTER NOT READY   ");
}

}  // namespace

void ArmBreakCleanup(Program& p) {
  p.console.breakCleanup = &CloseOnBreak;
  p.console.breakCleanupContext = &p;
}

void EmitChar(Program& p, uint8_t b) {
  OutputStream& out = p.print.PrintOutput;
  if (p.print.ToFile) {
    static constexpr uint8_t kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (b == kTab) {
      out.Write(kEightBlanks, sizeof kEightBlanks);
    } else if (b == kCR) {
      WriteLineEnd(out);
    } else {
      out.Put(b);
    }
  } else {
    // Epson-style: underline takes the bytes 1 and 0, italic the characters "4" and "5".
    uint8_t sequence[3] = {kEsc, 0, 0};
    size_t length = 2;
    switch (b) {
      case 3:
        sequence[1] = '-';
        sequence[2] = 1;
        length = 3;
        break;
      case 4:
        sequence[1] = '-';
        sequence[2] = 0;
        length = 3;
        break;
      case 6:
        sequence[1] = 'E';
        break;
      case 5:
        sequence[1] = 'F';
        break;
      case 16:
        sequence[1] = '4';
        break;
      case 17:
        sequence[1] = '5';
        break;
      case kCR:
        sequence[0] = 0x0D;
        sequence[1] = 0x0A;
        break;
      default:
        sequence[0] = b;
        length = 1;
        break;
    }
    out.Write(sequence, length);
  }
  p.print.OutputError = out.Failed();
}

void PageHeader(Program& p, uint16_t PageNumber) {
  uint8_t line[kHeaderWidth + 1 + sizeof kLineEnd * kHeaderLines];
  size_t at = 0;
  const Decimal number(PageNumber);
  for (int pad = kHeaderWidth - number.length; pad > 0; --pad) line[at++] = ' ';
  for (int i = 0; i < number.length; ++i) line[at++] = static_cast<uint8_t>(number.digits[i]);
  line[at++] = '.';
  for (int i = 0; i < kHeaderLines; ++i) {
    line[at++] = kLineEnd[0];
    line[at++] = kLineEnd[1];
  }
  p.print.PrintOutput.Write(line, at);
}

void PrintJob(Program& p) {
  Console& c = p.console;
  PrintState& ps = p.print;
  const Document& doc = p.doc;
  const uint32_t textEnd = p.vs.TextEnd;
  const int breakAt = p.vs.PageLength - 12;
  OutputStream& out = ps.PrintOutput;

  uint16_t PageNumber = 1;
  int LinesOnPage = 0;
  bool MidLine = false;
  bool reported = false;
  bool finished = false;

  if (!ps.ToFile) PageHeader(p, PageNumber);
  uint32_t pos = p.vs.TextStart;
  for (;;) {
    if (pos > textEnd) {
      finished = true;
      break;
    }
    if (KeyWaiting(c) && ReadKeyByte(c) == kEsc) {
      StatusLine(p);
      break;
    }
    if (LinesOnPage == breakAt && !MidLine) {
      if (!ps.ToFile) out.Put(kFormFeed);
      ++PageNumber;
      if (out.Failed()) {
        // A printer that failed is told of at once, not after a question about the next page.
        ReportFailure(p);
        reported = true;
        break;
      }
      if (ps.PauseEachPage) {
        if (!AskYesNo(p, "Continue with next page")) break;
        ShowPrinting(p);
      }
      if (!ps.ToFile) PageHeader(p, PageNumber);
      LinesOnPage = 0;
    }
    // A menu link: the mark and its digits vanish, the codes behind the mark stay. A mark right
    // behind the digits starts another link. Nothing past TextEnd is read.
    while (pos <= textEnd && doc.At(static_cast<uint16_t>(pos)) == LinkMark) {
      ++pos;
      while (pos <= textEnd && AttrCodes(doc.At(static_cast<uint16_t>(pos)))) {
        EmitChar(p, doc.At(static_cast<uint16_t>(pos)));
        ++pos;
      }
      while (pos <= textEnd && Digits(doc.At(static_cast<uint16_t>(pos)))) ++pos;
    }
    uint8_t b = 0;
    if (pos <= textEnd) {
      b = doc.At(static_cast<uint16_t>(pos));
      EmitChar(p, b);
    }
    // The sticky state: a failure in the link's codes or an earlier flush counts as well.
    if (out.Failed()) {
      ReportFailure(p);
      reported = true;
      break;
    }
    MidLine = true;
    if (b == kCR) {
      ++LinesOnPage;
      MidLine = false;
    }
    ++pos;
  }

  if (finished && !ps.ToFile) {
    for (int i = LinesOnPage; i < kFillLines; ++i) WriteLineEnd(out);
  }
  // Closing may be where a full disk or a failing printer command shows itself, and it may wait
  // for the printer: the screen shows the job as it ended meanwhile.
  PresentFrame(c);
  const bool closed = out.Close();
  c.breakCleanup = nullptr;
  ps.OutputError = !closed;
  // A key whose first half the Esc test read must not reach the key loop as a plain key.
  c.PendingScanCode = 0;
  if (!closed && !reported) ReportFailure(p);
}

}  // namespace textshow
