// The printer "LPT1" on a POSIX system, named by TEXTSHOW_PRINTER:
// - a character device: ready by its LPGETSTATUS status, or, where it has none, when it opens;
// - an existing regular file or FIFO: always ready, the output is appended to it;
// - "|COMMAND": the output is piped into the command run by /bin/sh;
// - a path that does not exist: never ready.
// These take the Epson-style stream. Unset, it is the device /dev/lp0 where there is one, and
// otherwise the print system: CUPS's lp, with its default destination, which takes the pages as
// text; ready when `lpstat -d` names a default destination.
// Nothing is opened or written in a way that can block: a FIFO without a reader cannot be
// opened, and a device or reader that takes no bytes is waited for through the waiter. A
// command's error output is kept: when it fails, Failure() tells its status and last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <string_view>

#include "machine/machine.h"
#include "platform/posix/write_all.h"

namespace textshow {

// The BIOS status byte for a parallel port's status register (LPGETSTATUS): the register has
// ERROR and ACK active low, the BIOS reports them the other way round.
constexpr uint8_t BiosPrinterStatus(int lpStatus) { return static_cast<uint8_t>((lpStatus & 0xFF) ^ 0x48); }

class PrinterDevice {
 public:
  static constexpr const char* kDefaultPath = "/dev/lp0";
  // How long `lpstat -d` may take to answer before the print system counts as not ready.
  static constexpr int kLpstatTimeoutMs = 3000;
  static constexpr uint8_t kReadyStatus = 0x90;     // not busy, selected
  static constexpr uint8_t kNotReadyStatus = 0x08;  // I/O error

  // setting: the value of TEXTSHOW_PRINTER, or null when it is unset. It must outlive the device.
  explicit PrinterDevice(const char* setting);
  ~PrinterDevice();  // closes an open device, waiting for a command
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // Called while the device takes no bytes (fd: the device, waiting for room) or the command
  // has not ended at the close (fd: -1, for a short while); false gives up, which counts as a
  // failure of the device. Without one the device is waited for as long as it takes.
  using Waiter = WaitForRoom;
  void SetWaiter(Waiter waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  uint8_t Status();  // the BIOS status byte; ready exactly when (status & 0xB8) == 0x90
  bool Open();       // false: the device cannot be opened (or is open already)
  bool Write(const uint8_t* bytes, size_t count);  // all bytes, or false
  // false when the close failed, a write had failed since the open, or the command did not end
  // with status 0.
  bool Close();
  bool IsOpen() const { return fd_ >= 0 || child_ > 0; }
  // What the device opened takes: the print system text, everything else the PC's stream.
  OutputText Text() const { return route_ == Route::PrintSystem ? OutputText::Utf8Lf : OutputText::Pc; }
  // After a command failed: its exit status and the last line of its error output, for row 25;
  // null when nothing is known. The whole error output also goes to standard error when that is
  // no terminal.
  const char* Failure() const { return failureLength_ > 0 ? failure_ : nullptr; }

 private:
  enum class Route : uint8_t { Device, Command, PrintSystem };
  Route Choose() const;
  bool StartCommand(const char* const* argv);
  bool WaitForCommand(int& status);
  void TellFailure(int status);

  const char* setting_;
  const char* path_;  // the device, file or FIFO
  Route route_ = Route::Device;
  int errors_ = -1;   // the command's error output, kept in memory
  int fd_ = -1;
  pid_t child_ = -1;
  bool failed_ = false;
  bool regularFile_ = false;
  Waiter waiter_ = nullptr;
  void* waiterContext_ = nullptr;
  char failure_[80] = {};
  size_t failureLength_ = 0;
};

}  // namespace textshow
