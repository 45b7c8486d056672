// What the test machines share. TestMachine: the settings the video BIOS and the printer
// answer with, the bell counter, Ctrl-Break, a clock that jumps over each wait, the job's file as
// real files in the test's folder (through the POSIX file service, so that a test reads back the
// bytes a job wrote), the ending cleanup that an open output registers, and a process end that
// runs it and unwinds back to the test. KeyScriptMachine adds keys from a script: plain and
// extended keys, Ctrl-Break, pauses while the program is busy, and ending signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "platform/posix/files.h"
#include "machine/ending_cleanup.h"

namespace textshow::test {

namespace scan = textshow::scan;

// Thrown by Exit: the test catches the end of the process with its exit code.
struct MachineExit {
  int code;
  bool afterBreak;
};
// Thrown when the program waits for a key that the script does not have.
struct KeysExhausted {};

class TestMachine : public Machine {
 public:
  TestMachine() { file_.SetWaiter(&RoomWaiter, this); }

  // Settings.
  uint8_t videoMode = 3;
  bool egaVga = true;
  uint8_t startAttr = 0x07;
  uint8_t printerStatus = 0x90;  // ready
  bool printerOpens = true;
  bool printerCloseFails = false;
  OutputText printerText = OutputText::Pc;  // what the opened printer takes
  const char* printerFailure = nullptr;     // what a failed printer says of itself
  OutputSettings output;                    // the PC's, unless a test sets another platform's

  // Observations.
  int bells = 0;
  uint64_t clockMs = 0;
  int printerOpenCount = 0;
  bool printerIsOpen = false;
  bool printerFailed = false;  // a write failed: the close fails too

  uint8_t StartVideoMode() override { return videoMode; }
  bool AnswersEgaVgaQueries() override { return egaVga; }
  uint8_t StartAttribute() override { return startAttr; }
  void ConsoleEcho(std::string_view) override {}
  void Wait(uint16_t milliseconds) override { clockMs += milliseconds; }
  void Bell() override { ++bells; }
  bool TakeBreak() override {
    const bool pending = breakPending_;
    breakPending_ = false;
    return pending;
  }
  uint8_t PrinterStatus() override { return printerStatus; }
  bool PrinterOpen() override {
    ++printerOpenCount;
    printerIsOpen = printerOpens;
    return printerOpens;
  }
  bool PrinterClose() override {
    printerIsOpen = false;
    return !printerCloseFails && !printerFailed;
  }
  OutputText PrinterText() override { return printerText; }
  const char* PrinterFailure() override { return printerFailure; }
  const OutputSettings& Output() override { return output; }
  bool FileExists(std::string_view path) override { return textshow::FileExists(path); }
  bool FileOpen(std::string_view path) override { return file_.Open(path); }
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.Write(bytes, count, written);
  }
  bool FileClose(bool complete) override { return file_.Close(complete); }
  void FileAbandon() override { file_.Abandon(); }
  bool FileNotPlaced() override { return file_.Failure() == FileFailure::NotPlaced; }
  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override { endingCleanup.Set(cleanup, context); }
  [[noreturn]] void Exit(int code, bool afterBreak) override { End(code, afterBreak); }

  // An ending signal now, as the terminal machine ends by one: the cleanup, then 128 + signal.
  [[noreturn]] void EndBySignal(int signal) { End(128 + signal, false); }

  // A file that takes no bytes (a FIFO, a device) is waited for here: true to try again, false
  // to give the output up. Nothing waits by default.
  virtual bool WaitForRoom(int /*fd*/) { return false; }

  EndingCleanup endingCleanup;  // run first by every end of the process

 protected:
  // Ctrl-Break was pressed: TakeBreak answers true once.
  void PressBreak(bool pressed = true) { breakPending_ = pressed; }
  // The process is ending: every output's last chance has passed.
  bool Ending() const { return ending_; }
  // Called at the end of the process, after the ending cleanup and before the unwinding.
  virtual void OnExit(int /*code*/, bool /*afterBreak*/) {}

 private:
  [[noreturn]] void End(int code, bool afterBreak) {
    ending_ = true;
    endingCleanup.Run();
    OnExit(code, afterBreak);
    throw MachineExit{code, afterBreak};
  }
  static bool RoomWaiter(int fd, void* self) { return static_cast<TestMachine*>(self)->WaitForRoom(fd); }

