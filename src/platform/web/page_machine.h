// The machine in a web page: the keys the page hands over in the PC's keyboard queue, every other
// service one of the page's imports. The page keeps the clock and the outputs; the machine tells
// it which rows changed.
#pragma once

#include "document/cp437.h"
#include "machine/ending_cleanup.h"
#include "machine/key_queue.h"
#include "machine/machine.h"

namespace textshow::web {

class PageMachine final : public Machine {
 public:
  // A colour text screen that answers the EGA/VGA queries, as the page draws the VGA palette.
  uint8_t StartVideoMode() override { return 3; }
  bool AnswersEgaVgaQueries() override { return true; }
  uint8_t StartAttribute() override { return 0x07; }
  void Present(const VideoFrame& frame) override;
  void ConsoleEcho(std::string_view bytes) override;

  Keystroke ReadKeystroke() override;
  bool KeystrokeWaiting() override { return !keys_.Empty(); }
  void DiscardKeystrokes() override { keys_.Clear(); }
  void Wait(uint16_t milliseconds) override;
  void Bell() override;
  bool TakeBreak() override { return keys_.TakeBreak(); }

  uint8_t PrinterStatus() override;
  bool PrinterOpen() override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  bool PrinterClose() override;

  // The printer stream the page lays out as pages itself: glyphs in UTF-8, the codes as bytes.
  OutputText PrinterText() override { return OutputText::Utf8Styled; }

  // A download never meets a file of the reader's: the browser names it apart.
  bool FileExists(std::string_view) override { return false; }
  bool FileOpen(std::string_view path) override;
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override;
  bool FileClose(bool complete) override;

  // A download is the text as the screen shows it, in UTF-8 with CR LF, which every system's
  // editors read, under a name a phone opens as text.
  const OutputSettings& Output() override { return output_; }

  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override { cleanup_.Set(cleanup, context); }
  [[noreturn]] void Exit(int code, bool afterBreak) override;

  // Where the page's keys go.
  KeyQueue& keys() { return keys_; }

 private:
  VideoFrame shown_;
  bool presented_ = false;
  KeyQueue keys_;
  EndingCleanup cleanup_;
  const OutputSettings output_{OutputText::Utf8CrLf, 66, "OUTFILE.TXT", &Utf8Glyph};
};

}  // namespace textshow::web
