// Files on a POSIX system: the job's output file, made anew or put safely in place of an
// existing one, and the test whether a name stands for anything. Nothing here allocates.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/write_all.h"

struct stat;

namespace textshow {

class OutputFile {
 public:
  static constexpr size_t kMaxPathBytes = 255;
  static constexpr size_t kMaxResolvedBytes = 4095;  // a path that links lead to

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Who waits while the file takes no bytes (a FIFO, a device): false gives the write up.
  void SetWaiter(WaitForRoom waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  // The file at `path` (relative to the current directory), created anew. An existing regular
  // file (or the one a link leads to) is not touched until the job has ended well: the output
  // goes to a new file beside it, which takes its place at a complete Close. Anything else that
  // exists (a FIFO, a device) is written as it is. Opened without waiting: a FIFO with no reader
  // fails. Written without blocking: a FIFO or device that takes no bytes is waited for through
  // the waiter. An empty path fails.
  bool Open(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }

  // Every byte, adding each to `written` as it goes; false when the write failed or the waiter
  // gave it up.
  bool Write(const uint8_t* bytes, size_t count, size_t& written);

  // Syncs and closes. A replacement takes the old file's place only when `complete`. True when
  // the sync, the replacement and the close went well.
  bool Close(bool complete);

 private:
  bool OpenReplacement(const char* target, const struct stat& old);
  bool PutInPlace();
  void DropReplacement();

  int fd_ = -1;
  WaitForRoom waiter_ = nullptr;
  void* waiterContext_ = nullptr;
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