  OutputFile file_;
  bool breakPending_ = false;
  bool ending_ = false;
};

// The keys from a script, in order. A bounded script (LimitSteps) allocates nothing once its
// room is taken; a step beyond that room is the test's own fault and stops it. Self is the
// machine itself, so that a script reads as one chain of calls on it.
template <typename Self>
class KeyScriptMachine : public TestMachine {
 public:
  // Script.
  Self& Type(std::string_view text) {
    for (char ch : text) Key(static_cast<uint8_t>(ch));
    return self();
  }
  Self& Key(uint8_t character, uint8_t scanCode = 0) { return Add(Step{Keystroke{character, scanCode}}); }
  Self& Ext(uint8_t scanCode) { return Key(0, scanCode); }  // an extended key: character 0
  Self& Esc() { return Key(27, scan::Esc); }
  Self& Enter() { return Key(13, scan::Enter); }
  Self& Break() {  // Ctrl-Break
    Step step;
    step.isBreak = true;
    return Add(step);
  }
  // An ending signal (SIGTERM, ...) reaches the program here: it ends with 128 + signal.
  Self& EndingSignal(int signal) {
    Step step;
    step.endingSignal = signal;
    return Add(step);
  }
  // The next `polls` calls of KeystrokeWaiting answer false even though keys are queued: the
  // keys after this point are typed while the program is busy.
  Self& Pause(uint32_t polls) {
    Step step;
    step.pausePolls = polls;
    return polls == 0 ? self() : Add(step);
  }
  // The keys and Breaks not yet read; with the pauses and signals, the steps.
  size_t KeysLeft() const {
    size_t keys = 0;
    for (size_t i = next_; i < steps_.size(); ++i) keys += steps_[i].pausePolls == 0 && steps_[i].endingSignal == 0;
    return keys;
  }
  size_t StepsLeft() const { return steps_.size() - next_; }

  // Observations.
  VideoFrame shown;        // the frame presented last
  bool presented = false;  // whether any frame was
  uint64_t keyReads = 0;
  int polls = 0;  // KeystrokeWaiting calls

  void Present(const VideoFrame& frame) override {
    shown = frame;
    presented = true;
  }
  Keystroke ReadKeystroke() override {
    SkipPauses();
    EndIfSignalled();
    ++keyReads;
    OnKeyRead();
    if (next_ == steps_.size()) throw KeysExhausted{};
    const Step& step = steps_[next_++];
    if (step.isBreak) PressBreak();
    return step.key;
  }
  bool KeystrokeWaiting() override {
    ++polls;
    OnPoll();
    EndIfSignalled();
    if (next_ == steps_.size()) return false;
    Step& front = steps_[next_];
    if (front.pausePolls > 0) {
      if (--front.pausePolls == 0) ++next_;
      return false;
    }
    return true;
  }
  void DiscardKeystrokes() override { next_ = steps_.size(); }

 protected:
  struct Step {
    Keystroke key;
    bool isBreak = false;
    uint32_t pausePolls = 0;  // a pause, not a key
    int endingSignal = 0;     // a signal, not a key
  };

  // Room for `steps` steps, and never more.
  void LimitSteps(size_t steps) {
    steps_.reserve(steps);
    limit_ = steps;
  }
  // Called at each key read with the frame shown, before the key is taken.
  virtual void OnKeyRead() {}
  // Called at each KeystrokeWaiting, counted already.
  virtual void OnPoll() {}

  // The program is idle: the keys typed while it was busy come now.
  void SkipPauses() {
    while (next_ < steps_.size() && steps_[next_].pausePolls != 0) ++next_;
  }
  // An ending signal next in the script ends the process now.
  void EndIfSignalled() {
    if (next_ == steps_.size() || steps_[next_].endingSignal == 0) return;
    EndBySignal(steps_[next_++].endingSignal);
  }
  // The next step, or null when the script is spent.
  const Step* Front() const { return next_ < steps_.size() ? &steps_[next_] : nullptr; }
  void Pop() { ++next_; }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Self& Add(const Step& step) {
    if (steps_.size() == limit_) {
      std::fprintf(stderr, "the test's key script holds no more than %zu steps\n", limit_);
      std::abort();
    }
    steps_.push_back(step);
    return self();
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t limit_ = SIZE_MAX;
};

}  // namespace textshow::test
