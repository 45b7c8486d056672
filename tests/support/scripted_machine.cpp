#include "support/scripted_machine.h"

#include <poll.h>

#include <algorithm>

#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace textshow::test {

ScriptedMachine& ScriptedMachine::Type(std::string_view text) {
  for (char ch : text) Key(static_cast<uint8_t>(ch));
  return *this;
}

ScriptedMachine& ScriptedMachine::Key(uint8_t character, uint8_t scanCode) {
  script_.push_back(Step{Keystroke{character, scanCode}});
  return *this;
}

ScriptedMachine& ScriptedMachine::Ext(uint8_t scanCode) { return Key(0, scanCode); }

ScriptedMachine& ScriptedMachine::Break() {
  Step step{Keystroke{0, 0}};
  step.isBreak = true;
  script_.push_back(step);
  return *this;
}

ScriptedMachine& ScriptedMachine::EndingSignal(int signal) {
  Step step;
  step.endingSignal = signal;
  script_.push_back(step);
  return *this;
}

ScriptedMachine& ScriptedMachine::Pause(int polls) {
  Step step;
  step.pausePolls = polls;
  script_.push_back(step);
  return *this;
}

size_t ScriptedMachine::KeysLeft() const {
  return static_cast<size_t>(
      std::count_if(script_.begin(), script_.end(), [](const Step& s) { return s.pausePolls == 0 && s.endingSignal == 0; }));
}

void ScriptedMachine::Present(const VideoFrame& frame) {
  shown = frame;
  presented_ = true;
}

void ScriptedMachine::ConsoleEcho(std::string_view bytes) {
  if (!presented_) echoed.append(bytes);
}

void ScriptedMachine::EndIfSignalled() {
  if (script_.empty() || script_.front().endingSignal == 0) return;
  const int signal = script_.front().endingSignal;
  script_.pop_front();
  EndBySignal(signal);
}

Keystroke ScriptedMachine::ReadKeystroke() {
  while (!script_.empty() && script_.front().pausePolls != 0) script_.pop_front();
  EndIfSignalled();
  atKeyReads.push_back(shown);
  if (onKeyRead) onKeyRead(shown);
  if (script_.empty()) throw ScriptExhausted{};
  const Step step = script_.front();
  script_.pop_front();
  if (step.isBreak) breakPending_ = true;
  return step.key;
}

bool ScriptedMachine::KeystrokeWaiting() {
  EndIfSignalled();
  if (script_.empty()) return false;
  Step& front = script_.front();
  if (front.pausePolls > 0) {
    if (--front.pausePolls == 0) script_.pop_front();
    return false;
  }
  return true;
}

void ScriptedMachine::DiscardKeystrokes() { script_.clear(); }

void ScriptedMachine::Wait(uint16_t milliseconds) {
  atWaits.push_back(shown);
  waits.push_back(milliseconds);
  clockMs += milliseconds;
}

bool ScriptedMachine::TakeBreak() {
  const bool pending = breakPending_;
  breakPending_ = false;
  return pending;
}

bool ScriptedMachine::PrinterOpen() {
  ++printerOpenCount;
  printerIsOpen = printerOpens;
  return printerOpens;
}

bool ScriptedMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (printed.size() >= printerFailAfter) {
      printerFailed = true;
      return false;
    }
    printed.push_back(bytes[i]);
  }
  return true;
}

bool ScriptedMachine::PrinterClose() {
  printerIsOpen = false;
  return !printerCloseFails && !printerFailed;
}

bool ScriptedMachine::WaitForRoom(int fd) {
  ++roomWaits;
  if (onRoomWait) onRoomWait(roomWaits);
  if (ending_) return false;
  // The program is idle here: the keys typed while it was busy come now.
  while (!script_.empty() && script_.front().pausePolls != 0) script_.pop_front();
  EndIfSignalled();
  // A reader that never reads waits for a key the script does not have.
  if (script_.empty()) throw ScriptExhausted{};
  const Step& front = script_.front();
  if (front.key.character == 27 || front.isBreak) {
    breakPending_ = front.isBreak;
    script_.pop_front();
    return false;
  }
  pollfd p{fd, POLLOUT, 0};
  poll(&p, fd >= 0 ? 1 : 0, 10);
  return true;
}

void ScriptedMachine::Exit(int code, bool afterBreak) { End(code, afterBreak); }

void ScriptedMachine::End(int code, bool afterBreak) {
  ending_ = true;
  endingCleanup.Run();
  throw ScriptedExit{code, afterBreak};
}

TestDocument::TestDocument(std::string_view text, uint16_t capacity) : bytes_(capacity, 0x20) {
  std::copy_n(text.begin(), std::min<size_t>(text.size(), capacity), bytes_.begin());
  doc_.text = bytes_.data();
  doc_.capacity = capacity;
  doc_.storedLength = static_cast<uint16_t>(std::min<size_t>(text.size(), capacity) + 1);
}

TestDocument& TestDocument::Colours(uint8_t status, uint8_t normal, uint8_t highlight) {
  doc_.colours = ColourSet{normal, highlight, status};
  return *this;
}

TestDocument& TestDocument::StoredLength(uint16_t length) {
  doc_.storedLength = length;
  return *this;
}

std::string RowText(const VideoFrame& frame, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text.push_back(static_cast<char>(frame.Char(column, row)));
  return text;
}

std::string Cells(const VideoFrame& frame, int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(frame.Char(column + i, row)));
  return s;
}

int ShownBottomLine(const VideoFrame& frame) { return std::stoi(Cells(frame, 76, 25, 4)); }

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string NumberedLines(std::string_view header, int count, const std::map<int, std::string>& special) {
  std::string text(header);
  for (int n = 1; n <= count; ++n) {
    const auto it = special.find(n);
    text += (it != special.end() ? it->second : "Line " + std::to_string(n)) + "\r";
  }
  return text;
}

std::string ScreenText(const VideoFrame& frame) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line = RowText(frame, row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) text.push_back('\n');
    text += line;
  }
  return text;
}

RunResult RunScripted(ScriptedMachine& machine, Program& program, std::string_view commandLine) {
  RunResult result;
  try {
    RunViewer(program, commandLine);
  } catch (const ScriptedExit& end) {
    result.code = end.code;
    result.afterBreak = end.afterBreak;
  } catch (const ScriptExhausted&) {
  }
  result.screen = machine.shown;
  return result;
}

RunResult RunProgram(ScriptedMachine& machine, const Document& doc, std::string_view commandLine) {
  Console console(machine);
  Program program(console, doc);
  return RunScripted(machine, program, commandLine);
}

}  // namespace textshow::test
