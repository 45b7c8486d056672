// What a C++ program expects of its run-time library, for a module that has none: the memory and
// string functions the compiler calls, and the ends of the C++ run time that never run here.
// Compiled without builtins, so that no loop is turned back into a call of the function it is.
#include <cstddef>
#include <cstdint>

#include "platform/web/imports.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  if (d <= s || s + count <= d) return memcpy(destination, source, count);
  for (size_t i = count; i-- > 0;) d[i] = s[i];
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i) d[i] = static_cast<uint8_t>(value);
  return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* bytes, int value, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    if (p[i] == static_cast<uint8_t>(value)) return const_cast<uint8_t*>(p + i);
  }
  return nullptr;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// A failed check of the library ends the program as DOS's own abort does.
[[noreturn]] void abort() { textshow_web_exit(3, 0); }

}  // extern "C"

// Nothing is ever allocated; the deleting destructors of the machine classes name this.
void operator delete(void*) noexcept { abort(); }
void operator delete(void*, size_t) noexcept { abort(); }
