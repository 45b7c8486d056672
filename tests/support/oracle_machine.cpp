/*
 * Runs the program against a model of the session and stops at the first difference. Key reads,
 * polls, waits, printer calls and the exit arrive here as machine calls and are compared with what
 * the model expects at that point. The driver then picks the key or the poll's answer, which goes
 * to the model and to the program alike, so that both stay in step. A read, a poll or a wait needs
 * a newly presented frame, which TakeFrame uses up. Fail ends the run by throwing, so code after a
 * check can rely on it.
 */
#include "support/oracle_machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace textshow::test {
namespace {

using Context = SessionModel::Context;
using Next = SessionModel::Next;

const char* NextName(Next n) {
  switch (n) {
    case Next::KeyRead: return "a key read";
    case Next::Poll: return "a poll for a waiting key";
    case Next::Exit: return "the end of the program";
  }
  return "?";
}

// A row's characters for a message: control bytes and bytes above 126 as dots.
void RowChars(const uint8_t* cells, char* out) {
  // A cell is a character byte followed by its attribute, hence the step of two. The caller's
  // buffer needs 81 bytes, 80 columns and the closing zero.
  for (int c = 0; c < 80; ++c) {
    const uint8_t ch = cells[2 * c];
    out[c] = ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.';
  }
  out[80] = '\0';
}

}  // namespace

const char* ContextName(Context c) {
  switch (c) {
    case Context::Loop: return "key loop";
    case Context::FindField: return "Find field";
    case Context::PageLengthField: return "page-length field";
    case Context::FileNameField: return "file-name field";
    case Context::DestinationQuestion: return "printer-or-file question";
    case Context::PauseQuestion: return "pause question";
    case Context::OverwriteQuestion: return "overwrite question";
    case Context::ContinueQuestion: return "next-page question";
    case Context::JobPoll: return "job poll";
    case Context::JobKeyRead: return "job key read";
    case Context::JobRunning: return "job";
    case Context::Ended: return "ended";
  }
  return "?";
}

OracleMachine::OracleMachine(const Document& doc, bool mono, uint8_t startAttr, KeyDriver& driver)
    : model(doc, mono, startAttr, env), driver_(driver) {
  // The machine has to report the same adapter and start attribute that the model was given, or
  // the two would expect different colours. The parameter startAttr hides the member, so the
  // member needs this->.
  videoMode = mono ? 7 : 3;
  this->startAttr = startAttr;
  model.Start();
}

// Builds the report in failure_ from the model's state, the caller's text and the latest keys,
// passes it to onFailure if one is set, and throws OracleFailure. Callers count on it not
// returning.
void OracleMachine::Fail(const char* format, ...) {
  int at = std::snprintf(failure_, sizeof failure_, "after %llu keys, in the model's %s: ",
                         static_cast<unsigned long long>(keys), ContextName(model.context()));
  va_list args;
  va_start(args, format);
  at += std::vsnprintf(failure_ + at, sizeof failure_ - at, format, args);
  va_end(args);
  // The last keys, oldest first, as character/scan pairs.
  at += std::snprintf(failure_ + at, sizeof failure_ - at, "\nlast keys:");
  // history_ is a ring indexed by the key's number modulo kHistory. Starting at keys - count gives
  // the oldest key still held, or key 0 while the ring is not yet full.
  const uint64_t count = keys < kHistory ? keys : kHistory;
  for (uint64_t i = keys - count; i < keys && at < static_cast<int>(sizeof failure_) - 16; ++i) {
    const Keystroke k = history_[i % kHistory];
    // The " Break" format uses neither number; printf ignores surplus arguments.
    at += std::snprintf(failure_ + at, sizeof failure_ - at, historyBreak_[i % kHistory] ? " Break" : " %u/%u",
                        k.character, k.scan);
  }
  if (onFailure != nullptr) onFailure(failure_);
  throw OracleFailure{};
}

// Clearing presented_ makes one frame serve one call: the program must present again before its
// next read, poll or wait, even if the screen is unchanged.
void OracleMachine::TakeFrame(const char* call) {
  if (!presented_ || shown_ == nullptr) Fail("%s without the frame shown first", call);
  presented_ = false;
}

