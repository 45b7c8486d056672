/*
 * Chooses a print job's form from its destination and kind of text, then writes the bytes of the
 * line walk in that form. The form's switches and glyph function steer the branches, so the same
 * calls serve printer and file. Begin comes first and EndText last; without pages, Begin,
 * PageHeader and PageBreak write nothing. Write results are not checked here, as the stream
 * remembers a failure.
 */
#include "output/encoders.h"

#include "document/decimal.h"

namespace textshow {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};
constexpr int kHeaderWidth = 73;
constexpr uint8_t kHeaderLines = 6;
constexpr int kFillLines = 60;  // fixed: it completes a page of 66 lines exactly
constexpr uint8_t kTabBlanks[kTabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The printer's sequence for an attribute code (Epson-style: underline takes the bytes 1 and 0,
// italic the characters "4" and "5").
size_t CodeSequence(uint8_t code, uint8_t (&sequence)[3]) {
  // A code of none of these styles gives length 0, and the stream then writes nothing.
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

JobForm MakeJobForm(bool toFile, OutputText text, Glyphs glyph) {
  if (!glyph || text == OutputText::Pc) return {toFile ? JobForm::kCodeBytes : uint8_t(JobForm::kPages | JobForm::kPrinterCodes)};
  // The enum's value is the index, so the entries must keep the enum's order.
  constexpr uint8_t kText[] = {0, JobForm::kLf, 0, JobForm::kCodeBytes};  // by OutputText
  return {uint8_t(kText[static_cast<uint8_t>(text)] | (toFile ? 0 : JobForm::kPages)), glyph};
}

std::string_view JobEncoder::FailureMessage() const {
  using namespace std::string_view_literals;
  return form_.Has(JobForm::kPages) ? "   PRINTER NOT READY   "sv : "Out of disk space"sv;
}

void JobEncoder::EmitChar(const WalkStep& step) {
  if (step.kind == WalkKind::Code || step.kind == WalkKind::LinkCode) {
    // With neither switch set, a code leaves no trace in the output.
    if (form_.Has(JobForm::kPrinterCodes)) {
      uint8_t sequence[3];
      out_.Write(sequence, CodeSequence(step.byte, sequence));
    } else if (form_.Has(JobForm::kCodeBytes)) {
      out_.Put(step.byte);
    }
  } else if (step.kind == WalkKind::Tab && !form_.Has(JobForm::kPrinterCodes)) {
    out_.Write(kTabBlanks, sizeof kTabBlanks);
  } else if (form_.glyph) {
    out_.Write(form_.glyph(step.byte));
  } else {
    out_.Put(step.byte);
  }
}

void JobEncoder::LineEnd() {
  const bool lf = form_.Has(JobForm::kLf);
  // For LF ends, lf counts as 1: the pointer skips the CR and the length drops from 2 to 1.
  out_.Write(kLineEnd + lf, sizeof kLineEnd - lf);
}

void JobEncoder::Begin() {
  // Has is true when either switch is set, so only pages without codes go without the command.
  if (!form_.Has(JobForm::kPages) || !form_.Has(JobForm::kPrinterCodes | JobForm::kCodeBytes)) return;
  const uint8_t pageLengthCommand[3] = {kEsc, 'C', pageLength_};
  out_.Write(pageLengthCommand, sizeof pageLengthCommand);
}

void JobEncoder::PageHeader(uint16_t PageNumber) {
  if (!form_.Has(JobForm::kPages)) return;
  uint8_t line[kHeaderWidth + 1];
  size_t at = 0;
  const Decimal number(PageNumber);
  // Page 12 gets 71 blanks, two digits and the period: 74 bytes, the whole array.
  for (int pad = kHeaderWidth - number.length; pad > 0; --pad) line[at++] = ' ';
  for (int i = 0; i < number.length; ++i) line[at++] = static_cast<uint8_t>(number.digits[i]);
  line[at++] = '.';
  out_.Write(line, at);
  for (int i = 0; i < kHeaderLines; ++i) LineEnd();
}

void JobEncoder::PageBreak() {
  if (form_.Has(JobForm::kPages)) out_.Put(kFormFeed);
}

// The fill of the last page; for a text file, the end of a last line without one.
void JobEncoder::EndText(int LinesOnPage, bool MidLine) {
  // Starting at kFillLines adds no line end. A printed page of 45 lines gets 15, an unfinished
  // last line of a text file one.
  int from = kFillLines;
  if (form_.Has(JobForm::kPages)) {
    from = LinesOnPage;
  } else if (MidLine && form_.glyph) {
    from = kFillLines - 1;
  }
  for (int i = from; i < kFillLines; ++i) LineEnd();
}

}  // namespace textshow
