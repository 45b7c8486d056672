// Files on Windows: the job's output file, made anew or put safely in place of an existing one,
// the test whether a name stands for anything, and the pieces the publishing tool's file layer
// is built from. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/windows/windows_api.h"
#include "platform/windows/write_all.h"

namespace textshow::windows {

inline constexpr size_t kMaxPath = 1024;  // UTF-16 units, the terminating zero included
using WidePath = wchar_t[kMaxPath];

// A name the reader typed (code page 437 bytes) as a Windows path; false when it cannot be one.
bool PathFromCp437(std::string_view name, WidePath& out);
// A UTF-8 name as a Windows path; false when it is no UTF-8 or too long.
bool PathFromUtf8(std::string_view name, WidePath& out);

// What a Windows error means, in the words the C library uses for the same failure where it
// has one ("No such file or directory"), else the system's own.
const char* ErrorText(DWORD error);

// Whether a name stands for anything, without opening it. Also true for a name that exists but
// cannot be looked at, so that it is never replaced unasked.
bool FileExists(const wchar_t* path);

// Whether the name leads to a console (CON, CONOUT$): never an output, as the document's bytes
// would reach the screen as its codes.
bool IsConsole(const wchar_t* path);

// A new hidden file beside `target` for writing (and deleting), which disappears by itself when
// its handle is closed while it is not kept, whatever ends the process; its name in `name`.
// INVALID_HANDLE_VALUE on failure, with the error as the last error.
HANDLE CreateBeside(const wchar_t* target, WidePath& name);
// Whether a file made by CreateBeside stays once its handle is closed.
bool KeepWhenClosed(HANDLE file, bool keep);
// Gives the closed file `replacement` the name `target`, in one step, through to the disk. An
// existing target's attributes and permissions go to the new file.
bool PutInPlace(const wchar_t* replacement, const wchar_t* target);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Who waits while a pipe or device takes no bytes: false gives the write up.
  void SetWaiter(WaitForRoom waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  // The file at `path` (code page 437, relative to the current folder), created anew. An
  // existing file is not touched until the job has ended well: the output goes to a new file
  // beside it, which takes its place at a complete Close; a new file, too, takes its name only at
  // the Close. A device or pipe that exists is written as it is. A folder, a console, a read-only
  // file, one that another program holds open and an empty name fail.
  bool Open(std::string_view path);
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Write(const uint8_t* bytes, size_t count, size_t& written);
  // Flushes and closes; a replacement takes the old file's place only when `complete`, a new
  // file takes its name unless a write failed. True when everything since the open went well.
  bool Close(bool complete);
  // Closes without naming anything: a new file or a replacement vanishes.
  void Abandon();
  // The last Close could not give the finished file its name (another program held the name).
  bool NotPlaced() const { return notPlaced_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool overlapped_ = false;
  bool disk_ = false;
  bool failed_ = false;
  bool replacing_ = false;
  bool named_ = false;  // written beside the name, which it takes at the close
  bool notPlaced_ = false;
  WidePath target_ = {};
  WidePath replacement_ = {};
  WaitForRoom waiter_ = nullptr;
  void* waiterContext_ = nullptr;
};

}  // namespace textshow::windows
