#include "platform/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace textshow {
namespace {

// The path as a C string on the stack; false when it cannot be one.
bool ToCString(std::string_view path, char (&out)[OutputFile::kMaxPathBytes + 1]) {
  if (path.size() > OutputFile::kMaxPathBytes || path.find('\0') != std::string_view::npos) return false;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = '\0';
  return true;
}

// The folder part of a path, "." for a bare name.
void FolderOf(const char* path, char (&folder)[OutputFile::kMaxResolvedBytes + 1]) {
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
bool NameBeside(const char* target, unsigned attempt, char (&name)[OutputFile::kMaxResolvedBytes + 1]) {
  char folder[OutputFile::kMaxResolvedBytes + 1];
  FolderOf(target, folder);
  const int n = std::snprintf(name, sizeof name, "%s/.textshow-%ld-%u", folder, static_cast<long>(getpid()), attempt);
  return n > 0 && static_cast<size_t>(n) < sizeof name;
}

}  // namespace

bool FileExists(std::string_view path) {
  char name[OutputFile::kMaxPathBytes + 1];
  if (!ToCString(path, name)) return false;
  // The name itself, not what it leads to: an unreadable file or a link to nowhere is taken all
  // the same, and nothing is opened (opening a FIFO or a device can act on it).
  struct stat st;
  if (lstat(name, &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

bool OutputFile::Open(std::string_view path) {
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
    // O_NONBLOCK stays: a FIFO or device that takes no bytes is waited for through the waiter.
    fd_ = OpenNew(name, O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    if (fd_ < 0) return false;
    replacing_ = false;
  }
  return true;
}

bool OutputFile::OpenReplacement(const char* target, const struct stat& old) {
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
bool OutputFile::PutInPlace() {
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

void OutputFile::DropReplacement() {
  if (temporary_[0] != '\0') unlink(temporary_);
  temporary_[0] = '\0';
}

bool OutputFile::Write(const uint8_t* bytes, size_t count, size_t& written) {
  return fd_ >= 0 && WriteAll(fd_, bytes, count, waiter_, waiterContext_, &written);
}

bool OutputFile::Close(bool complete) {
  if (fd_ < 0) return false;
  bool ok = true;
  // A disk that fills up may take the writes and refuse the blocks at the sync. FIFOs and
  // devices have nothing to sync.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ok = false;
  if (replacing_) {
    if (ok && complete && !PutInPlace()) ok = false;
    DropReplacement();
    replacing_ = false;
  }
  if (close(fd_) != 0 && errno != EINTR) ok = false;
  fd_ = -1;
  return ok;
}

}  // namespace textshow
