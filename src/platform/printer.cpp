// Placeholder until the printer device is written: never ready.
#include "platform/printer.h"

namespace textshow {

PrinterDevice::PrinterDevice(const char* setting) : setting_(setting) {}
PrinterDevice::~PrinterDevice() = default;
uint8_t PrinterDevice::Status() { return 0x00; }
bool PrinterDevice::Open() { return false; }
bool PrinterDevice::Write(const uint8_t*, size_t) { return false; }
bool PrinterDevice::Close() { return true; }

}  // namespace textshow
