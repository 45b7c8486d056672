#pragma once

#include <cstdint>

namespace textshow {

struct Program;

// Follows the menu entry of the digit key ("1" to "9") on the page or the line below it.
void FollowLink(Program& p, uint8_t key);

}  // namespace textshow
