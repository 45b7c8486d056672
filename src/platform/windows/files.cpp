#include "platform/windows/files.h"

#include <cstring>
#include <cwchar>

#include "document/cp437.h"

namespace textshow::windows {
namespace {

// These errors say that the name stands for nothing. Others, such as denied access, leave open
// that something is there, and callers treat it as existing.
bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH ||
         error == ERROR_BAD_NET_NAME || error == ERROR_DIRECTORY;
}

// The folder part of a path with its separator ("" for a bare name).
size_t FolderLength(const wchar_t* path) {
  // The last separator wins: "a\b\c.txt" gives 4. A colon counts only as the second character, so
  // "C:out.txt" gives 2 and the new file stays in that drive's current folder.
  size_t length = 0;
  for (size_t i = 0; path[i] != 0; ++i)
    if (path[i] == L'\\' || path[i] == L'/' || (i == 1 && path[i] == L':')) length = i + 1;
  return length;
}

}  // namespace

bool PathFromCp437(std::string_view name, WidePath& out) {
  // Each byte becomes one UTF-16 unit, so this single test also leaves room for the terminating
  // zero.
  if (name.size() >= kMaxPath) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    // A zero inside the name would end the path early and make it name something else. After a
    // false return, `out` may be partly filled and unterminated.
    if (b == 0) return false;
    out[i] = static_cast<wchar_t>(b < 0x80 ? b : CodePointOf(b));
  }
  out[name.size()] = 0;
  return true;
}

bool PathFromUtf8(std::string_view name, WidePath& out) {
  // MultiByteToWideChar reports a length of 0 as an error, so the empty name is answered before
  // it.
  if (name.empty()) {
    out[0] = 0;
    return true;
  }
  // The limit counts bytes, not characters: 400 characters of three bytes each are 1200 bytes and
  // are refused, though they would need only 400 units.
  if (name.size() >= kMaxPath || name.find('\0') != std::string_view::npos) return false;
  // With an explicit length the call writes no terminating zero. One unit is held back for it, and
  // it is added below.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), out,
                                    static_cast<int>(kMaxPath - 1));
  if (n <= 0) return false;
  out[n] = 0;
  return true;
}

const char* ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_DIRECTORY:
      return "Is a directory";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    default:
      break;
  }
  // The buffer is shared by all calls, so a text returned from it lasts only until the next call
  // that gets this far.
  static char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                 sizeof text, nullptr);
  if (n == 0) {
    const char digits[] = "0123456789";
    const char prefix[] = "Windows error ";
    size_t at = sizeof prefix - 1;
    std::memcpy(text, prefix, at);
    char reversed[12];
    size_t k = 0;
    // The digits come out last first and are then turned round: 1234 is stored as "4321" and read
    // back from its end. The do loop gives 0 its one digit.
    do reversed[k++] = digits[error % 10]; while ((error /= 10) != 0);
    while (k > 0) text[at++] = reversed[--k];
    text[at] = 0;
    return text;
  }
  // The system's text ends with a full stop and a line end, which a message of ours adds itself.
  size_t end = n;
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '.'))
    --end;
  text[end] = 0;
  return text;
}

bool FileExists(const wchar_t* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
  return !IsNotFound(GetLastError());
}

bool IsConsole(const wchar_t* path) {
  // Its mode can be read only through a handle that may read ("CON" is then the input).
  const HANDLE probe = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  DWORD mode;
  const bool console = GetFileType(probe) == FILE_TYPE_CHAR && GetConsoleMode(probe, &mode);
  CloseHandle(probe);
  return console;
}

