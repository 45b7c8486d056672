#include "platform/windows/printer.h"

#include <winspool.h>

#include <cstdio>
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
  decltype(&::GetDefaultPrinterW) getDefault = nullptr;
};

// The drawing functions, loaded as the spooler is.
struct Gdi {
  decltype(&::CreateDCW) createDc = nullptr;
  decltype(&::DeleteDC) deleteDc = nullptr;
  decltype(&::StartDocW) startDoc = nullptr;
  decltype(&::EndDoc) endDoc = nullptr;
  decltype(&::AbortDoc) abortDoc = nullptr;
  decltype(&::StartPage) startPage = nullptr;
  decltype(&::EndPage) endPage = nullptr;
  decltype(&::GetDeviceCaps) getDeviceCaps = nullptr;
  decltype(&::CreateFontIndirectW) createFont = nullptr;
  decltype(&::SelectObject) selectObject = nullptr;
  decltype(&::DeleteObject) deleteObject = nullptr;
  decltype(&::ExtTextOutW) textOut = nullptr;
  decltype(&::SetBkMode) setBkMode = nullptr;
  decltype(&::SetTextColor) setTextColor = nullptr;
};

template <typename F>
void Load(HMODULE dll, F& function, const char* name) {
  function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

const Gdi* LoadGdi() {
  static Gdi gdi;
  static bool tried = false;
  static bool whole = false;
  if (!tried) {
    tried = true;
    if (const HMODULE dll = LoadLibraryW(L"gdi32.dll")) {
      Load(dll, gdi.createDc, "CreateDCW");
      Load(dll, gdi.deleteDc, "DeleteDC");
      Load(dll, gdi.startDoc, "StartDocW");
      Load(dll, gdi.endDoc, "EndDoc");
      Load(dll, gdi.abortDoc, "AbortDoc");
      Load(dll, gdi.startPage, "StartPage");
      Load(dll, gdi.endPage, "EndPage");
      Load(dll, gdi.getDeviceCaps, "GetDeviceCaps");
      Load(dll, gdi.createFont, "CreateFontIndirectW");
      Load(dll, gdi.selectObject, "SelectObject");
      Load(dll, gdi.deleteObject, "DeleteObject");
      Load(dll, gdi.textOut, "ExtTextOutW");
      Load(dll, gdi.setBkMode, "SetBkMode");
      Load(dll, gdi.setTextColor, "SetTextColor");
      whole = gdi.createDc && gdi.deleteDc && gdi.startDoc && gdi.endDoc && gdi.abortDoc && gdi.startPage &&
              gdi.endPage && gdi.getDeviceCaps && gdi.createFont && gdi.selectObject && gdi.deleteObject &&
              gdi.textOut && gdi.setBkMode && gdi.setTextColor;
    }
  }
  return whole ? &gdi : nullptr;
}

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
      Load(dll, spooler.getDefault, "GetDefaultPrinterW");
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

// The raw form of a queue's name.
constexpr wchar_t kRawPrefix[] = L"raw:";
constexpr size_t kRawPrefixLength = sizeof kRawPrefix / sizeof kRawPrefix[0] - 1;

bool IsQueueName(const wchar_t* name) {
  const Spooler* s = LoadSpooler();
  HANDLE printer = nullptr;
  if (!s || !s->open(const_cast<wchar_t*>(name), &printer, nullptr)) return false;
  s->close(printer);
  return true;
}

}  // namespace

// --- The pages drawn ---------------------------------------------------------------------------

PageDrawer::~PageDrawer() {
  if (const Gdi* gdi = LoadGdi()) {
    for (HFONT& font : fonts_) {
      if (font) gdi->deleteObject(font);
      font = nullptr;
    }
  }
}

