// The print job's output stream: the machine's printer, handed every piece the moment it is
// produced, or the machine's file, gathered in a fixed buffer and flushed when it is full and at
// the close. A failure is sticky for the whole job: once a write, a flush or the close has
// failed, Failed() stays true, so that no failed byte can end as a finished file. While open,
// the stream is the machine's ending cleanup: however the program ends, what was written is
// flushed and closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow {

class Machine;

class OutputStream {
 public:
  static constexpr size_t kFileBufferBytes = 4096;

  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // The file at `path`, as the machine's FileOpen makes it. An empty path fails.
  bool OpenFile(std::string_view path, Machine& machine);
  bool OpenPrinter(Machine& machine);

  void Write(const uint8_t* bytes, size_t count);
  void Put(uint8_t b) { Write(&b, 1); }
  void Write(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

  bool IsOpen() const { return kind_ != Kind::Closed; }
  bool Failed() const { return failed_; }
  // The file's close failed because it could not be given its name.
  bool NotPlaced() const { return notPlaced_; }

  // Flushes and closes the file or the printer. True when nothing failed since the open. A file
  // that replaces an existing one takes its place only when `complete` (the job ran to its end)
  // and nothing failed; otherwise the old file stays as it was.
  bool Close(bool complete = true);

 private:
  enum class Kind : uint8_t { Closed, File, Printer };
  void Opened(Kind kind, Machine& machine);
  void Flush();
  static void CloseOnEnding(void* self);

  Kind kind_ = Kind::Closed;
  Machine* machine_ = nullptr;
  bool failed_ = false;
  bool notPlaced_ = false;
  size_t used_ = 0;
  size_t flushed_ = 0;  // of the used bytes, written already by the flush under way
  uint8_t buffer_[kFileBufferBytes];
};

}  // namespace textshow
