#include "platform/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace textshow {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

// The path as a C string on the stack; false when it cannot be one.
bool ToCString(std::string_view path, char (&out)[OutputFile::kMaxPathBytes + 1]) {
  if (path.size() > OutputFile::kMaxPathBytes || path.find('\0') != std::string_view::npos) return false;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = '\0';
  return true;
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Every signal whose default ends the process, but for the program's own faults, which cannot
// wait.
sigset_t EndingSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, s);
  return set;
}

// The folder has been removed: nothing can be named in it any more.
bool FolderGone(int folder) {
  struct stat st;
  return fstat(folder, &st) == 0 && st.st_nlink == 0;
}

// Whether this user could write the file in place. The system's own answer (the mode bits and
// the groups, ACLs, a read-only mount), and for the superuser, whom it lets write anything, the
// mode bits: a file that no one may write is read-only for every reader, as on DOS.
bool WritableInPlace(int folder, const char* name, const struct stat& st) {
  if (faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void Destination::CloseFolder() {
  if (folder >= 0) CloseKeepingErrno(folder);
  folder = -1;
}

Destination::Kind Destination::Find(const char* path) {
  CloseFolder();
  char current[PATH_MAX];
  const size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof current) {
    errno = length == 0 ? ENOENT : ENAMETOOLONG;
    return Kind::Failed;
  }
  std::memcpy(current, path, length + 1);
  int base = AT_FDCWD;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    char* slash = std::strrchr(current, '/');
    const char* folderPart = ".";
    const char* finalName = current;
    if (slash != nullptr) {
      *slash = '\0';
      folderPart = slash == current ? "/" : current;
      finalName = slash + 1;
    }
    const size_t nameLength = std::strlen(finalName);
    if (nameLength == 0 || nameLength > kMaxNameBytes) {
      // A name that ends in "/" stands for a folder.
      errno = nameLength == 0 ? EISDIR : ENAMETOOLONG;
      break;
    }
    const int dir = openat(base, folderPart, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base != AT_FDCWD) CloseKeepingErrno(base);
    if (dir < 0) return Kind::Failed;
    base = dir;
    std::memcpy(name, finalName, nameLength + 1);
    // Opens the name itself, a link as a link, without acting on a FIFO or a device.
    const int fd = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) break;
      folder = dir;
      return Kind::Missing;
    }
    if (fstat(fd, &st) != 0) {
      CloseKeepingErrno(fd);
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      close(fd);
      folder = dir;
      return Kind::Exists;
    }
    struct stat where;
    if (fstat(dir, &where) != 0) {
      CloseKeepingErrno(fd);
      break;
    }
    if ((where.st_mode & (S_IWOTH | S_ISVTX)) != 0 && st.st_uid != geteuid()) {
      close(fd);
      close(dir);
      return Kind::ForeignLink;
    }
    // What this very link says, not what stands under its name by now.
    const ssize_t n = readlinkat(fd, "", current, sizeof current - 1);
    CloseKeepingErrno(fd);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof current - 1) {
      if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
      break;
    }
    current[n] = '\0';
    if (hop == kMaxLinks) errno = ELOOP;
  }
  if (base != AT_FDCWD) CloseKeepingErrno(base);
  return Kind::Failed;
}

// A file still open here was never finished: it gets no name.
OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Abandon() {
  Drop();
  if (fd_ >= 0) close(fd_);
  if (folder_ >= 0) close(folder_);
  fd_ = folder_ = -1;
  ReleaseSignals();
}

bool OutputFile::Fail(FileFailure failure) {
  failure_ = failure;
  error_ = errno;
  return false;
}

void OutputFile::HoldSignals() {
  if (holding_) return;
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_BLOCK, &ending, &previousMask_);
  holding_ = true;
}

