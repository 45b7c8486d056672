#include "output/output_stream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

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

bool OutputStream::OpenFile(std::string_view path) {
  char name[kMaxPathBytes + 1];
  if (IsOpen() || path.empty() || !ToCString(path, name)) return false;
  int fd;
  do {
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  kind_ = Kind::File;
  fd_ = fd;
  failed_ = false;
  used_ = 0;
  return true;
}

bool OutputStream::OpenPrinter(Machine& machine) {
  if (IsOpen() || !machine.PrinterOpen()) return false;
  kind_ = Kind::Printer;
  machine_ = &machine;
  failed_ = false;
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

void OutputStream::Flush() {
  if (!failed_ && used_ > 0 && !WriteAll(fd_, buffer_, used_)) failed_ = true;
  used_ = 0;
}

bool OutputStream::Close() {
  switch (kind_) {
    case Kind::Closed:
      return false;
    case Kind::Printer:
      if (!machine_->PrinterClose()) failed_ = true;
      machine_ = nullptr;
      break;
    case Kind::File:
      Flush();
      // A disk that fills up may take the writes and refuse the blocks at the sync. FIFOs and
      // devices have nothing to sync.
      if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) failed_ = true;
      if (close(fd_) != 0 && errno != EINTR) failed_ = true;
      fd_ = -1;
      break;
  }
  kind_ = Kind::Closed;
  return !failed_;
}

}  // namespace textshow
