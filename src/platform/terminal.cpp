// Placeholder until the terminal machine is written.
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>

namespace textshow {

Machine& StartTerminal() {
  std::fputs("textshow: the terminal machine is not built yet\n", stderr);
  std::exit(1);
}

}  // namespace textshow
