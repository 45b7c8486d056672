#include "viewer/search.h"

#include "viewer/program.h"

namespace textshow {

void FindText(Program&, FindCommand) {}

}  // namespace textshow