void OutputFile::ReleaseSignals() {
  if (!holding_) return;
  holding_ = false;
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool OutputFile::Open(std::string_view path, const OutputOptions& options) {
  char name[kMaxPathBytes + 1];
  failure_ = FileFailure::None;
  error_ = 0;
  if (IsOpen()) return false;
  if (path.empty() || !ToCString(path, name)) {
    errno = path.empty() ? ENOENT : ENAMETOOLONG;
    return Fail(FileFailure::System);
  }
  options_ = options;
  // A FIFO or device swapped for a regular file between the look and the open is looked at
  // again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (OpenOnce(name)) return true;
    if (failure_ != FileFailure::None) return false;
  }
  errno = EAGAIN;
  return Fail(FileFailure::System);
}

bool OutputFile::OpenOnce(const char* path) {
  Destination d;
  replacing_ = false;
  mode_t mode = options_.mode & ~CurrentUmask();
  switch (d.Find(path)) {
    case Destination::Kind::ForeignLink:
      errno = EACCES;
      return Fail(FileFailure::ForeignLink);
    case Destination::Kind::Failed:
      return Fail(FileFailure::System);
    case Destination::Kind::Missing:
      break;
    case Destination::Kind::Exists:
      if (S_ISREG(d.st.st_mode)) {
        if (!WritableInPlace(d.folder, d.name, d.st)) return Fail(FileFailure::System);
        if (!options_.modeForReplacement) mode = d.st.st_mode & 07777;
        replacing_ = true;
        break;
      }
      if (options_.onlyRegular) {
        errno = EINVAL;
        return Fail(FileFailure::NotRegular);
      }
      {
        // O_NONBLOCK stays: a FIFO or device that takes no bytes is waited for through the waiter.
        int fd;
        do {
          fd = openat(d.folder, d.name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return Fail(FileFailure::System);
        struct stat st;
        if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
          close(fd);
          return false;  // looked at again
        }
        if (options_.refuseTerminals && IsTerminal(fd)) {
          close(fd);
          errno = EPERM;
          return Fail(FileFailure::System);
        }
        fd_ = fd;
        return true;
      }
  }
  folder_ = d.folder;
  d.folder = -1;
  std::memcpy(name_, d.name, sizeof name_);
  hidden_[0] = '\0';
  if (OpenTemporary()) {
    // The owner and group first, as a change of owner clears the set-ID bits. A user who may
    // not give the file away keeps it as their own.
    if (replacing_ && fchown(fd_, d.st.st_uid, d.st.st_gid) != 0) errno = 0;
    if (fchmod(fd_, mode) == 0) return true;
  }
  Fail(FileFailure::System);
  Abandon();
  return false;
}

// An unnamed file in the folder where it can be linked in later; a hidden one beside the name
// where not.
bool OutputFile::OpenTemporary() {
  if (options_.temp == TempFile::Unnamed) {
    fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      // Linked in through /proc, or by AT_EMPTY_PATH, which needs a privilege.
      char self[32];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
      struct stat st;
      if (fstatat(AT_FDCWD, self, &st, AT_SYMLINK_NOFOLLOW) == 0 || geteuid() == 0) return true;
      close(fd_);
      fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return false;
    }
  }
  return OpenNamed();
}

// A short name, so that it fits beside a name as long as a name can be.
void OutputFile::HiddenName(unsigned attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t n = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^ attempt;
  n = n * 6364136223846793005ULL + 1442695040888963407ULL;
  char* at = hidden_ + std::snprintf(hidden_, sizeof hidden_, ".textshow-");
  for (int k = 0; k < 6; ++k, n /= 36) *at++ = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
  *at = '\0';
}

