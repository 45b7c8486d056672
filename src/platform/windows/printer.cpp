#include "platform/windows/printer.h"

#include <winspool.h>

#include <cwchar>

#include "platform/windows/files.h"

namespace textshow::windows {
namespace {

// The spooler is loaded only when a queue is asked for: most runs never print, and a start
// that loads it takes longer.
struct Spooler {
  decltype(&::OpenPrinterW) open = nullptr;
  decltype(&::ClosePrinter) close = nullptr;
  decltype(&::GetPrinterW) get = nullptr;
  decltype(&::StartDocPrinterW) startDoc = nullptr;
  decltype(&::EndDocPrinter) endDoc = nullptr;
  decltype(&::WritePrinter) write = nullptr;
};

const Spooler* LoadSpooler() {
  static Spooler spooler;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (const HMODULE dll = LoadLibraryW(L"winspool.drv")) {
      spooler.open = reinterpret_cast<decltype(spooler.open)>(reinterpret_cast<void*>(GetProcAddress(dll, "OpenPrinterW")));
      spooler.close = reinterpret_cast<decltype(spooler.close)>(reinterpret_cast<void*>(GetProcAddress(dll, "ClosePrinter")));
      spooler.get = reinterpret_cast<decltype(spooler.get)>(reinterpret_cast<void*>(GetProcAddress(dll, "GetPrinterW")));
      spooler.startDoc =
          reinterpret_cast<decltype(spooler.startDoc)>(reinterpret_cast<void*>(GetProcAddress(dll, "StartDocPrinterW")));
      spooler.endDoc = reinterpret_cast<decltype(spooler.endDoc)>(reinterpret_cast<void*>(GetProcAddress(dll, "EndDocPrinter")));
      spooler.write = reinterpret_cast<decltype(spooler.write)>(reinterpret_cast<void*>(GetProcAddress(dll, "WritePrinter")));
    }
  }
  const bool whole = spooler.open && spooler.close && spooler.get && spooler.startDoc && spooler.endDoc && spooler.write;
  return whole ? &spooler : nullptr;
}

// A queue's state as the BIOS status byte: the spooler takes a job while the printer is busy or
// paused, but not while it is out of paper, offline or in error.
uint8_t QueueStatus(const Spooler& s, HANDLE printer) {
  DWORD needed = 0;
  s.get(printer, 6, nullptr, 0, &needed);
  PRINTER_INFO_6 info{};
  if (needed > sizeof info || !s.get(printer, 6, reinterpret_cast<BYTE*>(&info), sizeof info, &needed)) {
    return Printer::kReadyStatus;
  }
  if (info.dwStatus & PRINTER_STATUS_PAPER_OUT) return Printer::kPaperOutStatus;
  if (info.dwStatus & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_ERROR | PRINTER_STATUS_NOT_AVAILABLE)) {
    return Printer::kNotReadyStatus;
  }
  return Printer::kReadyStatus;
}

// An existing file on a disk: a device name (LPT1) has attributes too, but is none.
bool IsDiskFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk;
}

}  // namespace

Printer::Printer(const wchar_t* setting) : setting_(setting && *setting ? setting : L"LPT1") {}

bool Printer::IsQueue() {
  const Spooler* s = LoadSpooler();
  if (!s) return false;
  HANDLE printer = nullptr;
  if (!s->open(const_cast<wchar_t*>(setting_), &printer, nullptr)) return false;
  s->close(printer);
  return true;
}

