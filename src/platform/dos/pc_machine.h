// The PC machine under DOS: the video memory and the video BIOS, the keyboard BIOS and
// the break interrupt, the timer, the speaker, the printer BIOS and "LPT1", DOS files, and the
// end of the process through DOS.
#pragma once

#include "machine/ending_cleanup.h"
#include "machine/machine.h"
#include "platform/dos/files.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/screen.h"

namespace textshow::dos {

class PcMachine final : public Machine {
 public:
  // Takes the vectors, asks the BIOS about the adapter and the keyboard, resets the mouse driver.
  void Start();

  uint8_t StartVideoMode() override { return screen_.startMode(); }
  bool AnswersEgaVgaQueries() override { return screen_.egaVga(); }
  uint8_t StartAttribute() override { return screen_.startAttribute(); }
  void Present(const VideoFrame& frame) override { screen_.Present(frame); }
  // The frames carry the console output: the screen is the PC's own from the start.
  void ConsoleEcho(std::string_view) override {}

  Keystroke ReadKeystroke() override { return keyboard_.Read(); }
  bool KeystrokeWaiting() override { return keyboard_.Waiting(); }
  void DiscardKeystrokes() override { keyboard_.Discard(); }
  void Wait(uint16_t milliseconds) override;
  void Bell() override;
  bool TakeBreak() override { return dos::TakeBreak(); }

  uint8_t PrinterStatus() override { return dos::PrinterStatus(); }
  bool PrinterOpen() override { return printer_.OpenPrinter(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override {
    size_t written = 0;
    return printer_.Write(bytes, count, written);
  }
  bool PrinterClose() override { return printer_.Close(true); }

  bool FileExists(std::string_view path) override { return dos::FileExists(path); }
  bool FileOpen(std::string_view path) override { return file_.Open(path); }
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.Write(bytes, count, written);
  }
  bool FileClose(bool complete) override;
  void FileAbandon() override { file_.Abandon(); }

  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override { cleanup_.Set(cleanup, context); }
  [[noreturn]] void Exit(int code, bool afterBreak) override;

 private:
  PcScreen screen_;
  PcKeyboard keyboard_;
  DosFile file_;
  DosFile printer_;
  EndingCleanup cleanup_;
};

// Every end of the process passes here: the vectors given back, then DOS ends it.
[[noreturn]] void EndProcess(uint8_t code);
// What the run time's failures end in (exit code 3, as DOS's own abort).
[[noreturn]] void AbortProgram();

}  // namespace textshow::dos
