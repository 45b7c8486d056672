// Fields of a program file's headers, read in its byte order and never past its end: a read
// that would go past gives 0 and marks the file cut, so that a reader can check once, at the
// end, whether the headers it followed were whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow::pack {

class FieldReader {
 public:
  explicit FieldReader(std::string_view file, bool bigEndian = false) : file_(file), big_(bigEndian) {}

  bool cut() const { return cut_; }
  size_t size() const { return file_.size(); }

  uint64_t Field(uint64_t at, size_t width) {
    if (!Holds(at, width)) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      const uint8_t b = static_cast<uint8_t>(file_[at + (big_ ? i : width - 1 - i)]);
      value = (value << 8) | b;
    }
    return value;
  }

  // Whether [at, at + length) lies in the file; marks it cut otherwise.
  bool Holds(uint64_t at, uint64_t length) {
    if (at <= file_.size() && length <= file_.size() - at) return true;
    cut_ = true;
    return false;
  }

 private:
  std::string_view file_;
  bool big_;
  bool cut_ = false;
};

}  // namespace textshow::pack
