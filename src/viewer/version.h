// The program's version, as `--version` prints it; the build's project version is the same (a
// test holds them together).
#pragma once

namespace textshow {

inline constexpr char kVersion[] = "1.0.0";

}  // namespace textshow
