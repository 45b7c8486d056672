/*
 * Passes the machine's screen, sound, output and exit requests to functions the page imports.
 * Present compares each frame with the copy of the last one sent and hands over the cells with a
 * mask of the rows that changed. The first frame also ends ConsoleEcho, which passes text on only
 * until then. Printer and file go through the same open, write and close calls, told apart by
 * their first argument.
 */
#include "platform/web/page_machine.h"

#include "platform/web/imports.h"

namespace textshow::web {
namespace {

constexpr uint32_t kPrinter = 0, kFile = 1;

bool RowDiffers(const VideoFrame& a, const VideoFrame& b, int row) {
  const int first = VideoFrame::Offset(1, row);
  for (int i = first; i < first + kScreenColumns * 2; ++i) {
    if (a.cells[i] != b.cells[i]) return true;
  }
  return false;
}

}  // namespace

void PageMachine::Present(const VideoFrame& frame) {
  if (presented_ && frame == shown_) return;
  uint32_t rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // The first frame has nothing to compare with, and a blink switch changes how unchanged
    // attributes look, so both mark every row.
    if (!presented_ || RowDiffers(frame, shown_, row) || frame.blinkEnabled != shown_.blinkEnabled) {
      // Bit 0 is row 1: changes in rows 1 and 3 give 1 + 4 = 5. A mere cursor move leaves 0 but is
      // still sent.
      rows |= 1u << (row - 1);
    }
  }
  shown_ = frame;
  presented_ = true;
  textshow_web_screen(shown_.cells.data(), rows, frame.cursorColumn, frame.cursorRow, frame.cursorStartLine,
                      frame.cursorEndLine, frame.blinkEnabled);
}

void PageMachine::ConsoleEcho(std::string_view bytes) {
  if (!presented_) textshow_web_echo(bytes.data(), bytes.size());
}

Keystroke PageMachine::ReadKeystroke() {
  while (keys_.Empty()) textshow_web_wait_key();
  return keys_.Take();
}

// A wait for time ends at the break.
void PageMachine::Wait(uint16_t milliseconds) {
  if (!keys_.BreakPending()) textshow_web_wait(milliseconds);
}

void PageMachine::Bell() { textshow_web_bell(); }

uint8_t PageMachine::PrinterStatus() { return static_cast<uint8_t>(textshow_web_printer_status()); }
bool PageMachine::PrinterOpen() { return textshow_web_output_open(kPrinter, nullptr, 0) != 0; }
bool PageMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  return textshow_web_output_write(kPrinter, bytes, count) != 0;
}
bool PageMachine::PrinterClose() { return textshow_web_output_close(kPrinter, 1) != 0; }

bool PageMachine::FileOpen(std::string_view path) {
  return textshow_web_output_open(kFile, path.data(), path.size()) != 0;
}
bool PageMachine::FileWrite(const uint8_t* bytes, size_t count, size_t& written) {
  if (textshow_web_output_write(kFile, bytes, count) == 0) return false;
  // Adds to the caller's running total, and only after a successful write.
  written += count;
  return true;
}
bool PageMachine::FileClose(bool complete) { return textshow_web_output_close(kFile, complete) != 0; }

void PageMachine::Exit(int code, bool afterBreak) {
  // Must come first, as the exit call does not return.
  cleanup_.Run();
  textshow_web_exit(static_cast<uint32_t>(code), afterBreak);
}

}  // namespace textshow::web