HFONT PageDrawer::Font() {
  HFONT& font = fonts_[style_];
  if (!font) {
    LOGFONTW lf{};
    lf.lfHeight = cellHeight_;  // the cell, not the letters: the lines touch as a printer's do
    lf.lfWidth = cellWidth_;
    lf.lfWeight = (style_ & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = (style_ & 2) ? TRUE : FALSE;
    lf.lfItalic = (style_ & 4) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(lf.lfFaceName, L"Courier New");
    font = LoadGdi()->createFont(&lf);
  }
  return font;
}

// Each character in its cell: the font's own advance never moves the columns.
void PageDrawer::Flush() {
  if (runLength_ == 0 || !dc_) {
    runLength_ = 0;
    return;
  }
  const Gdi* gdi = LoadGdi();
  INT advances[sizeof run_ / sizeof run_[0]];
  for (int i = 0; i < runLength_; ++i) advances[i] = cellWidth_;
  const uint8_t style = style_;
  style_ = runStyle_;
  gdi->selectObject(dc_, Font());
  style_ = style;
  gdi->textOut(dc_, runColumn_ * cellWidth_, row_ * cellHeight_, 0, nullptr, run_, static_cast<UINT>(runLength_),
               advances);
  runLength_ = 0;
}

bool PageDrawer::EndPage() {
  Flush();
  if (dc_ && !pages_.End(dc_)) failed_ = true;
  dc_ = nullptr;
  row_ = 0;
  column_ = 0;
  return !failed_;
}

void PageDrawer::Glyph(wchar_t ch) {
  if (failed_) return;
  if (!dc_) {
    // The page's cells from the page length the job set: 80 columns and n lines fill the area.
    cellHeight_ = height_ / (pageLength_ > 0 ? pageLength_ : 66);
    cellWidth_ = width_ / kColumns;
    dc_ = pages_.Begin();
    if (!dc_) {
      failed_ = true;
      return;
    }
    const Gdi* gdi = LoadGdi();
    gdi->setBkMode(dc_, TRANSPARENT);
    gdi->setTextColor(dc_, RGB(0, 0, 0));
  }
  if (runLength_ > 0 && (runStyle_ != style_ || runColumn_ + runLength_ != column_ ||
                         runLength_ == static_cast<int>(sizeof run_ / sizeof run_[0]))) {
    Flush();
  }
  if (runLength_ == 0) {
    runColumn_ = column_;
    runStyle_ = style_;
  }
  run_[runLength_++] = ch;
  ++column_;
}

void PageDrawer::Code(uint8_t code) {
  switch (code) {
    case 0x06: style_ |= 1; break;
    case 0x05: style_ &= ~1; break;
    case 0x03: style_ |= 2; break;
    case 0x04: style_ &= ~2; break;
    case 0x10: style_ |= 4; break;
    case 0x11: style_ &= ~4; break;
    case '\r':
      column_ = 0;
      break;
    case '\n':
      Flush();
      // Past the page's last line the paper moves on, as a printer's form length makes it.
      if (++row_ >= pageLength_) EndPage();
      break;
    case '\f':
      EndPage();
      break;
    default:
      break;
  }
}

bool PageDrawer::Take(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count && !failed_; ++i) {
    const uint8_t b = bytes[i];
    if (command_ == 2) {
      pageLength_ = b > 0 ? b : 66;
      command_ = 0;
    } else if (command_ == 1) {
      command_ = b == 'C' ? 2 : 0;
    } else if (b == 0x1B) {
      command_ = 1;
    } else if (b < 0x80) {
      continuation_ = 0;
      if (b < ' ') {
        Code(b);
      } else {
        Glyph(static_cast<wchar_t>(b));
      }
    } else if (b >= 0xC0) {
      continuation_ = b >= 0xE0 ? 2 : 1;
      pending_ = b & (b >= 0xE0 ? 0x0F : 0x1F);
    } else if (continuation_ > 0) {
      pending_ = (pending_ << 6) | (b & 0x3F);
      // Every glyph of the code page lies in the Basic Multilingual Plane.
      if (--continuation_ == 0) Glyph(static_cast<wchar_t>(pending_));
    }
  }
  return !failed_;
}

bool PageDrawer::Finish() {
  if (dc_) EndPage();
  return !failed_;
}

// --- The printer -------------------------------------------------------------------------------

Printer::Printer(const wchar_t* setting) : setting_(setting && *setting ? setting : nullptr) {}

// The setting, or for none the default printer's name; LPT1 where there is no default printer.
bool Printer::NamedQueue(const wchar_t*& name, bool& raw) {
  raw = false;
  if (!setting_) {
    const Spooler* s = LoadSpooler();
    DWORD size = sizeof defaultPrinter_ / sizeof defaultPrinter_[0];
    if (s && s->getDefault && s->getDefault(defaultPrinter_, &size)) {
      name = defaultPrinter_;
      return true;
    }
    name = L"LPT1";
    return false;
  }
  name = setting_;
  if (wcsncmp(setting_, kRawPrefix, kRawPrefixLength) == 0) {
    raw = true;
    name = setting_ + kRawPrefixLength;
    return true;
  }
  if (IsCommand() || IsDiskFile(setting_)) return false;
  return IsQueueName(setting_);
}

uint8_t Printer::Status() {
  if (IsOpen()) return kReadyStatus;
  if (setting_ && (IsCommand() || IsDiskFile(setting_))) return kReadyStatus;
  const wchar_t* name = nullptr;
  bool raw = false;
  if (NamedQueue(name, raw)) {
    const Spooler* s = LoadSpooler();
    HANDLE printer = nullptr;
    if (!s || !s->open(const_cast<wchar_t*>(name), &printer, nullptr)) return kNotReadyStatus;
    const uint8_t status = QueueStatus(*s, printer);
    s->close(printer);
    // Drawing needs GDI as well.
    return raw || LoadGdi() ? status : kNotReadyStatus;
  }
  // A device is ready when it takes a writer.
  const HANDLE h = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNotReadyStatus;
  CloseHandle(h);
  return kReadyStatus;
}

