// A length-prefixed string of at most 255 bytes that lives on the stack: the program allocates
// nothing while it runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace textshow {

// The length sits in one byte beside the characters, with no terminating zero, so text must be
// read through size() or view(). Whatever goes past 255 bytes is dropped without a sign.
class ShortString {
 public:
  static constexpr size_t kCapacity = 255;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: converts like a literal

  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min(text.size(), kCapacity));
    std::copy_n(text.data(), length_, data_);
  }
  void Append(char c) {
    if (length_ < kCapacity) data_[length_++] = c;
  }
  void Append(std::string_view text) {
    for (char c : text) Append(c);
  }
  void Insert(size_t at, char c) {
    if (length_ >= kCapacity || at > length_) return;
    // Copied from the back because the ranges overlap: "abc" with 'x' inserted at 1 moves "bc" up
    // by one and becomes "axbc".
    std::copy_backward(data_ + at, data_ + length_, data_ + length_ + 1);
    data_[at] = c;
    ++length_;
  }
  void Erase(size_t at) {
    if (at >= length_) return;
    std::copy(data_ + at + 1, data_ + length_, data_ + at);
    --length_;
  }
  void Clear() { length_ = 0; }

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Writing here never changes the length, so a new last character needs Append first.
  char& operator[](size_t i) { return data_[i]; }
  char operator[](size_t i) const { return data_[i]; }
  // The view points into this object and must not outlive it.
  std::string_view view() const { return {data_, length_}; }
  operator std::string_view() const { return view(); }  // NOLINT

  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t length_ = 0;
  char data_[kCapacity] = {};
};

}  // namespace textshow
