#include "platform/dos/files.h"

#include "platform/dos/bios.h"

namespace textshow::dos {
namespace {

constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3;
constexpr uint16_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kFolder = 0x10;
constexpr uint16_t kDeviceBit = 0x80, kRawBit = 0x20;

uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

bool ToAsciiz(std::string_view path, char (&out)[DosFile::kMaxPathBytes + 1]) {
  if (path.empty() || path.size() > DosFile::kMaxPathBytes) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\0') return false;
    out[i] = path[i];
  }
  out[path.size()] = '\0';
  return true;
}

// INT 21h with DX at a name. Carry set: failed, the error in AX.
Registers Dos(uint16_t ax, const char* name, uint16_t cx = 0) {
  Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = Offset(name);
  Interrupt<0x21>(r);
  return r;
}

Registers DosHandle(uint16_t ax, uint16_t handle, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = handle;
  r.dx = dx;
  Interrupt<0x21>(r);
  return r;
}

bool IsDevice(uint16_t handle) {
  const Registers r = DosHandle(0x4400, handle);
  return !r.carry() && (r.dx & kDeviceBit) != 0;
}

void CloseHandle(uint16_t handle) { DosHandle(0x3E00, handle); }

// An open character device, or nothing.
bool OpenDevice(const char* name, uint16_t& handle) {
  const Registers r = Dos(0x3D01, name);  // open for writing
  if (r.carry()) return false;
  if (IsDevice(r.ax)) {
    handle = r.ax;
    return true;
  }
  CloseHandle(r.ax);
  return false;
}

}  // namespace

bool FileExists(std::string_view path) {
  char name[DosFile::kMaxPathBytes + 1];
  if (!ToAsciiz(path, name)) return false;
  const Registers attributes = Dos(0x4300, name);
  if (!attributes.carry()) return true;
  if (attributes.ax != kFileNotFound && attributes.ax != kPathNotFound) return true;
  // A device has no directory entry, but opens.
  const Registers r = Dos(0x3D00, name);
  if (r.carry()) return false;
  CloseHandle(r.ax);
  return true;
}

bool DosFile::Open(std::string_view path) {
  if (open_ || !ToAsciiz(path, target_)) return false;
  failed_ = false;
  replacing_ = false;
  device_ = OpenDevice(target_, handle_);
  if (device_) {
    open_ = true;
    return true;
  }
  const Registers attributes = Dos(0x4300, target_);
  if (attributes.carry()) {
    if (attributes.ax != kFileNotFound) return false;
  } else if ((attributes.cx & (kReadOnly | kHidden | kSystem | kFolder)) != 0) {
    return false;
  } else {
    replacing_ = true;
  }
  // The output goes to a new file beside the name, which it takes only at the close: a job that
  // the break or a reset ends never leaves a cut file under it. The folder part of the name,
  // then a name DOS makes unique.
  size_t folder = 0;
  for (size_t i = 0; target_[i] != '\0'; ++i) {
    if (target_[i] == '\\' || target_[i] == '/' || target_[i] == ':') folder = i + 1;
  }
  size_t n = 0;
  if (folder == 0) {
    temporary_[n++] = '.';
    temporary_[n++] = '\\';
  } else {
    for (; n < folder; ++n) temporary_[n] = target_[n] == '/' ? '\\' : target_[n];
  }
  temporary_[n] = '\0';
  const Registers r = Dos(0x5A00, temporary_);  // create a temporary file, normal attributes
  if (r.carry()) {
    replacing_ = false;
    return false;
  }
  handle_ = r.ax;
  open_ = true;
  return true;
}

bool DosFile::OpenPrinter() {
  static const char kPrinter[] = "LPT1";
  if (open_ || !OpenDevice(kPrinter, handle_)) return false;
  // Raw mode: DOS passes ^Z and every other byte on, and does not stop for a ^C check.
  const Registers info = DosHandle(0x4400, handle_);
  if (!info.carry()) DosHandle(0x4401, handle_, static_cast<uint16_t>((info.dx & 0x00FF) | kRawBit));
  device_ = true;
  replacing_ = false;
  failed_ = false;
  open_ = true;
  return true;
}

bool DosFile::Write(const uint8_t* bytes, size_t count, size_t& written) {
  if (!open_ || failed_) return false;
  while (count > 0) {
    const uint16_t chunk = count > 0x8000 ? 0x8000 : static_cast<uint16_t>(count);
    Registers r;
    r.ax = 0x4000;
    r.bx = handle_;
    r.cx = chunk;
    r.dx = Offset(bytes);
    Interrupt<0x21>(r);
    if (r.carry()) break;
    written += r.ax;
    bytes += r.ax;
    count -= r.ax;
    if (r.ax < chunk) break;  // the disk is full
  }
  if (count > 0) failed_ = true;
  return !failed_;
}

bool DosFile::Close(bool complete) {
  if (!open_) return false;
  bool ok = !failed_;
  if (!device_) {
    // The directory entry and the data to the disk, where DOS has the call (3.3 and later).
    const Registers commit = DosHandle(0x6800, handle_);
    if (commit.carry() && commit.ax != 1) ok = false;
  }
  if (DosHandle(0x3E00, handle_).carry()) ok = false;
  open_ = false;
  if (device_) return ok;
  const bool replacing = replacing_;
  replacing_ = false;
  // A new file cut short by the reader keeps what was written; a replacement only when whole.
  if (!ok || (replacing && !complete)) {
    Dos(0x4100, temporary_);
    return ok;
  }
  // DOS renames only onto a free name: the old file goes first, then the new one takes its
  // name. Should the rename fail, the new file stays under its own name, so the text is kept.
  if (replacing && Dos(0x4100, target_).carry()) {
    Dos(0x4100, temporary_);
    return false;
  }
  Registers r;
  r.ax = 0x5600;
  r.dx = Offset(temporary_);
  r.di = Offset(target_);
  Interrupt<0x21>(r);
  return !r.carry();
}

void DosFile::Abandon() {
  if (!open_) return;
  DosHandle(0x3E00, handle_);
  open_ = false;
  replacing_ = false;
  if (!device_) Dos(0x4100, temporary_);
}

uint8_t PrinterStatus() {
  Registers r;
  r.ax = 0x0200;
  r.dx = 0;
  Interrupt<0x17>(r);
  return r.ah();
}

}  // namespace textshow::dos
