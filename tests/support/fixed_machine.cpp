/*
 * Stores printed bytes in printerHead until it is full; the copy precedes printed.Add because
 * printed.count is its offset.
 */
#include "support/fixed_machine.h"

#include <algorithm>

namespace textshow::test {

bool FixedMachine::PrinterWrite(const uint8_t* bytes, size_t count) {
  const size_t room = printed.count < kPrinterHead ? kPrinterHead - printed.count : 0;
  std::copy_n(bytes, std::min(room, count), printerHead + printed.count);
  printed.Add(bytes, count);
  return true;
}

}  // namespace textshow::test
