// The scripted machine: keys from a list, a clock that jumps on waits, a bell counter, a
// printer that records its bytes, outputs waited for while the script goes on, and a process end
// (Exit, or an ending signal in the script) that runs the ending cleanup and unwinds back to the
// test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "document/block.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "support/test_machine.h"

namespace textshow {
struct Program;
}

namespace textshow::test {

// Thrown by Exit: the test catches the end of the process with its exit code.
struct ScriptedExit {
  int code;
  bool afterBreak;
};
// Thrown when the program waits for a key that the script does not have.
struct ScriptExhausted {};

namespace scan = textshow::scan;

class ScriptedMachine : public TestMachine {
 public:
  // Script.
  ScriptedMachine& Type(std::string_view text);  // plain keys, one per byte
  ScriptedMachine& Key(uint8_t character, uint8_t scanCode = 0);
  ScriptedMachine& Ext(uint8_t scanCode);  // an extended key: character 0
  ScriptedMachine& Esc() { return Key(27, 1); }
  ScriptedMachine& Enter() { return Key(13, 28); }
  ScriptedMachine& Break();  // Ctrl-Break
  // An ending signal (SIGTERM, ...) reaches the program here: it ends with 128 + signal.
  ScriptedMachine& EndingSignal(int signal);
  // The next `polls` calls of KeystrokeWaiting answer false even though keys are queued: the
  // keys after this point are typed while the program is busy.
  ScriptedMachine& Pause(int polls);
  size_t KeysLeft() const;

  // Settings.
  uint8_t videoMode = 3;
  bool egaVga = true;
  uint8_t startAttr = 0x07;
  uint8_t printerStatus = 0x90;  // ready
  bool printerOpens = true;
  size_t printerFailAfter = SIZE_MAX;  // writes beyond this many bytes fail
  bool printerCloseFails = false;

  // Observations.
  VideoFrame shown;                      // the frame presented last
  std::vector<VideoFrame> atKeyReads;    // the frame presented at each key read
  std::function<void(const VideoFrame&)> onKeyRead;
  uint64_t clockMs = 0;
  std::vector<uint16_t> waits;
  std::vector<VideoFrame> atWaits;  // the frame shown when each wait began
  int bells = 0;
  std::string echoed;  // console output written before any frame was shown
  std::vector<uint8_t> printed;
  int printerOpenCount = 0;
  bool printerIsOpen = false;
  bool printerFailed = false;
  int roomWaits = 0;  // WaitForRoom calls
  std::function<void(int wait)> onRoomWait;  // called at each, with its number

  // Machine.
  uint8_t StartVideoMode() override { return videoMode; }
  bool AnswersEgaVgaQueries() override { return egaVga; }
  uint8_t StartAttribute() override { return startAttr; }
  void Present(const VideoFrame& frame) override;
  void ConsoleEcho(std::string_view bytes) override;
  Keystroke ReadKeystroke() override;
  bool KeystrokeWaiting() override;
  void DiscardKeystrokes() override;
  void Wait(uint16_t milliseconds) override;
  void Bell() override { ++bells; }
  bool TakeBreak() override;
  uint8_t PrinterStatus() override { return printerStatus; }
  bool PrinterOpen() override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  bool PrinterClose() override;
  // Waits a little for the descriptor; Esc or Ctrl-Break next in the script gives it up, and so
  // does an ending.
  bool WaitForRoom(int fd) override;
  [[noreturn]] void Exit(int code, bool afterBreak) override;
  // An ending signal now, as the terminal machine ends by one: the cleanup, then 128 + signal.
  [[noreturn]] void EndBySignal(int signal) { End(128 + signal, false); }

 private:
  struct Step {
    Keystroke key;
    bool isBreak = false;
    int pausePolls = 0;  // a pause, not a key
    int endingSignal = 0;  // a signal, not a key
  };
  // An ending signal next in the script ends the process now.
  void EndIfSignalled();
  [[noreturn]] void End(int code, bool afterBreak);
  std::deque<Step> script_;
  bool breakPending_ = false;
  bool presented_ = false;
  bool ending_ = false;  // the clock has jumped past every output's last chance
};

// A document block for tests: the text padded with blanks to the capacity.
class TestDocument {
 public:
  explicit TestDocument(std::string_view text, uint16_t capacity = 20000);
  TestDocument& Colours(uint8_t status, uint8_t normal, uint8_t highlight);
  TestDocument& StoredLength(uint16_t length);
  const Document& doc() const { return doc_; }
  operator const Document&() const { return doc_; }  // NOLINT

 private:
  std::vector<uint8_t> bytes_;
  Document doc_;
};

// Row `row` of the frame as 80 characters (the raw bytes).
std::string RowText(const VideoFrame& frame, int row);
// `count` characters from (column, row).
std::string Cells(const VideoFrame& frame, int column, int row, int count);
// The number ShowPosition writes in columns 76 to 79 of row 25.
int ShownBottomLine(const VideoFrame& frame);
std::string Trimmed(std::string text);
// A header line, then lines "Line n", except where `special` gives a line of its own.
std::string NumberedLines(std::string_view header, int count, const std::map<int, std::string>& special = {});
// The 25 rows, each cut of its trailing blanks, joined by "\n".
std::string ScreenText(const VideoFrame& frame);

struct RunResult {
  int code = -1;       // the exit code; -1 when the script ran out first
  bool afterBreak = false;
  VideoFrame screen;   // the frame presented last
};

// Runs the whole viewer on the scripted machine until it ends or waits for a key the script
// does not have.
RunResult RunProgram(ScriptedMachine& machine, const Document& doc, std::string_view commandLine = "");
// The same with the caller's Program, kept for inspection.
RunResult RunScripted(ScriptedMachine& machine, Program& program, std::string_view commandLine);

}  // namespace textshow::test
