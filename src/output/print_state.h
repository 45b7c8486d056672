// What the print dialog and the print job share during one run.
#pragma once

#include <cstdint>

namespace textshow {

struct PrintState {
  bool ToFile = false;
  bool PauseEachPage = false;
};

}  // namespace textshow