HANDLE CreateBeside(const wchar_t* target, WidePath& name) {
  const size_t folder = FolderLength(target);
  // The 40 units cover the longest name made below: with a ten-digit process id and a five-digit
  // number it takes 30, and its zero one more.
  if (folder + 40 >= kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::wmemcpy(name, target, folder);
  const DWORD pid = GetCurrentProcessId();
  // Only a name already taken leads to another attempt, with the next number; any other error
  // would come back each time and ends the loop.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    swprintf(name + folder, kMaxPath - folder, L"~textshow-%lu-%u.tmp", static_cast<unsigned long>(pid),
             (GetTickCount() + attempt) & 0xFFFF);
    // CREATE_NEW never opens a file that is already there. DELETE access is what lets
    // KeepWhenClosed set and lift the deletion mark through this handle.
    const HANDLE h = CreateFileW(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // Where it cannot be made to vanish by itself, it is removed by name at the end.
      KeepWhenClosed(h, false);
      return h;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  name[0] = 0;
  return INVALID_HANDLE_VALUE;
}

bool KeepWhenClosed(HANDLE file, bool keep) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = keep ? FALSE : TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

bool PutInPlace(const wchar_t* replacement, const wchar_t* target) {
  const DWORD old = GetFileAttributesW(target);
  // ReplaceFileW is tried first because it carries the old file's attributes and permissions over.
  // Where it fails or there is no old file, a plain move follows.
  if (old != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileW(target, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                   nullptr, nullptr)) {
    return true;
  }
  if (!MoveFileExW(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
  // A moved file would stay hidden, as CreateBeside made it, so it gets the old file's attributes
  // or the normal ones.
  SetFileAttributesW(target, old != INVALID_FILE_ATTRIBUTES ? old : FILE_ATTRIBUTE_NORMAL);
  return true;
}

bool OutputFile::Open(std::string_view path) {
  WidePath name;
  if (IsOpen() || path.empty() || !PathFromCp437(path, name)) return false;
  failed_ = false;
  replacing_ = false;
  overlapped_ = false;
  notPlaced_ = false;
  const DWORD attributes = GetFileAttributesW(name);
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError());
  if (!missing) {
    // The read-only attribute by itself too: a system that lets this user open such a file for
    // writing (wine run by root) must not replace it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
      return false;
    }
    // Opened for writing first, so that a file that cannot be written fails now rather than at
    // the end of the job; a pipe or a device is then written through this handle.
    const HANDLE h = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
      if (IsConsole(name)) {
        CloseHandle(h);
        return false;
      }
      handle_ = h;
      overlapped_ = true;
      disk_ = false;
      return true;
    }
    CloseHandle(h);
    // A file another program holds open for writing, or without letting it go, cannot be
    // replaced: refused now rather than at the end of the job.
    const HANDLE probe = CreateFileW(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
  } else {
    // A name Windows cannot make is refused now, not after the job.
    const HANDLE probe = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
  }
  // A new file as a replacement: both are written beside the name and take it only at the
  // close, so that an ending in the middle of the job leaves nothing under it.
  if (GetFullPathNameW(name, kMaxPath, target_, nullptr) - 1 >= kMaxPath - 1) return false;
  handle_ = CreateBeside(target_, replacement_);
  if (!IsOpen()) return false;
  disk_ = true;
  replacing_ = !missing;
  named_ = true;
  return true;
}

bool OutputFile::Write(const uint8_t* bytes, size_t count, size_t& written) {
  if (!IsOpen() || failed_) return false;
  if (WriteAll(handle_, overlapped_, bytes, count, &written, waiter_, waiterContext_)) return true;
  // One failed write ends the output: later writes are refused, and Close cannot report success or
  // replace the old file.
  failed_ = true;
  return false;
}

bool OutputFile::Close(bool complete) {
  if (!IsOpen()) return false;
  bool ok = !failed_;
  // A disk that fills up may take the writes and refuse them at the flush.
  if (disk_ && !FlushFileBuffers(handle_)) ok = false;
  if (named_) {
    // A new file cut short by the reader keeps what was written; a replacement only when whole.
    bool keep = false;
    if (ok && (complete || !replacing_)) {
      keep = KeepWhenClosed(handle_, true);
      if (!keep) ok = false;
    }
    if (!CloseHandle(handle_)) ok = false;
    if (keep) {
      // A new file takes only a free name.
      const bool placed = replacing_ ? PutInPlace(replacement_, target_)
                                     : MoveFileExW(replacement_, target_, MOVEFILE_WRITE_THROUGH) != 0;
      if (!placed) {
        ok = false;
        notPlaced_ = true;
        DeleteFileW(replacement_);
      }
    } else {
      DeleteFileW(replacement_);  // where it could not be made to vanish by itself
    }
    replacing_ = named_ = false;
  } else if (!CloseHandle(handle_)) {
    ok = false;
  }
  handle_ = INVALID_HANDLE_VALUE;
  return ok;
}

void OutputFile::Abandon() {
  if (!IsOpen()) return;
  // Not kept: the new file vanishes as its handle closes.
  CloseHandle(handle_);
  if (named_) DeleteFileW(replacement_);
  handle_ = INVALID_HANDLE_VALUE;
  replacing_ = named_ = false;
}

}  // namespace textshow::windows
