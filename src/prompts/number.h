// The number conversion shared by the command line, link targets and the page-length field:
// leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing after them, within the signed 32-bit range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textshow {

std::optional<int32_t> ParseNumber(std::string_view text);

}  // namespace textshow
