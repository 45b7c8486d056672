// Writing every byte to a handle. A pipe or a device opened for overlapped writes may take
// none for a long time: the write then waits through a waiter, which serves keys and control
// events meanwhile and may give the write up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/windows_api.h"

namespace textshow::windows {

// Waits until `event` (a pending write's) is signalled or something else needs the program:
// true to go on waiting, false to give the write up.
using WaitForRoom = bool (*)(HANDLE event, void* context);

// All `count` bytes to `handle`; each byte taken is added to *written as it goes. An
// overlapped handle is waited for through `waiter` (without one, as long as it takes).
bool WriteAll(HANDLE handle, bool overlapped, const void* bytes, size_t count, size_t* written = nullptr,
              WaitForRoom waiter = nullptr, void* context = nullptr);

}  // namespace textshow::windows
