// The print dialog on row 25: printer or file, the page length or the file name, and the
// output opened for the job.
#include "output/print_dialog.h"

#include "output/print_job.h"
#include "platform/decimal.h"
#include "prompts/editor.h"
#include "prompts/messages.h"
#include "viewer/number.h"
#include "viewer/program.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kPromptAttr = MakeAttr(14, 1);

ShortString DecimalText(uint8_t value) {
  const Decimal d(value);
  return ShortString(std::string_view(d.digits, d.length));
}

void NotReady(Program& p) {
  Beep(p.console);
  ShowError(p, "   PRINTER NOT READY   ");
}

// Returns false when the dialog ends without output.
bool SetUpPrinter(Program& p) {
  if (!PrinterReady(p)) {
    NotReady(p);
    return false;
  }
  WriteAt(p.console, 1, 25, kPromptAttr, "Printing page length:  ");
  for (;;) {
    const ShortString entry = EditField(p, 24, 25, DecimalText(p.vs.PageLength), 5, p.EditOk);
    if (!p.EditOk) return false;
    const std::optional<int32_t> number = ParseNumber(entry);
    // A number that cannot be a page length at all leaves the last one standing.
    if (!number) {
      p.vs.PageLength = 66;
    } else if (*number >= 0 && *number <= 255) {
      p.vs.PageLength = static_cast<uint8_t>(*number);
    }
    if (number && *number >= 13 && *number <= 199) break;
  }
  StatusLine(p);
  p.print.PauseEachPage = AskYesNo(p, "Pause after each page");
  ShowPrinting(p);
  // Ready, and yet not to be opened: a FIFO without a reader, a device taken away.
  if (!p.print.PrintOutput.OpenPrinter(p.console.machine)) {
    NotReady(p);
    return false;
  }
  ArmBreakCleanup(p);
  const uint8_t pageLengthCommand[3] = {0x1B, 0x43, p.vs.PageLength};
  p.print.PrintOutput.Write(pageLengthCommand, sizeof pageLengthCommand);
  return true;
}

bool SetUpFile(Program& p) {
  WriteAt(p.console, 1, 25, kPromptAttr, "Send to file: ");
  const ShortString name = EditField(p, 15, 25, "OUTFILE", 28, p.EditOk);
  if (!p.EditOk) return false;
  StatusLine(p);
  if (FileExists(name) && !AskYesNo(p, "File already exists.  Overwrite")) return false;
  if (!p.print.PrintOutput.OpenFile(name)) {
    ShowError(p, "File not found");
    return false;
  }
  ArmBreakCleanup(p);
  WriteAt(p.console, 1, 25, kPromptAttr, "  SENDING TO FILE ");
  return true;
}

}  // namespace

bool PrinterReady(Program& p) { return (p.console.machine.PrinterStatus() & 0xB8) == 0x90; }

void PrintDialog(Program& p) {
  PrintState& ps = p.print;
  ps.PauseEachPage = false;
  if (p.vs.FileAllowed) {
    WriteAt(p.console, 1, 25, kPromptAttr, "Send to \"P\"rinter or \"F\"ile ");
    uint8_t b;
    do {
      // Byte by byte: Down arrives as 0 and then its scan code 80, a "P".
      b = UpperCase(ReadKeyByte(p.console));
    } while (b != kEsc && b != 'F' && b != 'P');
    if (b == kEsc) return;
    ps.ToFile = b == 'F';
    StatusLine(p);
  } else {
    ps.ToFile = false;
  }
  const bool open = ps.ToFile ? SetUpFile(p) : SetUpPrinter(p);
  if (open) PrintJob(p);
}

}  // namespace textshow
