// The print job: the walk over the text, page breaks with the optional pause, and the Esc test
// between two bytes.
#include "output/print_job.h"

#include "document/line_walk.h"
#include "prompts/messages.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;

}  // namespace

void PrintJob(Prompter& p, PrintState& ps, JobEncoder& to, const Document& doc, const LineIndex& index) {
  Console& c = p.console;
  const uint32_t textEnd = index.TextEnd;
  const int breakAt = ps.PageLength - 12;
  OutputStream& out = ps.PrintOutput;

  uint16_t PageNumber = 1;
  int LinesOnPage = 0;
  bool MidLine = false;
  bool finished = false;

  // A menu link: the mark and its digits vanish, the codes behind the mark stay. A mark right
  // behind the digits starts another link. Nothing past TextEnd is read. Text reads the links as
  // the screen shows them.
  LineWalk walk(doc, index.TextStart, textEnd + 1, to.LinkReading());
  to.Begin();
  to.PageHeader(PageNumber);
  for (;;) {
    if (walk.Position() > textEnd) {
      finished = true;
      break;
    }
    if (KeyWaiting(c) && ReadKeyByte(c) == kEsc) {
      p.statusLine();
      break;
    }
    if (LinesOnPage == breakAt && !MidLine) {
      to.PageBreak();
      ++PageNumber;
      // A printer that failed is told of at once, not after a question about the next page.
      if (out.Failed()) break;
      if (ps.PauseEachPage) {
        if (!AskYesNo(p, "Continue with next page")) break;
        ShowPrinting(c);
      }
      to.PageHeader(PageNumber);
      LinesOnPage = 0;
    }
    // One step: the codes of the links in front of a byte, and the byte.
    WalkStep step = walk.Next();
    for (; step.kind == WalkKind::LinkCode; step = walk.Next()) to.EmitChar(step);
    if (step.kind == WalkKind::LineEnd) {
      to.LineEnd();
    } else if (step.kind != WalkKind::TextEnd) {
      to.EmitChar(step);
    }
    // The sticky state: a failure in the link's codes or an earlier flush counts as well.
    if (out.Failed()) break;
    MidLine = step.kind != WalkKind::LineEnd;
    if (!MidLine) ++LinesOnPage;
  }

  const bool failedInJob = out.Failed();
  if (finished) to.EndText(LinesOnPage, MidLine);
  // Closing may be where a full disk or a failing printer command shows itself, and it may wait
  // for the printer: the screen shows the job as it ended meanwhile.
  PresentFrame(c);
  const bool closed = out.Close(finished);
  // A key whose first half the Esc test read must not reach the key loop as a plain key.
  c.PendingScanCode = 0;
  if (closed) return;
  Beep(c);
  // A printer that can say why it failed (a command's status) is heard out, after its close.
  const char* why = ps.ToFile ? nullptr : c.machine.PrinterFailure();
  if (!failedInJob && out.NotPlaced()) why = "File not found";
  ShowError(p, why ? std::string_view(why) : to.FailureMessage());
}

}  // namespace textshow
