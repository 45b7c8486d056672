#include "platform/windows/write_all.h"

namespace textshow::windows {
namespace {

// One overlapped write; `done` the bytes it took, also when it failed or was given up.
bool WriteOverlapped(HANDLE handle, const uint8_t* bytes, DWORD size, WaitForRoom waiter, void* context, DWORD& done) {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED ov{};
  // A pipe or device has no position; appending is the file's own business.
  ov.Offset = ov.OffsetHigh = 0xFFFFFFFF;
  ov.hEvent = event;
  ResetEvent(event);
  done = 0;
  if (WriteFile(handle, bytes, size, &done, &ov)) return true;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  while (!GetOverlappedResult(handle, &ov, &done, FALSE)) {
    if (GetLastError() != ERROR_IO_INCOMPLETE) return false;
    if (waiter ? !waiter(event, context) : WaitForSingleObject(event, INFINITE) == WAIT_FAILED) {
      CancelIoEx(handle, &ov);
      // What the device took before the cancel is taken all the same.
      GetOverlappedResult(handle, &ov, &done, TRUE);
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteAll(HANDLE handle, bool overlapped, const void* data, size_t count, size_t* written, WaitForRoom waiter,
              void* context) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD done = 0;
    const bool ok = overlapped ? WriteOverlapped(handle, bytes, chunk, waiter, context, done)
                               : WriteFile(handle, bytes, chunk, &done, nullptr) != 0;
    if (written) *written += done;
    if (!ok || done == 0) return false;
    bytes += done;
    count -= done;
  }
  return true;
}

}  // namespace textshow::windows
