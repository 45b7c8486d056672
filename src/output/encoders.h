// The destinations of the document's text, each as an encoder: how it writes the bytes that the
// line walk meets and the line ends, and, for the print job, the pages around them.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/line_walk.h"
#include "machine/machine.h"
#include "output/output_stream.h"

namespace textshow {

class Encoder {
 public:
  // The translation of one byte the walk met: a shown byte, a tab or a code (behind a link mark
  // or not).
  virtual void EmitChar(const WalkStep& step) = 0;
  virtual void LineEnd() = 0;

 protected:
  ~Encoder() = default;
};

// A byte's glyph as UTF-8 text (Utf8Glyph on every machine that writes text).
using Glyphs = std::string_view (*)(uint8_t);

// How a print job writes, as the dialog found the destination and the machine asked for it: the
// glyphs in UTF-8 (null: the PC's bytes as they are), and these switches.
struct JobForm {
  static constexpr uint8_t kPages = 1;         // page headers, form feeds and the fill: a printer
  static constexpr uint8_t kPrinterCodes = 2;  // the Epson-style stream: codes as sequences, a tab as it stands
  static constexpr uint8_t kCodeBytes = 4;     // the codes as their own bytes
  static constexpr uint8_t kLf = 8;            // LF line ends instead of CR LF
  uint8_t switches = 0;
  Glyphs glyph = nullptr;
  bool Has(uint8_t s) const { return (switches & s) != 0; }
};

// The form for the printer or a file, in the machine's text (the PC's when it has no glyphs).
// The PC's printer: the Epson-style stream. The PC's file: the text's own bytes, codes raw, CR LF.
// Text: the glyphs in UTF-8 without codes; styled text: with the codes as bytes, CR LF.
JobForm MakeJobForm(bool toFile, OutputText text, Glyphs glyph);

// The print job's destination. Pages: the page length first (where codes are written), a
// header on top of each page and a form feed between them, the last page filled. Everywhere but
// on the Epson-style stream a tab is 8 blanks; a text file has its last line ended.
class JobEncoder {
 public:
  JobEncoder(OutputStream& out, const JobForm& form, uint8_t PageLength)
      : out_(out), form_(form), pageLength_(PageLength) {}

  // The translation of one byte the walk met, as Encoder's.
  void EmitChar(const WalkStep& step);
  void LineEnd();
  // Before anything else.
  void Begin();
  // On top of each page: the page number right-aligned in 73 columns, ".", and five empty lines.
  void PageHeader(uint16_t PageNumber);
  // Once a page holds its lines, before the next page's header.
  void PageBreak();
  // After the last byte of a job that ran to its end; MidLine: its last line has no CR.
  void EndText(int LinesOnPage, bool MidLine);
  // What the reader is told when a write failed.
  std::string_view FailureMessage() const;
  // How the walk reads codes behind a link mark: a stream with codes as the printer does, text
  // as the screen does.
  CodesAfterMark LinkReading() const {
    return form_.Has(JobForm::kPrinterCodes | JobForm::kCodeBytes) ? CodesAfterMark::PartOfTheLink
                                                                  : CodesAfterMark::EndTheLink;
  }

 private:
  OutputStream& out_;
  JobForm form_;
  uint8_t pageLength_;
};

}  // namespace textshow