uint8_t Printer::Status() {
  if (IsOpen()) return kReadyStatus;
  if (IsCommand() || IsDiskFile(setting_)) return kReadyStatus;
  if (const Spooler* s = LoadSpooler()) {
    HANDLE printer = nullptr;
    if (s->open(const_cast<wchar_t*>(setting_), &printer, nullptr)) {
      const uint8_t status = QueueStatus(*s, printer);
      s->close(printer);
      return status;
    }
  }
  // A device is ready when it takes a writer.
  const HANDLE h = CreateFileW(setting_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNotReadyStatus;
  CloseHandle(h);
  return kReadyStatus;
}

bool Printer::Open() {
  if (IsOpen()) return false;
  failed_ = false;
  if (IsCommand()) return StartCommand();
  if (IsDiskFile(setting_)) {
    handle_ = CreateFileW(setting_, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    kind_ = Kind::File;
    return true;
  }
  if (IsQueue()) {
    const Spooler* s = LoadSpooler();
    if (!s->open(const_cast<wchar_t*>(setting_), &handle_, nullptr)) return false;
    DOC_INFO_1W doc{const_cast<wchar_t*>(L"textshow"), nullptr, const_cast<wchar_t*>(L"RAW")};
    if (s->startDoc(handle_, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
      s->close(handle_);
      handle_ = INVALID_HANDLE_VALUE;
      return false;
    }
    kind_ = Kind::Queue;
    return true;
  }
  if (IsConsole(setting_)) return false;
  handle_ = CreateFileW(setting_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  kind_ = Kind::Device;
  return true;
}

// The command's input is a pipe of which our end is written overlapped, so that a command that
// reads nothing never blocks the program; its own output goes nowhere, as it would draw over
// the screen. A process group of its own keeps Ctrl-C away from it: the viewer closes the pipe
// and waits.
bool Printer::StartCommand() {
  static unsigned serial = 0;
  wchar_t pipeName[80];
  swprintf(pipeName, 80, L"\\\\.\\pipe\\textshow-printer-%lu-%u", static_cast<unsigned long>(GetCurrentProcessId()),
           ++serial);
  const HANDLE ours = CreateNamedPipeW(pipeName, PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE theirs = CreateFileW(pipeName, GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                  nullptr);
  static wchar_t commandLine[32768];
  wchar_t interpreter[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ComSpec", interpreter, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) wcscpy(interpreter, L"cmd.exe");
  swprintf(commandLine, 32768, L"\"%ls\" /d /c %ls", interpreter, setting_ + 1);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = theirs;
  start.hStdOutput = null;
  start.hStdError = null;
  PROCESS_INFORMATION process{};
  const bool started = theirs != INVALID_HANDLE_VALUE && null != INVALID_HANDLE_VALUE &&
                       CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                      nullptr, &start, &process);
  if (theirs != INVALID_HANDLE_VALUE) CloseHandle(theirs);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  if (!started) {
    CloseHandle(ours);
    return false;
  }
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  handle_ = ours;
  kind_ = Kind::Command;
  return true;
}

bool Printer::Write(const uint8_t* bytes, size_t count) {
  bool ok = false;
  switch (kind_) {
    case Kind::Closed:
      return false;
    case Kind::File:
      ok = WriteAll(handle_, false, bytes, count);
      break;
    case Kind::Device:
    case Kind::Command:
      ok = WriteAll(handle_, true, bytes, count, nullptr, waiter_, waiterContext_);
      break;
    case Kind::Queue: {
      const Spooler* s = LoadSpooler();
      ok = true;
      while (ok && count > 0) {
        DWORD done = 0;
        ok = s->write(handle_, const_cast<uint8_t*>(bytes), static_cast<DWORD>(count), &done) && done > 0;
        bytes += done;
        count -= done;
      }
      break;
    }
  }
  if (!ok) failed_ = true;
  return ok;
}

// Waits for the command to end; a command given up is ended.
bool Printer::WaitForCommand() {
  for (;;) {
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      DWORD code = 1;
      GetExitCodeProcess(process_, &code);
      return code == 0;
    }
    if (waiter_ ? !waiter_(process_, waiterContext_) : WaitForSingleObject(process_, INFINITE) == WAIT_FAILED) break;
  }
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, 1000);
  return false;
}

bool Printer::Close() {
  if (!IsOpen()) return false;
  bool ok = !failed_;
  switch (kind_) {
    case Kind::File:
      // A file on a full disk may take the writes and fail only here.
      if (!FlushFileBuffers(handle_)) ok = false;
      [[fallthrough]];
    case Kind::Device:
      if (!CloseHandle(handle_)) ok = false;
      break;
    case Kind::Command:
      // The end of its input tells the command to finish.
      CloseHandle(handle_);
      if (failed_) TerminateProcess(process_, 1);
      if (!WaitForCommand()) ok = false;
      CloseHandle(process_);
      process_ = nullptr;
      break;
    case Kind::Queue: {
      const Spooler* s = LoadSpooler();
      if (!s->endDoc(handle_)) ok = false;
      s->close(handle_);
      break;
    }
    case Kind::Closed:
      break;
  }
  handle_ = INVALID_HANDLE_VALUE;
  kind_ = Kind::Closed;
  return ok;
}

}  // namespace textshow::windows