bool OutputFile::OpenNamed() {
  if (options_.holdSignals) HoldSignals();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    HiddenName(attempt);
    fd_ = openat(folder_, hidden_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  hidden_[0] = '\0';
  return false;
}

bool OutputFile::Write(const uint8_t* bytes, size_t count, size_t& written) {
  if (fd_ < 0) return false;
  if (WriteAll(fd_, bytes, count, waiter_, waiterContext_, &written)) return true;
  return Fail(FileFailure::System);
}

// Gives the unnamed file a name in the folder; false with errno (EEXIST: the name is taken).
bool OutputFile::LinkUnder(const char* name) {
  if (linkat(fd_, "", folder_, name, AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  return linkat(AT_FDCWD, self, folder_, name, AT_SYMLINK_FOLLOW) == 0;
}

// The hidden file takes the name. Whatever stands there must be a regular file, or nothing:
// it is looked at as the name opens it, just before the rename.
bool OutputFile::ReplaceWithHidden() {
  const int standing = openat(folder_, name_, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (standing >= 0) {
    struct stat st;
    const bool regular = fstat(standing, &st) == 0 && S_ISREG(st.st_mode);
    close(standing);
    if (!regular) {
      errno = EINVAL;
      return Fail(FileFailure::NotRegular);
    }
  } else if (errno != ENOENT) {
    return Fail(FileFailure::System);
  }
  if (renameat(folder_, hidden_, folder_, name_) != 0) return Fail(FolderGone(folder_) ? FileFailure::NotPlaced : FileFailure::System);
  hidden_[0] = '\0';
  return true;
}

// Gives the finished file its name; an old file goes only in that one step. Where a hidden name
// stands meanwhile, the signals that end the process wait.
bool OutputFile::Place() {
  HoldSignals();
  bool placed;
  if (hidden_[0] != '\0') {
    placed = ReplaceWithHidden();
  } else if (LinkUnder(name_)) {
    placed = true;
  } else if (errno != EEXIST) {
    placed = Fail(FolderGone(folder_) ? FileFailure::NotPlaced : FileFailure::System);
  } else {
    // A link cannot replace a file: the file gets a hidden name first, which a rename puts in
    // place.
    placed = false;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      HiddenName(attempt);
      if (LinkUnder(hidden_)) {
        placed = ReplaceWithHidden();
        break;
      }
      hidden_[0] = '\0';
      if (errno != EEXIST) {
        Fail(FolderGone(folder_) ? FileFailure::NotPlaced : FileFailure::System);
        break;
      }
    }
  }
  if (placed) {
    // The new name lasts only once the folder is on disk.
    const int dir = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return placed;
}

void OutputFile::Drop() {
  if (hidden_[0] != '\0' && folder_ >= 0) unlinkat(folder_, hidden_, 0);
  hidden_[0] = '\0';
}

bool OutputFile::Close(bool complete) {
  if (fd_ < 0) return false;
  // The first failure is the one told.
  bool ok = failure_ == FileFailure::None;
  // A disk that fills up may take the writes and refuse the blocks at the sync. FIFOs and
  // devices have nothing to sync.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && ok) ok = Fail(FileFailure::System);
  if (folder_ >= 0) {
    // A new file cut short keeps what was written so far; one that failed is never named.
    if (ok && (complete || !replacing_) && !Place()) ok = false;
    Drop();
    close(folder_);
    folder_ = -1;
  }
  if (close(fd_) != 0 && errno != EINTR && ok) ok = Fail(FileFailure::System);
  fd_ = -1;
  ReleaseSignals();
  return ok;
}

namespace {

// The terminal device `fd` is open on, or nothing.
bool TerminalDevice(int fd, dev_t& device) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) return false;
  device = st.st_rdev;
  return true;
}

}  // namespace

bool IsOwnTerminal(int fd) {
  dev_t device;
  if (!TerminalDevice(fd, device)) return false;
  for (int own = STDIN_FILENO; own <= STDERR_FILENO; ++own) {
    struct stat mine;
    if (fstat(own, &mine) == 0 && S_ISCHR(mine.st_mode) && mine.st_rdev == device) return true;
  }
  // /dev/tty and /dev/console (5), the virtual consoles (4, below 64).
  return major(device) == 5 || (major(device) == 4 && minor(device) < 64);
}

bool IsTerminal(int fd) {
  dev_t device;
  if (!TerminalDevice(fd, device)) return false;
  return IsOwnTerminal(fd) || (major(device) >= 136 && major(device) <= 143);  // pseudo-terminals
}

bool FileExists(std::string_view path) {
  char name[OutputFile::kMaxPathBytes + 1];
  if (!ToCString(path, name)) return false;
  // The name itself, not what it leads to: an unreadable file or a link to nowhere is taken all
  // the same, and nothing is opened (opening a FIFO or a device can act on it).
  struct stat st;
  if (lstat(name, &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

}  // namespace textshow
