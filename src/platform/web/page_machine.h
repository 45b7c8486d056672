// The machine in a web page: every service is one of the page's imports. The page keeps the
// keys, the clock and the outputs; the machine tells it which rows changed.
#pragma once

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
  bool KeystrokeWaiting() override;
  void DiscardKeystrokes() override;
  void Wait(uint16_t milliseconds) override;
  void Bell() override;
  bool TakeBreak() override;

  uint8_t PrinterStatus() override;
  bool PrinterOpen() override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  bool PrinterClose() override;

  // A download never meets a file of the reader's: the browser names it apart.
  bool FileExists(std::string_view) override { return false; }
  bool FileOpen(std::string_view path) override;
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override;
  bool FileClose(bool complete) override;

  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override {
    cleanup_ = cleanup;
    cleanupContext_ = context;
  }
  [[noreturn]] void Exit(int code, bool afterBreak) override;

 private:
  VideoFrame shown_;
  bool presented_ = false;
  void (*cleanup_)(void*) = nullptr;
  void* cleanupContext_ = nullptr;
};

}  // namespace textshow::web
