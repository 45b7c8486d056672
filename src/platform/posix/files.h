// Files on a POSIX system: an output file made anew or put safely in place of an existing one,
// for the viewer's job and for the publishing tool alike, and the test whether a name stands for
// anything. Nothing here allocates.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/write_all.h"

namespace textshow {

// Where a name leads: the folder that holds the file it stands for and the file's name there,
// final symbolic links followed. A link is not followed where it stands in a folder that others
// may write to (world-writable or sticky) and belongs to another user: it may have been planted
// there to make this user write over a file of theirs. The owner is read from the link as
// opened, so that a link swapped in after a look cannot slip through.
struct Destination {
  enum class Kind : uint8_t { Exists, Missing, ForeignLink, Failed };
  static constexpr size_t kMaxNameBytes = NAME_MAX;

  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() { CloseFolder(); }

  // Follows `path`; Failed leaves errno.
  Kind Find(const char* path);
  void CloseFolder();

  int folder = -1;  // an O_PATH descriptor
  char name[kMaxNameBytes + 1] = {};
  struct stat st {};  // of the file itself, where it exists
};

// How the temporary file is made before it gets its name. Unnamed: a file without a name in the
// output's folder, linked in at the end, so that nothing is left behind however the process
// ends; where the file system cannot make one, or the file cannot be linked, Named is taken
// instead. Named: a hidden file beside the output, renamed over it.
enum class TempFile : uint8_t { Unnamed, Named };

struct OutputOptions {
  // The mode of a new file, less the umask. A replacement keeps the old file's mode, or, with
  // `modeForReplacement`, gets this one too.
  mode_t mode = 0666;
  bool modeForReplacement = false;
  // Only a regular file, or nothing, may stand under the name; otherwise a FIFO or a device is
  // written as it is.
  bool onlyRegular = false;
  // For a process without handlers of its own: the signals that end it are held as long as a
  // named temporary file stands, so that none is left behind.
  bool holdSignals = false;
  TempFile temp = TempFile::Unnamed;
  // A terminal (IsTerminal) is refused: for the viewer, whose own screen it may be.
  bool refuseTerminals = false;
};

// A terminal is never an output: the document's bytes would reach a screen as its codes, under
// the program's own frames. IsOwnTerminal: the program's own terminal, whatever its kind,
// /dev/tty, the console and the virtual consoles. IsTerminal: those and every pseudo-terminal.
// A serial line, where a printer may hang, is neither.
bool IsOwnTerminal(int fd);
bool IsTerminal(int fd);

// Why the last Open or Close of an OutputFile failed.
enum class FileFailure : uint8_t {
  None,
  System,       // errno as it was then: Error()
  ForeignLink,  // see Destination
  NotRegular,   // with onlyRegular: something else stands under the name
  NotPlaced,    // the finished file could not be given its name: its folder has gone
};

class OutputFile {
 public:
  static constexpr size_t kMaxPathBytes = PATH_MAX - 1;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Who waits while the file takes no bytes (a FIFO, a device): false gives the write up.
  void SetWaiter(WaitForRoom waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  // The file at `path` (relative to the current directory). A regular file, new or existing (or
  // the one a link leads to), gets its name only once the job has ended well: the output goes
  // to a new file beside it, which takes the name at a complete Close; an existing one is not
  // touched until then, and is refused where this user could not write it in place (as DOS and
  // Windows refuse a read-only file). The replacement keeps the old file's owner and group where
  // the system lets it. Anything else that exists (a FIFO, a device) is written as it is, unless
  // `onlyRegular`, or a terminal with `refuseTerminals`. Opened without waiting: a FIFO with no reader fails.
  // Written without blocking: a FIFO or device that takes no bytes is waited for through the
  // waiter. An empty path fails.
  bool Open(std::string_view path, const OutputOptions& options = {});
  bool IsOpen() const { return fd_ >= 0; }

  // Every byte, adding each to `written` as it goes; false when the write failed or the waiter
  // gave it up.
  bool Write(const uint8_t* bytes, size_t count, size_t& written);

  // Syncs and closes. A replacement takes the old file's place only when `complete`; a new file
  // takes its name unless a write or the sync failed, so that a job cut short leaves what it
  // wrote and a failed one nothing. True when the sync, the naming and the close went well.
  bool Close(bool complete);
  // Closes without naming anything: a replacement or a new file vanishes, the old file stays as
  // it was. For an ending the reader did not ask for.
  void Abandon();

  FileFailure Failure() const { return failure_; }
  int Error() const { return error_; }

 private:
  bool OpenOnce(const char* path);
  bool OpenTemporary();
  bool OpenNamed();
  void HiddenName(unsigned attempt);
  bool Place();
  bool LinkUnder(const char* name);
  bool ReplaceWithHidden();
  bool Fail(FileFailure failure);
  void HoldSignals();
  void ReleaseSignals();
  void Drop();

  int fd_ = -1;
  WaitForRoom waiter_ = nullptr;
  void* waiterContext_ = nullptr;
  OutputOptions options_;
  FileFailure failure_ = FileFailure::None;
  int error_ = 0;
  // A regular file: whether one stood under the name at the open, the folder and the name the
  // file gets, and its hidden name while it has one (empty for an unnamed file, which is linked
  // in at the end).
  bool replacing_ = false;
  int folder_ = -1;
  char name_[Destination::kMaxNameBytes + 1] = {};
  char hidden_[Destination::kMaxNameBytes + 1] = {};
  bool holding_ = false;
  sigset_t previousMask_{};
};

// Whether a file of that name exists, without waiting on a FIFO or a device. Also true for a
// name that exists but cannot be read, so that it is never replaced unasked.
bool FileExists(std::string_view path);

}  // namespace textshow
