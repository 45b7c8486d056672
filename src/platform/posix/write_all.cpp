/*
 * Moves a cursor through the buffer as write() accepts parts of it, and sorts failures into those
 * worth another try and those that end the call.
 */
#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace textshow {

bool WriteAll(int fd, const void* bytes, size_t count, WaitForRoom wait, void* context, size_t* written) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd, at, count);
    if (n > 0) {
      at += n;
      count -= static_cast<size_t>(n);
      if (written != nullptr) *written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (wait != nullptr) {
        if (!wait(fd, context)) return false;
      } else {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, -1);
      }
    } else {
      // A write that returns 0 ends here as well, so the loop cannot spin without progress.
      return false;
    }
  }
  return true;
}

}  // namespace textshow
