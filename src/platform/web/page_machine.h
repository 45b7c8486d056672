// The machine in a web page: the keys the page hands over in the PC's keyboard queue, every other
// service one of the page's imports. The page keeps the clock and the outputs; the machine tells
// it which rows changed.
#pragma once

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

  // A download never meets a file of the reader's: the browser names it apart.
  bool FileExists(std::string_view) override { return false; }
  bool FileOpen(std::string_view path) override;
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override;
  bool FileClose(bool complete) override;

  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override { cleanup_.Set(cleanup, context); }
  [[noreturn]] void Exit(int code, bool afterBreak) override;

  // Where the page's keys go.
  KeyQueue& keys() { return keys_; }

 private:
  VideoFrame shown_;
  bool presented_ = false;
  KeyQueue keys_;
  EndingCleanup cleanup_;
};

}  // namespace textshow::web
