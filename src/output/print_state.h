// What the print dialog and the print job share during one run.
#pragma once

#include <cstdint>

#include "output/output_stream.h"

namespace textshow {

struct PrintState {
  bool ToFile = false;
  bool PauseEachPage = false;
  // The output has failed in this job (sticky: a failure in any write, not only the last one).
  bool OutputError = false;
  OutputStream PrintOutput;  // opened by the dialog, closed by the job on every way out
};

}  // namespace textshow
