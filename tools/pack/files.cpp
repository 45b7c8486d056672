#include "pack/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/write_all.h"

namespace textshow::pack {
namespace {

// The signals that end a process from outside, held while a named file stands that must not
// be left behind; only SIGKILL still gets through.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGXCPU})
      sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A short name, so that it fits beside an output whose own name is as long as a name can be.
std::string HiddenName(const std::string& folder, unsigned attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t n = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^ attempt;
  n = n * 6364136223846793005ULL + 1442695040888963407ULL;
  std::string name = folder + "/.textshow-pack-";
  for (int k = 0; k < 6; ++k, n /= 36) name += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
  return name;
}

void SyncFolder(const std::string& folder) {
  // The new name lasts only once the folder is on disk.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool Failed(std::string& error, int fd = -1, const std::string& unlinkName = {}) {
  error = std::strerror(errno);
  const int saved = errno;
  if (fd >= 0) close(fd);
  if (!unlinkName.empty()) unlink(unlinkName.c_str());
  errno = saved;
  return false;
}

// The bytes in fd, with their mode, on disk.
bool FillAndSync(int fd, std::string_view bytes, mode_t mode) {
  return WriteAll(fd, bytes.data(), bytes.size()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
}

bool WriteNamed(const std::string& path, std::string_view bytes, mode_t mode, std::string& error) {
  const std::string folder = FolderOf(path);
  const HeldSignals held;
  std::string temp = folder + "/.textshow-pack-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failed(error);
  if (!FillAndSync(fd, bytes, mode)) return Failed(error, fd, temp);
  if (close(fd) != 0) return Failed(error, -1, temp);
  if (rename(temp.c_str(), path.c_str()) != 0) return Failed(error, -1, temp);
  SyncFolder(folder);
  return true;
}

// Gives the unnamed file fd the name; false with errno when it cannot.
bool LinkUnnamed(int fd, const std::string& name) {
  // AT_EMPTY_PATH needs a privilege that /proc/self/fd does not.
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

enum class Linked { Yes, No, CannotLink };

// A link cannot replace a file: an existing output gets the file under a hidden name first,
// which a rename then puts in its place.
Linked LinkInPlace(int fd, const std::string& path, std::string& error) {
  const HeldSignals held;
  if (LinkUnnamed(fd, path)) return Linked::Yes;
  if (errno == ENOENT || errno == EPERM) return Linked::CannotLink;
  if (errno != EEXIST) {
    Failed(error);
    return Linked::No;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = HiddenName(FolderOf(path), attempt);
    if (!LinkUnnamed(fd, temp)) {
      if (errno == EEXIST) continue;
      Failed(error);
      return Linked::No;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
      Failed(error, -1, temp);
      return Linked::No;
    }
    return Linked::Yes;
  }
  Failed(error);
  return Linked::No;
}

const char* KindOf(mode_t mode) {
  return S_ISDIR(mode)    ? "a folder"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
         : S_ISFIFO(mode) ? "a FIFO"
         : S_ISSOCK(mode) ? "a socket"
                          : "no regular file";
}

}  // namespace

ReadResult ReadAtMost(int fd, size_t limit, std::string& bytes, std::string& error) {
  bytes.clear();
  char buffer[65536];
  while (bytes.size() <= limit) {
    const size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
    const ssize_t got = read(fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return ReadResult::Failed;
    }
    if (got == 0) return ReadResult::Done;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  bytes.clear();
  return ReadResult::TooLarge;
}

ReadResult ReadFileAtMost(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return ReadResult::Failed;
  }
  const ReadResult result = ReadAtMost(fd, limit, bytes, error);
  close(fd);
  return result;
}

std::string ResolveOutput(const std::string& name, Output& output) {
  output = {};
  if (name == "-") {
    output.toStandardOutput = true;
    return {};
  }
  if (!name.empty() && name.back() == '/') return "the name ends in /, so it names a folder; give a file's name";
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::strerror(errno);
    output.path = name;
    return {};
  }
  const char* leftAlone = ", which is left as it is (- writes to standard output)";
  if (S_ISREG(st.st_mode)) {
    output.path = name;
    return {};
  }
  if (!S_ISLNK(st.st_mode)) return std::string("it is ") + KindOf(st.st_mode) + ", not a regular file" + leftAlone;
  if (stat(name.c_str(), &st) != 0)
    return std::string("it is a symbolic link to a file that cannot be reached (") + std::strerror(errno) +
           "); give the file's own name";
  if (!S_ISREG(st.st_mode))
    return std::string("it is a symbolic link to ") + KindOf(st.st_mode) + ", not to a regular file" + leftAlone;
  char resolved[PATH_MAX];
  if (realpath(name.c_str(), resolved) == nullptr) return std::strerror(errno);
  output.path = resolved;
  return {};
}

bool WriteOutput(const Output& output, std::string_view bytes, mode_t mode, std::string& error, TempFile temp) {
  if (output.toStandardOutput) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()) || Failed(error);
  const mode_t mask = umask(0);
  umask(mask);
  mode &= ~mask;
  if (temp == TempFile::Unnamed) {
    const int fd = open(FolderOf(output.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Failed(error);
    if (fd >= 0) {
      if (!FillAndSync(fd, bytes, mode)) return Failed(error, fd);
      const Linked linked = LinkInPlace(fd, output.path, error);
      close(fd);
      if (linked == Linked::No) return false;
      if (linked == Linked::Yes) {
        SyncFolder(FolderOf(output.path));
        return true;
      }
      // Without /proc and the privilege for AT_EMPTY_PATH the file cannot be named.
    }
  }
  return WriteNamed(output.path, bytes, mode, error);
}

}  // namespace textshow::pack
