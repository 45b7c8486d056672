// The destinations of the document's text, each as an encoder: how it writes the bytes that the
// line walk meets and the line ends, and, for the print job, the pages around them.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/line_walk.h"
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

// A destination of the print job. Only a destination with pages writes anything around the text.
class JobEncoder : public Encoder {
 public:
  // Before anything else.
  virtual void Begin() {}
  // On top of each page.
  virtual void PageHeader(uint16_t /*PageNumber*/) {}
  // Once a page holds its lines, before the next page's header.
  virtual void PageBreak() {}
  // After the last byte of a job that ran to its end.
  virtual void EndText(int /*LinesOnPage*/) {}
  // What the reader is told when a write failed.
  virtual std::string_view FailureMessage() const = 0;

 protected:
  ~JobEncoder() = default;
};

// The printer: the page length first, attribute codes as Epson-style sequences, a tab as it
// stands, pages with a header each and a form feed between them, the last page filled.
class PrinterEncoder final : public JobEncoder {
 public:
  PrinterEncoder(OutputStream& out, uint8_t PageLength) : out_(out), pageLength_(PageLength) {}

  void EmitChar(const WalkStep& step) override;
  void LineEnd() override;
  void Begin() override;
  // The page number right-aligned in 73 columns, ".", and five empty lines.
  void PageHeader(uint16_t PageNumber) override;
  void PageBreak() override;
  void EndText(int LinesOnPage) override;
  std::string_view FailureMessage() const override { return "   PRINTER NOT READY   "; }

 private:
  OutputStream& out_;
  uint8_t pageLength_;
};

// A file: the text's own bytes, attribute codes raw, a tab as 8 blanks, CR LF line ends; no
// pages.
class FileEncoder final : public JobEncoder {
 public:
  explicit FileEncoder(OutputStream& out) : out_(out) {}

  void EmitChar(const WalkStep& step) override;
  void LineEnd() override;
  std::string_view FailureMessage() const override { return "Out of disk space"; }

 private:
  OutputStream& out_;
};

}  // namespace textshow
