// What a C++ program expects of its run-time library, for a program that has none: the memory
// and string functions the compiler calls, 64-bit division, and the ends of the C++ run time
// that never run here. Compiled without builtins, and written so that no loop can be turned back
// into a call of the function it implements.
#include <cstddef>
#include <cstdint>

#include "platform/dos/pc_machine.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  if (destination <= source || static_cast<const uint8_t*>(source) + count <= destination) {
    return memcpy(destination, source, count);
  }
  // Backwards, from the last byte.
  void* d = static_cast<uint8_t*>(destination) + count - 1;
  const void* s = static_cast<const uint8_t*>(source) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

// The string instructions compare and scan at the PC's own speed; DS = ES in this program.
int memcmp(const void* a, const void* b, size_t count) {
  if (count == 0) return 0;
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  asm volatile("repe cmpsb" : "+S"(x), "+D"(y), "+c"(count) : : "memory", "cc");
  // Both stand one past the last bytes compared.
  return x[-1] == y[-1] ? 0 : x[-1] < y[-1] ? -1 : 1;
}

void* memchr(const void* bytes, int value, size_t count) {
  if (count == 0) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  asm volatile("repne scasb" : "+D"(p), "+c"(count) : "a"(value) : "memory", "cc");
  // One past the last byte looked at, which is the one sought unless the count ran out first.
  return p[-1] == static_cast<uint8_t>(value) ? const_cast<uint8_t*>(p - 1) : nullptr;
}

size_t strlen(const char* text) {
  const volatile char* p = text;
  size_t n = 0;
  while (p[n] != '\0') ++n;
  return n;
}

// 64-bit division by shifts, compiled for real mode like the rest (the compiler's own i386
// copy does not run here).
uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  if (divisor == 0) textshow::dos::AbortProgram();
  // One bit at a time, with shifts by constants only: a shift by a variable count would call
  // a helper of its own.
  uint64_t quotient = 0, rest = 0;
  for (int i = 0; i < 64; ++i) {
    rest = (rest << 1) | (dividend >> 63);
    dividend <<= 1;
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  if (remainder) *remainder = rest;
  return quotient;
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) { return __udivmoddi4(dividend, divisor, nullptr); }

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
  uint64_t rest;
  __udivmoddi4(dividend, divisor, &rest);
  return rest;
}

[[noreturn]] void abort() { textshow::dos::AbortProgram(); }

// Static objects are never destroyed: the program ends through DOS.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
[[noreturn]] void __cxa_pure_virtual() { textshow::dos::AbortProgram(); }

}  // extern "C"

// Nothing is allocated, so nothing is deleted; virtual destructors still name these.
void operator delete(void*) noexcept { textshow::dos::AbortProgram(); }
void operator delete(void*, size_t) noexcept { textshow::dos::AbortProgram(); }

// The library's range checks, which the program's own bounds keep from firing.
namespace std {
void __throw_out_of_range_fmt(const char*, ...) { textshow::dos::AbortProgram(); }
void __throw_out_of_range(const char*) { textshow::dos::AbortProgram(); }
void __throw_length_error(const char*) { textshow::dos::AbortProgram(); }
void __throw_logic_error(const char*) { textshow::dos::AbortProgram(); }
}  // namespace std
