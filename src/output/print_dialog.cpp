// The print dialog on row 25: printer or file, the page length or the file name, and the
// output opened for the job.
#include "output/print_dialog.h"

#include "output/print_job.h"
#include "document/decimal.h"
#include "prompts/editor.h"
#include "prompts/messages.h"
#include "prompts/number.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kPromptAttr = MakeAttr(14, 1);

ShortString DecimalText(uint8_t value) {
  const Decimal d(value);
  return ShortString(std::string_view(d.digits, d.length));
}

void NotReady(Prompter& p) {
  Beep(p.console);
  ShowError(p, "   PRINTER NOT READY   ");
}

// Returns false when the dialog ends without output.
bool SetUpPrinter(Prompter& p, PrintState& ps) {
  if (!PrinterReady(p.console)) {
    NotReady(p);
    return false;
  }
  WriteAt(p.console, 1, kStatusRow, kPromptAttr, "Printing page length:  ");
  for (;;) {
    const ShortString entry = EditField(p, 24, kStatusRow, DecimalText(ps.PageLength), 5, p.state.EditOk);
    if (!p.state.EditOk) return false;
    const std::optional<int32_t> number = ParseNumber(entry);
    // A number that cannot be a page length at all leaves the last one standing.
    if (!number) {
      ps.PageLength = 66;
    } else if (*number >= 0 && *number <= 255) {
      ps.PageLength = static_cast<uint8_t>(*number);
    }
    if (number && *number >= 13 && *number <= 199) break;
  }
  p.statusLine();
  ps.PauseEachPage = AskYesNo(p, "Pause after each page");
  ShowPrinting(p.console);
  // A device may keep the job waiting from its first byte: the banner shows meanwhile.
  PresentFrame(p.console);
  // Ready, and yet not to be opened: a FIFO without a reader, a device taken away.
  if (!ps.PrintOutput.OpenPrinter(p.console.machine)) {
    NotReady(p);
    return false;
  }
  return true;
}

bool SetUpFile(Prompter& p, PrintState& ps, const OutputSettings& settings) {
  WriteAt(p.console, 1, kStatusRow, kPromptAttr, "Send to file: ");
  const ShortString name = EditField(p, 15, kStatusRow, settings.fileName, settings.fileNameLength, p.state.EditOk);
  if (!p.state.EditOk) return false;
  p.statusLine();
  if (p.console.machine.FileExists(name) && !AskYesNo(p, "File already exists.  Overwrite")) return false;
  if (!ps.PrintOutput.OpenFile(name, p.console.machine)) {
    ShowError(p, "File not found");
    return false;
  }
  WriteAt(p.console, 1, kStatusRow, kPromptAttr, "  SENDING TO FILE ");
  return true;
}

}  // namespace

bool PrinterReady(Console& c) { return (c.machine.PrinterStatus() & 0xB8) == 0x90; }

void PrintDialog(Prompter& p, PrintState& ps, const Document& doc, const LineIndex& index) {
  ps.PauseEachPage = false;
  if (index.FileAllowed) {
    WriteAt(p.console, 1, kStatusRow, kPromptAttr, "Send to \"P\"rinter or \"F\"ile ");
    uint8_t b;
    do {
      // Byte by byte: Down arrives as 0 and then its scan code 80, a "P".
      b = UpperCase(ReadKeyByte(p.console));
    } while (b != kEsc && b != 'F' && b != 'P');
    if (b == kEsc) return;
    ps.ToFile = b == 'F';
    p.statusLine();
  } else {
    ps.ToFile = false;
  }
  const OutputSettings& settings = p.console.machine.Output();
  if (!(ps.ToFile ? SetUpFile(p, ps, settings) : SetUpPrinter(p, ps))) return;
  JobEncoder to(ps.PrintOutput,
                MakeJobForm(ps.ToFile, ps.ToFile ? settings.file : p.console.machine.PrinterText(), settings.glyph),
                ps.PageLength);
  PrintJob(p, ps, to, doc, index);
}

}  // namespace textshow
