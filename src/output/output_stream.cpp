#include "output/output_stream.h"

#include <algorithm>

#include "machine/machine.h"

namespace textshow {

bool OutputStream::OpenFile(std::string_view path, Machine& machine) {
  if (IsOpen() || path.empty() || !machine.FileOpen(path)) return false;
  Opened(Kind::File, machine);
  return true;
}

bool OutputStream::OpenPrinter(Machine& machine) {
  if (IsOpen() || !machine.PrinterOpen()) return false;
  Opened(Kind::Printer, machine);
  return true;
}

void OutputStream::Opened(Kind kind, Machine& machine) {
  kind_ = kind;
  machine_ = &machine;
  failed_ = false;
  notPlaced_ = false;
  used_ = 0;
  flushed_ = 0;
  machine.SetEndingCleanup(&CloseOnEnding, this);
}

// An ending cuts the job short: a file it would replace stays as it was, and a new one is not
// left under its name half written (what Esc keeps, the reader asked for; an ending did not).
void OutputStream::CloseOnEnding(void* self) {
  auto& stream = *static_cast<OutputStream*>(self);
  if (stream.kind_ != Kind::File) {
    stream.Close(false);
    return;
  }
  stream.Flush();  // a FIFO or a device gets what the job made
  stream.machine_->FileAbandon();
  stream.kind_ = Kind::Closed;
  stream.machine_->SetEndingCleanup(nullptr, nullptr);
  stream.machine_ = nullptr;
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

// flushed_ follows every byte written, so that a flush that an ending interrupts while it waits
// is finished, not repeated, by the close the ending runs.
void OutputStream::Flush() {
  if (!failed_ && flushed_ < used_ && !machine_->FileWrite(buffer_ + flushed_, used_ - flushed_, flushed_)) {
    failed_ = true;
  }
  used_ = 0;
  flushed_ = 0;
}

bool OutputStream::Close(bool complete) {
  switch (kind_) {
    case Kind::Closed:
      return false;
    case Kind::Printer:
      if (!machine_->PrinterClose()) failed_ = true;
      break;
    case Kind::File:
      Flush();
      if (!machine_->FileClose(complete && !failed_)) {
        failed_ = true;
        notPlaced_ = machine_->FileNotPlaced();
      }
      break;
  }
  kind_ = Kind::Closed;
  // Only now: an ending that comes while the close waits must still finish it.
  machine_->SetEndingCleanup(nullptr, nullptr);
  machine_ = nullptr;
  return !failed_;
}

}  // namespace textshow