// Runs when the program reaches a key read, a poll or a normal end. Wait takes the expected
// message when it is shown, so one still expected here was skipped. The bells are compared as
// running totals.
void OracleMachine::CheckEvents() {
  std::string_view message;
  if (model.TakeExpectedWait(message)) {
    Fail("the message \"%.*s\" was never shown", static_cast<int>(message.size()), message.data());
  }
  if (bells != model.expectedBells()) Fail("%d bells, the model expects %d", bells, model.expectedBells());
  StreamHash content;
  if (model.TakeFileCheck(message, content)) CheckFile(message, content);
}

void OracleMachine::CheckFile(std::string_view name, const StreamHash& expected) {
  char path[64];
  // A string_view need not end in a zero byte, which open requires, so the name is copied first.
  std::snprintf(path, sizeof path, "%.*s", static_cast<int>(name.size()), name.data());
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("the file \"%s\" was not written", path);
  StreamHash got;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.Add(buffer, static_cast<size_t>(n));
  }
  close(fd);
  ++filesChecked;
  if (!(got == expected)) {
    Fail("the file \"%s\" holds %llu bytes (hash %016llx), the model expects %llu (hash %016llx)", path,
         static_cast<unsigned long long>(got.count), static_cast<unsigned long long>(got.hash),
         static_cast<unsigned long long>(expected.count), static_cast<unsigned long long>(expected.hash));
  }
}

void OracleMachine::CheckFrame(const VideoFrame& frame) {
  model.ExpectedFrame(expected_);
  // Characters and attributes are compared as one block. The search below runs only after a
  // mismatch, to name the first cell that differs.
  if (std::memcmp(frame.cells.data(), expected_.cells.data(), kVideoBytes) != 0) {
    int row = 1, column = 1;
    for (int i = 0; i < kVideoBytes; ++i) {
      if (frame.cells[i] != expected_.cells[i]) {
        // A row takes 160 bytes. Byte 325, for example, is in row 325 / 160 + 1 = 3, and its
        // remainder of 5 gives column 5 / 2 + 1 = 3.
        row = i / 160 + 1;
        column = i % 160 / 2 + 1;
        break;
      }
    }
    char want[81], got[81];
    RowChars(&expected_.cells[(row - 1) * 160], want);
    RowChars(&frame.cells[(row - 1) * 160], got);
    Fail("row %d differs from column %d on: expected %02X/%02X, shown %02X/%02X (character/attribute)\n"
         "expected |%s|\nshown    |%s|",
         row, column, expected_.Char(column, row), expected_.Attr(column, row), frame.Char(column, row),
         frame.Attr(column, row), want, got);
  }
  const bool cursor = model.CursorShown();
  if (frame.CursorVisible() != cursor) Fail("the cursor is %s", frame.CursorVisible() ? "shown" : "hidden");
  // A hidden cursor may stand anywhere, so its position is compared only while it is visible.
  if (cursor && (frame.cursorColumn != expected_.cursorColumn || frame.cursorRow != expected_.cursorRow)) {
    Fail("the cursor stands at column %d row %d, the model's at column %d row %d", frame.cursorColumn,
         frame.cursorRow, expected_.cursorColumn, expected_.cursorRow);
  }
  if (frame.blinkEnabled != expected_.blinkEnabled) Fail("blinking is %s", frame.blinkEnabled ? "on" : "off");
  if (viewerBottomLine != nullptr && model.context() != Context::Ended) {
    const uint16_t b = *viewerBottomLine;
    if (b != model.BottomLine()) Fail("BottomLine is %u, the model's %u", b, model.BottomLine());
    // Row 2 shows line BottomLine - 22, which is at most the last line; a page is never above line 1.
    const int highest = model.LineCount() > 0 ? model.LineCount() + 22 : 23;
    // A document of 100 lines allows 23 to 122, and an empty one only 23.
    if (b < 23 || b > highest) Fail("BottomLine %u lies outside 23..%d", b, highest);
  }
}

