// A machine that runs the session model beside the viewer: at every key read it compares the
// frame shown with the model's, it answers polls and reads only where the model expects them,
// and it checks the messages, the bell, the printer stream and the files written. The keys come
// from a driver (random keys in a test, the input in a fuzz target). Fixed storage only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/block.h"
#include "machine/machine.h"
#include "support/session_model.h"
#include "support/test_machine.h"

namespace textshow::test {

// Thrown when the viewer and the model part; the message is in the machine.
struct OracleFailure {};

class OracleMachine;

// Keystrokes for a driver's tables: a plain key with no scan code, an extended key, Esc, Enter.
constexpr Keystroke Plain(uint8_t character) { return {character, 0}; }
constexpr Keystroke Ext(uint8_t scanCode) { return {0, scanCode}; }
inline constexpr Keystroke kEsc{27, scan::Esc}, kEnter{13, scan::Enter};

class KeyDriver {
 public:
  virtual ~KeyDriver() = default;
  // The key for the read the model now expects; set isBreak to deliver Ctrl-Break instead.
  virtual Keystroke NextKey(OracleMachine& machine, bool& isBreak) = 0;
  // The answer to a print job's test for a waiting key.
  virtual bool KeyWaiting(OracleMachine& machine) = 0;
};

class OracleMachine : public TestMachine {
 public:
  OracleMachine(const Document& doc, bool mono, uint8_t startAttr, KeyDriver& driver);

  ModelEnvironment env;  // the printer's answers; a driver may change them between keys
  SessionModel model;
  // When set, the viewer's own BottomLine, compared with the model's at each key read.
  const uint16_t* viewerBottomLine = nullptr;
  // Called on a mismatch with the message; it may throw or abort. Without one, OracleFailure
  // is thrown.
  void (*onFailure)(const char* message) = nullptr;
  // Called by Exit just before it throws.
  void (*onExit)() = nullptr;

  const char* failure() const { return failure_; }

  // Counts.
  uint64_t keys = 0;
  uint64_t polls = 0;
  uint64_t waits = 0;
  uint64_t jobs = 0;
  uint64_t filesChecked = 0;

  // Machine.
  void Present(const VideoFrame& frame) override {
    shown_ = &frame;
    presented_ = true;
  }
  Keystroke ReadKeystroke() override;
  bool KeystrokeWaiting() override;
  void DiscardKeystrokes() override {}
  void Wait(uint16_t milliseconds) override;
  uint8_t PrinterStatus() override { return env.printerStatus; }
  bool PrinterOpen() override;
  bool PrinterWrite(const uint8_t* bytes, size_t count) override;
  bool PrinterClose() override;

 protected:
  // The end the model expects, with the frame it expects after Esc.
  void OnExit(int code, bool afterBreak) override;

 private:
  [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void TakeFrame(const char* call);
  void CheckEvents();
  void CheckFrame(const VideoFrame& frame);
  void CheckFile(std::string_view name, const StreamHash& expected);

  KeyDriver& driver_;
  const VideoFrame* shown_ = nullptr;
  bool presented_ = false;
  StreamHash printed_;
  VideoFrame expected_;

  static constexpr int kHistory = 24;
  Keystroke history_[kHistory];
  bool historyBreak_[kHistory];

  char failure_[8192] = {};
};

const char* ContextName(SessionModel::Context c);

}  // namespace textshow::test
