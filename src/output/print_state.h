// What the print dialog and the print job keep: the settings of the run and the open output.
#pragma once

#include <cstdint>

#include "output/output_stream.h"

namespace textshow {

struct PrintState {
  uint8_t PageLength = 66;  // printed lines per page; the dialog keeps the last one given
  bool ToFile = false;
  bool PauseEachPage = false;
  OutputStream PrintOutput;  // opened by the dialog, closed by the job on every way out
};

}  // namespace textshow
