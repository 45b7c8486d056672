// The scripted machine: keys from a script, the frames shown at key reads and waits, a printer
// that records its bytes and can fail, and outputs waited for while the script goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "document/block.h"
#include "machine/machine.h"
#include "support/test_machine.h"

namespace textshow {
struct Program;
}

namespace textshow::test {

class ScriptedMachine : public KeyScriptMachine<ScriptedMachine> {
 public:
  // Settings.
  size_t printerFailAfter = SIZE_MAX;  // writes beyond this many bytes fail

  // Observations.
  std::vector<VideoFrame> atKeyReads;    // the frame presented at each key read
  std::function<void(const VideoFrame&)> onKeyRead;
  std::vector<uint16_t> waits;
  std::vector<VideoFrame> atWaits;  // the frame shown when each wait began
  std::string echoed;  // console output written before any frame was shown
  std::vector<uint8_t> printed;
  int roomWaits = 0;  // WaitForRoom calls
  std::function<void(int wait)> onRoomWait;  // called at each, with its number

  // Machine.
  void ConsoleEcho(std::string_view bytes) override;
  void Wait(uint16_t milliseconds) override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  // Waits a little for the descriptor; Esc or Ctrl-Break next in the script gives it up, and so
  // does an ending.
  bool WaitForRoom(int fd) override;

 protected:
  void OnKeyRead() override;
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
