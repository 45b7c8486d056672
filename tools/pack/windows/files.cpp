// The tool's files (pack/files.h) on Windows, over the platform's file service: names in UTF-8,
// an output made beside its final name, never seen half written, and put in place in one step.
#include <io.h>

#include <algorithm>

#include "pack/files.h"
#include "platform/windows/files.h"

namespace textshow::pack {
namespace {

using windows::WidePath;

// The default code is fetched where Failed is called, so no other system call may come between the
// failure and it; where a handle must be closed first, the caller saves the code and passes it.
// The result is always false, so a bool function can return the call itself.
bool Failed(std::string& error, DWORD code = GetLastError()) {
  error = windows::ErrorText(code);
  return false;
}

// Reads to the end of h but leaves it open for the caller. The buffer is static and shared by all
// calls, so two reads must not run at once. After Failed, bytes may hold the part read so far.
ReadResult ReadHandle(HANDLE h, size_t limit, std::string& bytes, std::string& error) {
  bytes.clear();
  static char buffer[65536];
  while (bytes.size() <= limit) {
    // One byte beyond the limit is asked for, to tell a full file from one too large. With limit
    // 100, a file of 100 bytes gives 100, then a read of 1 gives 0 and the result is Done; a file
    // of 101 fills all 101, which ends the loop as TooLarge.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - bytes.size()));
    DWORD got = 0;
    if (!ReadFile(h, buffer, want, &got, nullptr)) {
      const DWORD code = GetLastError();
      // A pipe whose writer has closed its end reports an error where a file reports zero bytes;
      // both are the normal end of input.
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return ReadResult::Done;
      Failed(error, code);
      return ReadResult::Failed;
    }
    if (got == 0) return ReadResult::Done;
    bytes.append(buffer, got);
  }
  bytes.clear();
  return ReadResult::TooLarge;
}

// What an existing name that is no regular file is, as the POSIX tool says it.
const char* KindOf(const wchar_t* path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  // Access 0 asks only about the object and reads nothing. A name that cannot be opened gives
  // nullptr just as a regular file does, so nullptr means no more than that no other kind was
  // found.
  const HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_CHAR ? "a character device" : type == FILE_TYPE_PIPE ? "a pipe" : nullptr;
}

std::string Utf8Of(const wchar_t* path) {
  // A UTF-16 unit takes at most three bytes in UTF-8, so four for each leaves room for the longest
  // path. The count n includes the closing zero, which is dropped.
  char out[4 * windows::kMaxPath];
  const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

ReadResult ReadAtMost(int fd, size_t limit, std::string& bytes, std::string& error) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    Failed(error, ERROR_INVALID_HANDLE);
    return ReadResult::Failed;
  }
  // The handle still belongs to fd, so it is not closed here.
  return ReadHandle(h, limit, bytes, error);
}

ReadResult ReadFileAtMost(const std::string& path, size_t limit, std::string& bytes, std::string& error,
                          FileKind kind) {
  WidePath name;
  if (!windows::PathFromUtf8(path, name)) {
    Failed(error, ERROR_INVALID_NAME);
    return ReadResult::Failed;
  }
  // Opening a folder this way would fail with a mere "access denied", so it is told apart first. A
  // missing file passes this test and gets its error from CreateFileW.
  const DWORD attributes = GetFileAttributesW(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Failed(error, ERROR_DIRECTORY);
    return ReadResult::Failed;
  }
  const HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Failed(error);
    return ReadResult::Failed;
  }
  // The type can be asked only of an open handle, so a device or pipe is opened, then closed
  // unread.
  if (kind == FileKind::Regular && GetFileType(h) != FILE_TYPE_DISK) {
    error = "it is a device or a pipe, not a program file";
    CloseHandle(h);
    return ReadResult::Failed;
  }
  const ReadResult result = ReadHandle(h, limit, bytes, error);
  CloseHandle(h);
  return result;
}

// Settles where WriteOutput will write. An empty result means success; otherwise it is the message
// to show, and output holds no path.
std::string ResolveOutput(const std::string& name, Output& output) {
  output = {};
  if (name == "-") {
    output.toStandardOutput = true;
    return {};
  }
  if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
    return "the name ends in /, so it names a folder; give a file's name";
  WidePath path;
  if (!windows::PathFromUtf8(name, path)) return windows::ErrorText(ERROR_INVALID_NAME);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (windows::FileExists(path)) return windows::ErrorText(GetLastError());
    output.path = name;
    return {};
  }
  const char* leftAlone = ", which is left as it is (- writes to standard output)";
  // Any reparse point is taken for a link and followed to its end.
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link) {
    if (const char* kind = KindOf(path, attributes)) return std::string("it is ") + kind + ", not a regular file" + leftAlone;
    output.path = name;
    return {};
  }
  // A link: the file it leads to is replaced, so that the link stays.
  const HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::string("it is a symbolic link to a file that cannot be reached (") +
           windows::ErrorText(GetLastError()) + "); give the file's own name";
  WidePath target;
  const DWORD n = GetFinalPathNameByHandleW(h, target, windows::kMaxPath, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  // When the buffer is too small the result is the size needed, not an error of 0, so both cases
  // are tested before target is used.
  if (n == 0 || n >= windows::kMaxPath) return windows::ErrorText(GetLastError());
  const DWORD targetAttributes = GetFileAttributesW(target);
  // Unreadable attributes are the value with all bits set, which would pass for a folder; 0 leaves
  // the question to the file type.
  if (const char* kind = KindOf(target, targetAttributes == INVALID_FILE_ATTRIBUTES ? 0 : targetAttributes))
    return std::string("it is a symbolic link to ") + kind + ", not to a regular file" + leftAlone;
  output.path = Utf8Of(target);
  return {};
}

// The file is made hidden beside the output and vanishes by itself unless it is finished; the
// mode has no meaning for a Windows file.
bool WriteOutput(const Output& output, std::string_view bytes, mode_t, std::string& error, TempFile) {
  if (output.toStandardOutput) {
    // Failed runs only when the write fails, and its false becomes the result.
    return windows::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), false, bytes.data(), bytes.size()) || Failed(error);
  }
  WidePath target, temporary;
  if (!windows::PathFromUtf8(output.path, target)) return Failed(error, ERROR_INVALID_NAME);
  const HANDLE h = windows::CreateBeside(target, temporary);
  if (h == INVALID_HANDLE_VALUE) return Failed(error);
  // The bytes are flushed to disk before the file is marked to be kept, so a failure up to here
  // leaves the old output untouched. The code is saved first below, as CloseHandle and DeleteFileW
  // may overwrite it.
  if (!windows::WriteAll(h, false, bytes.data(), bytes.size()) || !FlushFileBuffers(h) ||
      !windows::KeepWhenClosed(h, true)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    DeleteFileW(temporary);
    return Failed(error, code);
  }
  // The file is closed before it takes the final name; if closing fails, it is not put in place at
  // all.
  if (!CloseHandle(h) || !windows::PutInPlace(temporary, target)) {
    const DWORD code = GetLastError();
    DeleteFileW(temporary);
    return Failed(error, code);
  }
  return true;
}

}  // namespace textshow::pack
