// The print job's output stream: the machine's printer, handed every piece the moment it is
// produced, or a file, gathered in a fixed buffer and flushed when it is full and at the close.
// A failure is sticky for the whole job: once a write, a flush or the close has failed, Failed()
// stays true, so that no failed byte can end as a finished file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow {

class Machine;

class OutputStream {
 public:
  static constexpr size_t kFileBufferBytes = 4096;
  static constexpr size_t kMaxPathBytes = 255;

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // The file at `path` (relative to the current directory), created anew or emptied. Opened
  // without waiting: a FIFO with no reader fails. An empty path fails.
  bool OpenFile(std::string_view path);
  bool OpenPrinter(Machine& machine);

  void Write(const uint8_t* bytes, size_t count);
  void Put(uint8_t b) { Write(&b, 1); }
  void Write(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

  bool IsOpen() const { return kind_ != Kind::Closed; }
  bool Failed() const { return failed_; }

  // Flushes, syncs and closes a file, closes the printer. True when nothing failed since the open.
  bool Close();

 private:
  enum class Kind : uint8_t { Closed, File, Printer };
  void Flush();

  Kind kind_ = Kind::Closed;
  Machine* machine_ = nullptr;
  int fd_ = -1;
  bool failed_ = false;
  size_t used_ = 0;
  uint8_t buffer_[kFileBufferBytes];
};

// Whether a file of that name exists, without waiting on a FIFO or a device. Also true for a
// name that exists but cannot be read, so that it is never replaced unasked.
bool FileExists(std::string_view path);

}  // namespace textshow
