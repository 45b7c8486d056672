#include "output/output_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/write_all.h"
#include "platform/machine.h"

namespace textshow {
namespace {

// The path as a C string on the stack; false when it cannot be one.
bool ToCString(std::string_view path, char (&out)[OutputStream::kMaxPathBytes + 1]) {
  if (path.size() > OutputStream::kMaxPathBytes || path.find('\0') != std::string_view::npos) return false;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = '\0';
  return true;
}

// The folder part of a path, "." for a bare name.
void FolderOf(const char* path, char (&folder)[OutputStream::kMaxResolvedBytes + 1]) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
  } else if (slash == path) {
    std::strcpy(folder, "/");
  } else {
    const size_t n = static_cast<size_t>(slash - path);
    std::memcpy(folder, path, n);
    folder[n] = '\0';
  }
}

int OpenNew(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A name beside the target that nothing else uses: the folder, a dot, the process and a count.
bool NameBeside(const char* target, unsigned attempt, char (&name)[OutputStream::kMaxResolvedBytes + 1]) {
  char folder[OutputStream::kMaxResolvedBytes + 1];
  FolderOf(target, folder);
  const int n = std::snprintf(name, sizeof name, "%s/.textshow-%ld-%u", folder, static_cast<long>(getpid()), attempt);
  return n > 0 && static_cast<size_t>(n) < sizeof name;
}

bool WaitThroughMachine(int fd, void* machine) { return static_cast<Machine*>(machine)->WaitForRoom(fd); }

}  // namespace

bool FileExists(std::string_view path) {
  char name[OutputStream::kMaxPathBytes + 1];
  if (!ToCString(path, name)) return false;
  // The name itself, not what it leads to: an unreadable file or a link to nowhere is taken all
  // the same, and nothing is opened (opening a FIFO or a device can act on it).
  struct stat st;
  if (lstat(name, &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

bool OutputStream::OpenFile(std::string_view path, Machine& machine) {
  char name[kMaxPathBytes + 1];
  if (IsOpen() || path.empty() || !ToCString(path, name)) return false;
  struct stat old;
  if (stat(name, &old) == 0 && S_ISREG(old.st_mode)) {
    // Through links to the file itself, so that the link stays a link.
    char target[PATH_MAX];
    if (realpath(name, target) == nullptr || std::strlen(target) > kMaxResolvedBytes) return false;
    if (!OpenReplacement(target, old)) return false;
    replacing_ = true;
  } else {
    // O_NONBLOCK stays: a FIFO or device that takes no bytes is waited for through the machine.
    fd_ = OpenNew(name, O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    replacing_ = false;
  }
  Opened(Kind::File, machine);
  return true;
}

void OutputStream::Opened(Kind kind, Machine& machine) {
  kind_ = kind;
  machine_ = &machine;
  failed_ = false;
  used_ = 0;
  flushed_ = 0;
  machine.SetEndingCleanup(&CloseOnEnding, this);
}

// An ending cuts the job short: a file it would replace stays as it was.
void OutputStream::CloseOnEnding(void* self) { static_cast<OutputStream*>(self)->Close(false); }

bool OutputStream::OpenReplacement(const char* target, const struct stat& old) {
  char folder[kMaxResolvedBytes + 1];
  FolderOf(target, folder);
  temporary_[0] = '\0';
  // An unnamed file leaves nothing behind whatever ends the program; where the file system has
  // none, a hidden name beside the target, removed again unless the job ends well.
  int fd = OpenNew(folder, O_TMPFILE, 0600);
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    if (!NameBeside(target, attempt, temporary_)) return false;
    fd = OpenNew(temporary_, O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temporary_[0] = '\0';
    return false;
  }
  // The old file's permissions, as far as the owner may give them.
  fchmod(fd, old.st_mode & 07777);
  std::strcpy(target_, target);
  fd_ = fd;
  return true;
}

// Gives the finished new file the target's name; the old file goes only in that one step.
bool OutputStream::PutInPlace() {
  if (temporary_[0] == '\0') {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    bool linked = false;
    for (unsigned attempt = 0; !linked && attempt < 100; ++attempt) {
      if (!NameBeside(target_, attempt, temporary_)) return false;
      linked = linkat(AT_FDCWD, self, AT_FDCWD, temporary_, AT_SYMLINK_FOLLOW) == 0;
      if (!linked && errno != EEXIST) break;
    }
    if (!linked) {
      temporary_[0] = '\0';
      return false;
    }
  }
  if (rename(temporary_, target_) != 0) return false;
  temporary_[0] = '\0';
  // The new name itself must reach the disk.
  char folder[kMaxResolvedBytes + 1];
  FolderOf(target_, folder);
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void OutputStream::DropReplacement() {
  if (temporary_[0] != '\0') unlink(temporary_);
  temporary_[0] = '\0';
}

bool OutputStream::OpenPrinter(Machine& machine) {
  if (IsOpen() || !machine.PrinterOpen()) return false;
  Opened(Kind::Printer, machine);
  return true;
}

void OutputStream::Write(const uint8_t* bytes, size_t count) {
  // After a failure nothing more is written: the job is about to end.
  if (failed_ || count == 0) return;
  switch (kind_) {
    case Kind::Closed:
      failed_ = true;
      return;
    case Kind::Printer:
      if (!machine_->PrinterWrite(bytes, count)) failed_ = true;
      return;
    case Kind::File:
      while (count > 0 && !failed_) {
        const size_t n = std::min(count, kFileBufferBytes - used_);
        std::copy_n(bytes, n, buffer_ + used_);
        used_ += n;
        bytes += n;
        count -= n;
        if (used_ == kFileBufferBytes) Flush();
      }
      return;
  }
}

// flushed_ follows every byte written, so that a flush that an ending interrupts while it waits
// is finished, not repeated, by the close the ending runs.
void OutputStream::Flush() {
  if (!failed_ && flushed_ < used_ &&
      !WriteAll(fd_, buffer_ + flushed_, used_ - flushed_, &WaitThroughMachine, machine_, &flushed_)) {
    failed_ = true;
  }
  used_ = 0;
  flushed_ = 0;
}

bool OutputStream::Close(bool complete) {
  switch (kind_) {
    case Kind::Closed:
      return false;
    case Kind::Printer:
      if (!machine_->PrinterClose()) failed_ = true;
      break;
    case Kind::File:
      Flush();
      // A disk that fills up may take the writes and refuse the blocks at the sync. FIFOs and
      // devices have nothing to sync.
      if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) failed_ = true;
      if (replacing_) {
        if (!failed_ && complete) {
          if (!PutInPlace()) failed_ = true;
        }
        DropReplacement();
        replacing_ = false;
      }
      if (close(fd_) != 0 && errno != EINTR) failed_ = true;
      fd_ = -1;
      break;
  }
  kind_ = Kind::Closed;
  // Only now: an ending that comes while the close waits must still finish it.
  machine_->SetEndingCleanup(nullptr, nullptr);
  machine_ = nullptr;
  return !failed_;
}

}  // namespace textshow
