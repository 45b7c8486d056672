// The printer "LPT1" on Windows, named by TEXTSHOW_PRINTER (default the device LPT1):
// - "|COMMAND": the output is piped into the command, run by the command interpreter;
// - the name of a printer queue: the output goes to the spooler as raw data, in one job;
// - a device (LPT1, COM1, a printer share): ready when it opens for writing;
// - an existing file: always ready, the output is appended to it;
// - a name that is none of these: never ready.
// A command or device that takes no bytes is waited for through the waiter, with keys served.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/files.h"
#include "platform/windows/windows_api.h"
#include "platform/windows/write_all.h"

namespace textshow::windows {

class Printer {
 public:
  static constexpr uint8_t kReadyStatus = 0x90;     // not busy, selected
  static constexpr uint8_t kNotReadyStatus = 0x08;  // I/O error
  static constexpr uint8_t kPaperOutStatus = 0xB0;

  // setting: TEXTSHOW_PRINTER, or null when it is unset. It must outlive the printer.
  explicit Printer(const wchar_t* setting);
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Called while a pipe or device takes no bytes, and while the command has not ended at the
  // close (the event: the process); false gives up, which counts as a failure.
  void SetWaiter(WaitForRoom waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  uint8_t Status();  // the BIOS status byte; ready exactly when (status & 0xB8) == 0x90
  bool Open();
  bool Write(const uint8_t* bytes, size_t count);
  // False when the close failed, a write had failed since the open, or the command did not end
  // with exit code 0.
  bool Close();
  bool IsOpen() const { return kind_ != Kind::Closed; }

 private:
  enum class Kind : uint8_t { Closed, File, Device, Command, Queue };
  bool IsCommand() const { return setting_[0] == L'|'; }
  bool StartCommand();
  bool WaitForCommand();
  bool IsQueue();

  const wchar_t* setting_;
  Kind kind_ = Kind::Closed;
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // the file, device or pipe; the queue's printer handle
  HANDLE process_ = nullptr;
  bool failed_ = false;
  WaitForRoom waiter_ = nullptr;
  void* waiterContext_ = nullptr;
};

}  // namespace textshow::windows
