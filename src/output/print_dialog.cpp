#include "output/print_dialog.h"

#include "viewer/program.h"

namespace textshow {

void PrintDialog(Program&) {}

}  // namespace textshow
