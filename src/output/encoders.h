// The destinations of the document's text, each as an encoder: how it writes the bytes that the
// line walk meets and the line ends, and, for the print job, the pages around them.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/line_walk.h"
#include "machine/machine.h"
#include "output/output_stream.h"

namespace textshow {

// A byte's glyph as UTF-8 text (Utf8Glyph on every machine that writes text).
using Glyphs = std::string_view (*)(uint8_t);

class Encoder {
 public:
  // The translation of one byte the walk met: a shown byte, a tab or a code (behind a link mark
  // or not).
  virtual void EmitChar(const WalkStep& step) = 0;
  virtual void LineEnd() = 0;

 protected:
  ~Encoder() = default;
};

// A destination of the print job. Only a destination with pages writes anything around the text.
class JobEncoder : public Encoder {
 public:
  // Before anything else.
  virtual void Begin() {}
  // On top of each page.
  virtual void PageHeader(uint16_t /*PageNumber*/) {}
  // Once a page holds its lines, before the next page's header.
  virtual void PageBreak() {}
  // After the last byte of a job that ran to its end; MidLine: its last line has no CR.
  virtual void EndText(int /*LinesOnPage*/, bool /*MidLine*/) {}
  // What the reader is told when a write failed.
  virtual std::string_view FailureMessage() const = 0;
  // How the walk reads codes behind a link mark: the PC's stream keeps them as the printer
  // reads them; text keeps what the screen shows.
  virtual CodesAfterMark LinkReading() const = 0;

 protected:
  ~JobEncoder() = default;
};

// The printer: pages with a header each and a form feed between them, the last page filled.
// The PC's stream has the page length first, attribute codes as Epson-style sequences and a tab
// as it stands; text has neither command nor codes, the glyphs in UTF-8 and a tab as 8 blanks;
// styled text is that with the page length and the codes as their bytes.
class PrinterEncoder final : public JobEncoder {
 public:
  // form: the PC's stream, or a text form with the machine's glyphs (Pc without them).
  PrinterEncoder(OutputStream& out, uint8_t PageLength, OutputText form = OutputText::Pc, Glyphs glyph = nullptr)
      : out_(out), pageLength_(PageLength), form_(glyph ? form : OutputText::Pc), glyph_(glyph) {}

  void EmitChar(const WalkStep& step) override;
  void LineEnd() override;
  void Begin() override;
  // The page number right-aligned in 73 columns, ".", and five empty lines.
  void PageHeader(uint16_t PageNumber) override;
  void PageBreak() override;
  void EndText(int LinesOnPage, bool MidLine) override;
  std::string_view FailureMessage() const override { return "   PRINTER NOT READY   "; }
  CodesAfterMark LinkReading() const override;

 private:
  OutputStream& out_;
  uint8_t pageLength_;
  OutputText form_;
  Glyphs glyph_;
};

// A file, without pages, a tab as 8 blanks. The PC's bytes: the text's own bytes, attribute
// codes raw, CR LF line ends. Text: the glyphs in UTF-8, no codes, the form's line ends.
class FileEncoder final : public JobEncoder {
 public:
  explicit FileEncoder(OutputStream& out, OutputText form = OutputText::Pc, Glyphs glyph = nullptr)
      : out_(out), form_(glyph ? form : OutputText::Pc), glyph_(glyph) {}

  void EmitChar(const WalkStep& step) override;
  void LineEnd() override;
  // Text ends its last line, as a text file's last line is ended.
  void EndText(int LinesOnPage, bool MidLine) override;
  std::string_view FailureMessage() const override { return "Out of disk space"; }
  CodesAfterMark LinkReading() const override;

 private:
  OutputStream& out_;
  OutputText form_;
  Glyphs glyph_;
};

}  // namespace textshow
