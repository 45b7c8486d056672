// The one loop that writes bytes to a descriptor: through short writes and interruptions, and,
// on a descriptor that would block, waiting for room. Only calls that a signal handler may make,
// so that the fatal-signal path can use it too.
#pragma once

#include <cstddef>

namespace textshow {

// Called while the descriptor takes no bytes (EAGAIN); false gives up the write.
using WaitForRoom = bool (*)(int fd, void* context);

// True when every byte was written. Without a waiter a full descriptor is polled for room as
// long as it takes. `written`, when given, has every byte added as it is written, before each
// wait: a caller whose wait may end the process can tell how far the write came.
bool WriteAll(int fd, const void* bytes, size_t count, WaitForRoom wait = nullptr, void* context = nullptr,
              size_t* written = nullptr);

}  // namespace textshow
