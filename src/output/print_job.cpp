// The print job: translation of the document bytes, page headers, page breaks with the optional
// pause, the fill of the last page, and the Esc test between two bytes.
#include "output/print_job.h"

#include "document/text_format.h"
#include "document/decimal.h"
#include "prompts/messages.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};
constexpr int kHeaderWidth = 73;
constexpr int kFillLines = 60;  // fixed: it completes a page of 66 lines exactly
constexpr uint8_t kHeaderLines = 6;

void WriteLineEnd(OutputStream& out) { out.Write(kLineEnd, sizeof kLineEnd); }

void ReportFailure(Prompter& p, const PrintState& ps) {
  Beep(p.console);
  ShowError(p, ps.ToFile ? "Out of disk space" : "   PRINTER NOT READY   ");
}

// The printer's sequence for an attribute code (Epson-style: underline takes the bytes 1 and 0,
// italic the characters "4" and "5").
size_t CodeSequence(uint8_t code, uint8_t (&sequence)[3]) {
  sequence[0] = kEsc;
  switch (AttrCodeStyle(code)) {
    case CodeStyle::Underline:
      sequence[1] = '-';
      sequence[2] = AttrCodeOn(code) ? 1 : 0;
      return 3;
    case CodeStyle::Bold:
      sequence[1] = AttrCodeOn(code) ? 'E' : 'F';
      return 2;
    case CodeStyle::Italic:
      sequence[1] = AttrCodeOn(code) ? '4' : '5';
      return 2;
  }
  return 0;
}

}  // namespace

void EmitChar(PrintState& ps, uint8_t b) {
  OutputStream& out = ps.PrintOutput;
  if (ps.ToFile) {
    static constexpr uint8_t kTabBlanks[kTabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (b == kTab) {
      out.Write(kTabBlanks, sizeof kTabBlanks);
    } else if (b == kCR) {
      WriteLineEnd(out);
    } else {
      out.Put(b);
    }
  } else if (AttrCodes(b)) {
    uint8_t sequence[3];
    out.Write(sequence, CodeSequence(b, sequence));
  } else if (b == kCR) {
    WriteLineEnd(out);
  } else {
    out.Put(b);
  }
  ps.OutputError = out.Failed();
}

void PageHeader(PrintState& ps, uint16_t PageNumber) {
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
  ps.PrintOutput.Write(line, at);
}

void PrintJob(Prompter& p, PrintState& ps, const Document& doc, const LineIndex& index) {
  Console& c = p.console;
  const uint32_t textEnd = index.TextEnd;
  const int breakAt = ps.PageLength - 12;
  OutputStream& out = ps.PrintOutput;

  uint16_t PageNumber = 1;
  int LinesOnPage = 0;
  bool MidLine = false;
  bool reported = false;
  bool finished = false;

  if (!ps.ToFile) PageHeader(ps, PageNumber);
  uint32_t pos = index.TextStart;
  for (;;) {
    if (pos > textEnd) {
      finished = true;
      break;
    }
    if (KeyWaiting(c) && ReadKeyByte(c) == kEsc) {
      p.statusLine();
      break;
    }
    if (LinesOnPage == breakAt && !MidLine) {
      if (!ps.ToFile) out.Put(kFormFeed);
      ++PageNumber;
      if (out.Failed()) {
        // A printer that failed is told of at once, not after a question about the next page.
        ReportFailure(p, ps);
        reported = true;
        break;
      }
      if (ps.PauseEachPage) {
        if (!AskYesNo(p, "Continue with next page")) break;
        ShowPrinting(c);
      }
      if (!ps.ToFile) PageHeader(ps, PageNumber);
      LinesOnPage = 0;
    }
    // A menu link: the mark and its digits vanish, the codes behind the mark stay. A mark right
    // behind the digits starts another link. Nothing past TextEnd is read.
    while (pos <= textEnd && doc.At(pos) == LinkMark) {
      const LinkSpan link = ReadLink(doc, pos + 1, textEnd + 1, CodesAfterMark::PartOfTheLink);
      for (uint32_t code = pos + 1; code < link.digits; ++code) EmitChar(ps, doc.At(code));
      pos = link.end;
    }
    uint8_t b = 0;
    if (pos <= textEnd) {
      b = doc.At(pos);
      EmitChar(ps, b);
    }
    // The sticky state: a failure in the link's codes or an earlier flush counts as well.
    if (out.Failed()) {
      ReportFailure(p, ps);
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
  const bool closed = out.Close(finished);
  ps.OutputError = !closed;
  // A key whose first half the Esc test read must not reach the key loop as a plain key.
  c.PendingScanCode = 0;
  if (!closed && !reported && out.NotPlaced()) {
    Beep(c);
    ShowError(p, "File not found");
  } else if (!closed && !reported) {
    ReportFailure(p, ps);
  }
}

}  // namespace textshow
