// The print job's output stream: the machine's printer, handed every piece the moment it is
// produced, or a file, gathered in a fixed buffer and flushed when it is full and at the close.
// A failure is sticky for the whole job: once a write, a flush or the close has failed, Failed()
// stays true, so that no failed byte can end as a finished file. While open, the stream is the
// machine's ending cleanup: however the program ends, what was written is flushed and closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct stat;

namespace textshow {

class Machine;

class OutputStream {
 public:
  static constexpr size_t kFileBufferBytes = 4096;
  static constexpr size_t kMaxPathBytes = 255;
  static constexpr size_t kMaxResolvedBytes = 4095;  // a path that links lead to

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // The file at `path` (relative to the current directory), created anew. An existing regular
  // file (or the one a link leads to) is not touched until the job has ended well: the output
  // goes to a new file beside it, which takes its place at a complete Close. Anything else that
  // exists (a FIFO, a device) is written as it is. Opened without waiting: a FIFO with no reader
  // fails. Written without blocking: a FIFO or device that takes no bytes is waited for through
  // the machine, and Esc gives it up as a failure. An empty path fails.
  bool OpenFile(std::string_view path, Machine& machine);
  bool OpenPrinter(Machine& machine);

  void Write(const uint8_t* bytes, size_t count);
  void Put(uint8_t b) { Write(&b, 1); }
  void Write(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

  bool IsOpen() const { return kind_ != Kind::Closed; }
  bool Failed() const { return failed_; }

  // Flushes, syncs and closes a file, closes the printer. True when nothing failed since the
  // open. A file that replaces an existing one takes its place only when `complete` (the job
  // ran to its end) and nothing failed; otherwise the old file stays as it was.
  bool Close(bool complete = true);

 private:
  enum class Kind : uint8_t { Closed, File, Printer };
  void Opened(Kind kind, Machine& machine);
  void Flush();
  static void CloseOnEnding(void* self);
  bool OpenReplacement(const char* target, const struct stat& old);
  bool PutInPlace();
  void DropReplacement();

  Kind kind_ = Kind::Closed;
  Machine* machine_ = nullptr;
  int fd_ = -1;
  bool failed_ = false;
  size_t used_ = 0;
  size_t flushed_ = 0;  // of the used bytes, written already by the flush under way
  uint8_t buffer_[kFileBufferBytes];
  // A replacement: the file it replaces, and the new file's name while it has one (empty for an
  // unnamed file, which is linked in place at the end).
  bool replacing_ = false;
  char target_[kMaxResolvedBytes + 1] = {};
  char temporary_[kMaxResolvedBytes + 1] = {};
};

// Whether a file of that name exists, without waiting on a FIFO or a device. Also true for a
// name that exists but cannot be read, so that it is never replaced unasked.
bool FileExists(std::string_view path);

}  // namespace textshow
