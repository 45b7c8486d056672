// Bytes as two hex digits, the way colours and byte values are written on the command line, in
// the source form and in messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textshow::pack {

inline std::string HexByte(uint8_t b) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return std::string{kDigits[b >> 4], kDigits[b & 15]};
}

// One or two hex digits, either case.
inline std::optional<uint8_t> ParseHexByte(std::string_view s) {
  if (s.empty() || s.size() > 2) return {};
  unsigned value = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return {};
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint8_t>(value);
}

}  // namespace textshow::pack
