// Whole numbers as decimal digits, without the C library's formatting (which may allocate).
#pragma once

#include <cstdint>

namespace textshow {

struct Decimal {
  char digits[20];
  int length = 0;

  explicit Decimal(uint64_t value) {
    char reversed[20];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) digits[length++] = reversed[--n];
  }
};

}  // namespace textshow
