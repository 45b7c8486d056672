// The printer "LPT1" on a POSIX system, named by TEXTSHOW_PRINTER (default /dev/lp0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace textshow {

class PrinterDevice {
 public:
  // setting: the value of TEXTSHOW_PRINTER, or null when it is unset.
  explicit PrinterDevice(const char* setting);
  ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  uint8_t Status();  // the BIOS status byte; ready exactly when (status & 0xB8) == 0x90
  bool Open();
  bool Write(const uint8_t* bytes, size_t count);
  bool Close();

 private:
  const char* setting_;
  int fd_ = -1;
};

}  // namespace textshow
