// The whole viewer on a scripted machine that also records row 25 at every wait (the messages)
// and can hand its printer to a real PrinterDevice, a run that keeps its Program for
// inspection, a temporary working directory, and the expected layout of printed pages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/printer.h"
#include "support/files.h"
#include "support/scripted_machine.h"
#include "viewer/program.h"

namespace textshow::test {

class OutputMachine : public ScriptedMachine {
 public:
  std::vector<std::string> messages;  // row 25 as shown at each wait
  std::vector<std::string> atPolls;   // row 25 at each KeystrokeWaiting, when recordPolls is set
  bool recordPolls = false;
  std::function<void(int poll)> onPoll;  // called at each KeystrokeWaiting, with its number
  PrinterDevice* device = nullptr;    // when set, the printer calls go to this real device

  void Wait(uint16_t milliseconds) override {
    messages.push_back(RowText(shown, 25));
    ScriptedMachine::Wait(milliseconds);
  }
  uint8_t PrinterStatus() override { return device ? device->Status() : ScriptedMachine::PrinterStatus(); }
  bool PrinterOpen() override { return device ? device->Open() : ScriptedMachine::PrinterOpen(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override {
    return device ? device->Write(bytes, count) : ScriptedMachine::PrinterWrite(bytes, count);
  }
  bool PrinterClose() override { return device ? device->Close() : ScriptedMachine::PrinterClose(); }
  OutputText PrinterText() override { return device ? device->Text() : ScriptedMachine::PrinterText(); }
  const char* PrinterFailure() override {
    return device ? device->Failure() : ScriptedMachine::PrinterFailure();
  }

  // Row 25 at each key read, cut of trailing blanks.
  std::vector<std::string> PromptsAtKeyReads() const;

 protected:
  void OnPoll() override {
    if (recordPolls) atPolls.push_back(RowText(shown, 25));
    if (onPoll) onPoll(polls);
  }
};

// The whole viewer on the scripted machine, with the Program kept for inspection.
struct ViewerRun {
  explicit ViewerRun(std::string_view text) : document(text) {}

  // Runs until the program ends or the script has no key left; the exit code, or -1.
  int Run();

  OutputMachine machine;
  TestDocument document;
  Console console{machine};
  Program program{console, document};
};

// A fresh directory that is the current directory for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Whether some message shown with ShowError was exactly `message` (ShowError adds one blank).
bool ShowedMessage(const OutputMachine& machine, std::string_view message);

// The bytes the scripted printer took.
std::string Printed(const ViewerRun& run);

// Expected printer bytes: the page header of a page, and `count` line ends.
std::string Header(int page);
std::string LineEnds(int count);
// "Line 1" CR ... "Line n" CR: document lines, and the same lines with CR LF as written out.
std::string NumberedLines(int first, int last, std::string_view end = "\r");

}  // namespace textshow::test
