#include "viewer/links.h"

#include "viewer/program.h"

namespace textshow {

void FollowLink(Program&, uint8_t) {}

}  // namespace textshow
