// DOS files: the job's output file, made anew or put in place of an existing one as safely as
// DOS allows, the test whether a name exists, and the printer device "LPT1". Names are DOS's
// own (8.3, a drive and folders with "\"), passed to DOS as the reader typed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow::dos {

class DosFile {
 public:
  static constexpr size_t kMaxPathBytes = 79;

  // A character device (CON, PRN, ...) is written as it is. A file gets its name only at the
  // Close: the output goes to a new file in the same folder under a name DOS makes up, and an
  // existing file is not touched until the job has ended well. A read-only, hidden or system
  // file, or a folder, is refused, as DOS refuses to create over it.
  bool Open(std::string_view path);
  // The device "LPT1", in raw mode: every byte reaches the printer as it is.
  bool OpenPrinter();
  bool IsOpen() const { return open_; }
  bool IsDevice() const { return open_ && device_; }
  bool Write(const uint8_t* bytes, size_t count, size_t& written);
  // A replacement takes the old file's place only when `complete`; a new file takes its name
  // unless a write failed. True when every write, the commit, the close and the rename went well.
  bool Close(bool complete);
  // Closes and deletes the new file: nothing is named, an old file stays as it was.
  void Abandon();

 private:
  bool open_ = false;
  bool device_ = false;
  bool replacing_ = false;
  bool failed_ = false;
  uint16_t handle_ = 0;
  char target_[kMaxPathBytes + 1] = {};
  char temporary_[kMaxPathBytes + 16] = {};  // the folder, and DOS's own name for the new file
};

// Whether the name stands for a file, a folder or a device.
bool FileExists(std::string_view path);

// The BIOS printer status of printer 0 (interrupt 17h, function 2).
uint8_t PrinterStatus();

}  // namespace textshow::dos
