/*
 * Plays a scripted user at the viewer and records what the viewer does. The key-read and wait
 * hooks copy the shown frame before anything else happens, and the printer and echo hooks gather
 * bytes for a test to compare. RunProgram builds a Console and a Program on the machine and passes
 * them to RunScripted, which runs the viewer until an exception ends it: MachineExit for a real
 * exit, KeysExhausted when the script runs dry. The frame helpers turn the recorded cells into
 * text.
 */
#include "support/scripted_machine.h"

#include <poll.h>

#include <algorithm>

#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace textshow::test {

void ScriptedMachine::ConsoleEcho(std::string_view bytes) {
  if (!presented) echoed.append(bytes);
}

void ScriptedMachine::OnKeyRead() {
  atKeyReads.push_back(shown);
  if (onKeyRead) onKeyRead(shown);
}

void ScriptedMachine::Wait(uint16_t milliseconds) {
  // Copied before the base class handles the wait, so the frame is the one on screen as the wait
  // began.
  atWaits.push_back(shown);
  waits.push_back(milliseconds);
  TestMachine::Wait(milliseconds);
}

bool ScriptedMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The limit counts bytes over the whole run, not per call. With a limit of 3, a write of 5
    // bytes records 3 and then fails.
    if (printed.size() >= printerFailAfter) {
      printerFailed = true;
      return false;
    }
    printed.push_back(bytes[i]);
  }
  return true;
}

bool ScriptedMachine::WaitForRoom(int fd) {
  ++roomWaits;
  if (onRoomWait) onRoomWait(roomWaits);
  if (Ending()) return false;
  SkipPauses();
  EndIfSignalled();
  // A reader that never reads waits for a key the script does not have.
  const Step* front = Front();
  if (front == nullptr) throw KeysExhausted{};
  // Esc or Ctrl-Break is used up here and abandons the output; another key stays in the script for
  // a later read.
  if (front->key.character == 27 || front->isBreak) {
    PressBreak(front->isBreak);
    Pop();
    return false;
  }
  // With a negative descriptor the count is 0, so poll just sleeps 10 ms. Its result is not looked
  // at: true means "try again", not "there is room".
  pollfd p{fd, POLLOUT, 0};
  poll(&p, fd >= 0 ? 1 : 0, 10);
  return true;
}

TestDocument::TestDocument(std::string_view text, uint16_t capacity) : bytes_(capacity, 0x20) {
  std::copy_n(text.begin(), std::min<size_t>(text.size(), capacity), bytes_.begin());
  doc_.text = bytes_.data();
  doc_.capacity = capacity;
  // The stored length is one more than the text's: 5 characters store 6.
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
  // For a blank string the search gives npos, and npos + 1 wraps to 0, so the whole string goes.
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
  } catch (const MachineExit& end) {
    result.code = end.code;
    result.afterBreak = end.afterBreak;
  } catch (const KeysExhausted&) {
  }
  // Taken after either ending; when the keys ran out, the code stays at -1.
  result.screen = machine.shown;
  return result;
}

RunResult RunProgram(ScriptedMachine& machine, const Document& doc, std::string_view commandLine) {
  Console console(machine);
  Program program(console, doc);
  return RunScripted(machine, program, commandLine);
}

}  // namespace textshow::test