bool Printer::Open() {
  if (IsOpen()) return false;
  failed_ = false;
  failure_[0] = '\0';
  if (setting_ && IsCommand()) return StartCommand();
  if (setting_ && IsDiskFile(setting_)) {
    handle_ = CreateFileW(setting_, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    kind_ = Kind::File;
    return true;
  }
  const wchar_t* name = nullptr;
  bool raw = false;
  if (NamedQueue(name, raw)) {
    if (!raw) return OpenDrawn();
    const Spooler* s = LoadSpooler();
    if (!s || !s->open(const_cast<wchar_t*>(name), &handle_, nullptr)) return false;
    DOC_INFO_1W doc{const_cast<wchar_t*>(L"textshow"), nullptr, const_cast<wchar_t*>(L"RAW")};
    if (s->startDoc(handle_, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
      s->close(handle_);
      handle_ = INVALID_HANDLE_VALUE;
      return false;
    }
    kind_ = Kind::Queue;
    return true;
  }
  if (IsConsole(name)) return false;
  handle_ = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  kind_ = Kind::Device;
  return true;
}

// The queue's device context, one document for the job, its pages drawn as the bytes come.
bool Printer::OpenDrawn() {
  const Gdi* gdi = LoadGdi();
  if (!gdi) return false;
  printerDc_ = gdi->createDc(L"WINSPOOL", defaultPrinter_[0] && !setting_ ? defaultPrinter_ : setting_, nullptr, nullptr);
  if (!printerDc_) return false;
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = L"textshow";
  if (gdi->startDoc(printerDc_, &doc) <= 0) {
    gdi->deleteDc(printerDc_);
    printerDc_ = nullptr;
    return false;
  }
  drawer_.emplace(static_cast<PageDrawer::Pages&>(*this), gdi->getDeviceCaps(printerDc_, HORZRES), gdi->getDeviceCaps(printerDc_, VERTRES));
  kind_ = Kind::Drawn;
  return true;
}

HDC Printer::Begin() { return LoadGdi()->startPage(printerDc_) > 0 ? printerDc_ : nullptr; }

bool Printer::End(HDC dc) { return LoadGdi()->endPage(dc) > 0; }

// A job that failed is taken back from the spooler; one that ended, even by Esc, is printed.
void Printer::CloseDrawn(bool ok) {
  const Gdi* gdi = LoadGdi();
  if (ok) {
    if (gdi->endDoc(printerDc_) <= 0) failed_ = true;
  } else {
    gdi->abortDoc(printerDc_);
  }
  drawer_.reset();
  gdi->deleteDc(printerDc_);
  printerDc_ = nullptr;
}

// The command's input is a pipe of which our end is written overlapped, so that a command that
// reads nothing never blocks the program; its own output goes nowhere, as it would draw over
// the screen. A process group of its own keeps Ctrl-C away from it: the viewer closes the pipe
// and waits.
//
// A console of its own, without a window: what the command reads from the console (CON, CONIN$)
// is never the reader's keyboard, so that Esc and the keys stay the program's.
bool Printer::StartCommand() {
  constexpr DWORD kCommandFlags = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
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
                       CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, kCommandFlags, nullptr,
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
    case Kind::Drawn:
      ok = drawer_->Take(bytes, count);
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
bool Printer::WaitForCommand(DWORD& code) {
  for (;;) {
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      code = 1;
      GetExitCodeProcess(process_, &code);
      return true;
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
    case Kind::Command: {
      // The end of its input tells the command to finish.
      CloseHandle(handle_);
      const bool endedAlready = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
      if (failed_ && !endedAlready) TerminateProcess(process_, 1);
      DWORD code = 0;
      const bool ended = WaitForCommand(code);
      if (!ended || code != 0) ok = false;
      // A command that we ended has nothing to say; one that failed by itself, its status.
      if (ended && code != 0 && (endedAlready || !failed_)) {
        snprintf(failure_, sizeof failure_, "Printer command failed, status %lu", static_cast<unsigned long>(code));
      }
      CloseHandle(process_);
      process_ = nullptr;
      break;
    }
    case Kind::Queue: {
      const Spooler* s = LoadSpooler();
      if (!s->endDoc(handle_)) ok = false;
      s->close(handle_);
      break;
    }
    case Kind::Drawn:
      if (!drawer_->Finish()) ok = false;
      CloseDrawn(ok);
      if (failed_) ok = false;
      break;
    case Kind::Closed:
      break;
  }
  handle_ = INVALID_HANDLE_VALUE;
  kind_ = Kind::Closed;
  return ok;
}

}  // namespace textshow::windows