// The checks come before the driver is asked, so a failure is reported against the state left by
// the keys already given. The new key goes into the history and the model before the program gets
// it, so the model is ready for the program's next call.
Keystroke OracleMachine::ReadKeystroke() {
  TakeFrame("a key read");
  if (model.next() != Next::KeyRead) Fail("a key read where the model expects %s", NextName(model.next()));
  CheckEvents();
  if (model.TakeJobStarted()) ++jobs;  // a job with nothing to print polls never
  CheckFrame(*shown_);
  bool isBreak = false;
  const Keystroke key = driver_.NextKey(*this, isBreak);
  history_[keys % kHistory] = key;
  historyBreak_[keys % kHistory] = isBreak;
  ++keys;
  model.Key(isBreak ? Keystroke{0, 0} : key, isBreak);
  if (isBreak) {
    // The pair 0/0 alone is only the Ctrl-Break keystroke; PressBreak has to come with it for the
    // program to end.
    PressBreak();
    return Keystroke{0, 0};
  }
  return key;
}

bool OracleMachine::KeystrokeWaiting() {
  TakeFrame("a poll");
  if (model.next() != Next::Poll) Fail("a poll where the model expects %s", NextName(model.next()));
  CheckEvents();
  // The whole frame once per job, at its first poll: the banner, the page, the hidden cursor.
  if (model.TakeJobStarted()) {
    ++jobs;
    CheckFrame(*shown_);
  }
  // The model gets the same answer as the program, so both carry on with the job or turn to the
  // key together.
  const bool waiting = driver_.KeyWaiting(*this);
  ++polls;
  model.Poll(waiting);
  return waiting;
}

void OracleMachine::Wait(uint16_t milliseconds) {
  TakeFrame("a wait");
  ++waits;
  std::string_view message;
  if (!model.TakeExpectedWait(message)) Fail("a wait of %u ms the model does not expect", milliseconds);
  if (milliseconds != 2000) Fail("a wait of %u ms for \"%.*s\"", milliseconds, static_cast<int>(message.size()), message.data());
  // The loop goes one past the text to include the blank after it: "File not found" has 14
  // characters, so columns 1 to 15 are checked.
  for (size_t i = 0; i <= message.size(); ++i) {
    const uint8_t want = i < message.size() ? static_cast<uint8_t>(message[i]) : ' ';
    const int column = static_cast<int>(i) + 1;
    if (shown_->Char(column, 25) != want || shown_->Attr(column, 25) != 0xF0) {
      char got[81];
      RowChars(&shown_->cells[24 * 160], got);
      Fail("the wait shows |%s| instead of \"%.*s\"", got, static_cast<int>(message.size()), message.data());
    }
  }
}

bool OracleMachine::PrinterOpen() {
  if (printerIsOpen) Fail("the printer opened twice");
  // The model was built on the same env, so both sides see the same outcome of opening. The hash
  // starts again with each open, so that PrinterClose compares one job's output.
  printerOpens = env.printerOpens;
  printed_ = StreamHash{};
  return TestMachine::PrinterOpen();
}

bool OracleMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  if (!printerIsOpen) Fail("a write to the closed printer");
  printed_.Add(bytes, count);
  return true;
}

bool OracleMachine::PrinterClose() {
  if (!printerIsOpen) Fail("the closed printer closed");
  printerIsOpen = false;
  // Ctrl-Break closes the job wherever it stands; only a job that ended by itself is compared.
  if (model.context() != Context::Ended && !(printed_ == model.printerStream())) {
    Fail("the printer took %llu bytes (hash %016llx), the model expects %llu (hash %016llx)",
         static_cast<unsigned long long>(printed_.count), static_cast<unsigned long long>(printed_.hash),
         static_cast<unsigned long long>(model.printerStream().count),
         static_cast<unsigned long long>(model.printerStream().hash));
  }
  return true;
}

void OracleMachine::OnExit(int code, bool afterBreak) {
  if (model.next() != Next::Exit) Fail("the program ended with %d where the model expects %s", code, NextName(model.next()));
  if (code != model.exitCode() || afterBreak != (code == 255)) {
    Fail("the program ended with %d%s, the model expects %d", code, afterBreak ? " after a break" : "", model.exitCode());
  }
  // Only an end with code 0 must leave a finished screen, so other codes skip the frame and event
  // checks.
  if (code == 0) {
    TakeFrame("the end");
    CheckEvents();
    CheckFrame(*shown_);
  }
  if (onExit != nullptr) onExit();
}

}  // namespace textshow::test
