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

void WriteLineEnd(OutputStream& out, OutputText form = OutputText::Pc) {
  if (form == OutputText::Utf8Lf) {
    out.Put(kLineEnd[1]);
  } else {
    out.Write(kLineEnd, sizeof kLineEnd);
  }
}

bool IsCode(const WalkStep& step) { return step.kind == WalkKind::Code || step.kind == WalkKind::LinkCode; }

// A byte as the screen shows it: its glyph, a tab's blanks, a code as nothing.
void WriteShown(OutputStream& out, const WalkStep& step, Glyphs glyph) {
  if (step.kind == WalkKind::Tab) {
    out.Write(kTabBlanks, sizeof kTabBlanks);
  } else if (!IsCode(step)) {
    out.Write(glyph(step.byte));
  }
}

// Text reads the links as the screen does; a stream with the codes as the printer does.
CodesAfterMark ReadingFor(OutputText form) {
  const bool codes = form == OutputText::Pc || form == OutputText::Utf8Styled;
  return codes ? CodesAfterMark::PartOfTheLink : CodesAfterMark::EndTheLink;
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

void PrinterEncoder::EmitChar(const WalkStep& step) {
  if (form_ == OutputText::Utf8Styled && IsCode(step)) {
    out_.Put(step.byte);
  } else if (form_ != OutputText::Pc) {
    WriteShown(out_, step, glyph_);
  } else if (IsCode(step)) {
    uint8_t sequence[3];
    out_.Write(sequence, CodeSequence(step.byte, sequence));
  } else {
    out_.Put(step.byte);
  }
}

void PrinterEncoder::LineEnd() { WriteLineEnd(out_, form_); }

CodesAfterMark PrinterEncoder::LinkReading() const { return ReadingFor(form_); }

void PrinterEncoder::Begin() {
  if (form_ != OutputText::Pc && form_ != OutputText::Utf8Styled) return;
  const uint8_t pageLengthCommand[3] = {kEsc, 'C', pageLength_};
  out_.Write(pageLengthCommand, sizeof pageLengthCommand);
}

void PrinterEncoder::PageHeader(uint16_t PageNumber) {
  uint8_t line[kHeaderWidth + 1 + sizeof kLineEnd * kHeaderLines];
  size_t at = 0;
  const Decimal number(PageNumber);
  for (int pad = kHeaderWidth - number.length; pad > 0; --pad) line[at++] = ' ';
  for (int i = 0; i < number.length; ++i) line[at++] = static_cast<uint8_t>(number.digits[i]);
  line[at++] = '.';
  for (int i = 0; i < kHeaderLines; ++i) {
    if (form_ != OutputText::Utf8Lf) line[at++] = kLineEnd[0];
    line[at++] = kLineEnd[1];
  }
  out_.Write(line, at);
}

void PrinterEncoder::PageBreak() { out_.Put(kFormFeed); }

void PrinterEncoder::EndText(int LinesOnPage, bool /*MidLine*/) {
  for (int i = LinesOnPage; i < kFillLines; ++i) WriteLineEnd(out_, form_);
}

void FileEncoder::EmitChar(const WalkStep& step) {
  if (form_ != OutputText::Pc) {
    WriteShown(out_, step, glyph_);
  } else if (step.kind == WalkKind::Tab) {
    out_.Write(kTabBlanks, sizeof kTabBlanks);
  } else {
    out_.Put(step.byte);
  }
}

void FileEncoder::LineEnd() { WriteLineEnd(out_, form_); }

void FileEncoder::EndText(int /*LinesOnPage*/, bool MidLine) {
  if (MidLine && form_ != OutputText::Pc) LineEnd();
}

CodesAfterMark FileEncoder::LinkReading() const { return ReadingFor(form_); }

}  // namespace textshow
