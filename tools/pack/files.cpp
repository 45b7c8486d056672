/*
 * Reads inputs whole into memory up to a limit, and writes a result so that an existing file is
 * replaced instead of being overwritten in place. Output goes through two steps in a fixed order:
 * ResolveOutput checks the name and fills an Output, and WriteOutput later writes to what that
 * Output says. The disk may change between the two, so WriteOutput has the file checked again as
 * it is opened. System failures come back as the text of errno, taken before another call can
 * change it.
 */
#include "pack/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/posix/files.h"
#include "platform/posix/write_all.h"

namespace textshow::pack {
namespace {

// Returns false so that it can stand after || in a return statement: a failed call then sets the
// message and gives the result in one expression.
bool Failed(std::string& error) {
  error = std::strerror(errno);
  return false;
}

constexpr const char* kForeignLink =
    "it is a symbolic link of another user's in a folder that others may write to, which is not followed; give the "
    "file's own name";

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
    // Asks for one byte beyond the limit, which tells a full input from one too large. With a
    // limit of 10, a file of 10 bytes leaves room for one more read, which gives 0 and ends in
    // Done; a file of 11 brings the size to 11, ends the loop and is TooLarge.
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
  // An oversized input hands back no bytes, whereas a failed read leaves those that came before
  // it, so callers must go by the result.
  bytes.clear();
  return ReadResult::TooLarge;
}

ReadResult ReadFileAtMost(const std::string& path, size_t limit, std::string& bytes, std::string& error,
                          FileKind kind) {
  // Opening a FIFO waits for its writer; without blocking it is opened at once and then told.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (kind == FileKind::Regular ? O_NONBLOCK : 0));
  if (fd < 0) {
    error = std::strerror(errno);
    return ReadResult::Failed;
  }
  if (kind == FileKind::Regular) {
    struct stat st;
    // Looks at the open descriptor and not at the path, so the file checked is the very one that
    // is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = std::string("it is ") + KindOf(st.st_mode) + ", not a program file";
      close(fd);
      return ReadResult::Failed;
    }
    // Non-blocking mode was wanted for the opening alone; the reads go on in the ordinary way.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
  // Refused here already, before anything is read; the writer refuses it again where it opens it.
  Destination destination;
  if (destination.Find(name.c_str()) == Destination::Kind::ForeignLink) return kForeignLink;
  struct stat st;
  // lstat sees a link itself where stat would follow it. A name that does not exist yet is fine,
  // as the file will be made; any other error is reported.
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
  // Follows the link now, so that st describes its target from here on.
  if (stat(name.c_str(), &st) != 0)
    return std::string("it is a symbolic link to a file that cannot be reached (") + std::strerror(errno) +
           "); give the file's own name";
  if (!S_ISREG(st.st_mode))
    return std::string("it is a symbolic link to ") + KindOf(st.st_mode) + ", not to a regular file" + leftAlone;
  char resolved[PATH_MAX];
  // The target's own path is kept because a rename onto the link's name would replace the link and
  // leave the target as it was.
  if (realpath(name.c_str(), resolved) == nullptr) return std::strerror(errno);
  output.path = resolved;
  return {};
}

bool WriteOutput(const Output& output, std::string_view bytes, mode_t mode, std::string& error, TempFile temp) {
  if (output.toStandardOutput) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()) || Failed(error);
  OutputOptions options;
  options.mode = mode;
  options.modeForReplacement = true;
  options.onlyRegular = true;
  options.holdSignals = true;
  options.temp = temp == TempFile::Named ? textshow::TempFile::Named : textshow::TempFile::Unnamed;
  OutputFile file;
  size_t written = 0;
  const bool ok = file.Open(output.path, options) &&
                  file.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), written) && file.Close(true);
  // Reached after success and after a step that failed alike, since && skips Close(true) when Open
  // or Write fails.
  file.Close(false);
  switch (file.Failure()) {
    case FileFailure::None:
      return ok;
    case FileFailure::ForeignLink:
      error = kForeignLink;
      return false;
    case FileFailure::NotRegular:
      error = "it is no regular file any more, and is left as it is";
      return false;
    case FileFailure::NotPlaced:
      error = "its folder was removed before the file could be named there";
      return false;
    case FileFailure::System:
      error = std::strerror(file.Error());
      return false;
  }
  // Only a value outside the enumeration gets past the switch.
  return false;
}

}  // namespace textshow::pack
