// The frame writer and the key decoder run on the buffers they were built with: not one heap
// allocation per frame or per key.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/posix/frame.h"
#include "platform/posix/keys.h"
#include "support/frame_check.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The replacements pair malloc with free on purpose; GCC takes the free for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace textshow {
namespace {

TEST(TerminalMemory, FramesAndKeysAllocateNothing) {
  auto writer = std::make_unique<FrameWriter>(test::Caps(ColourMode::TrueColour));
  auto keys = std::make_unique<KeyDecoder>();
  VideoFrame a, b;
  for (int i = 0; i < kVideoBytes; i += 2) {
    a.cells[i] = static_cast<uint8_t>(i / 2);
    a.cells[i + 1] = static_cast<uint8_t>(i / 2 * 3);
    b.cells[i] = static_cast<uint8_t>(i / 2 + 1);
    b.cells[i + 1] = static_cast<uint8_t>(i / 2 * 5);
  }
  const std::string input = "\x1b[A\x1b[1;5P\x1b[[Bab\x1b" "x\xc3\xa9\x1b[99~\x03";

  const long before = gAllocations.load();
  size_t bytes = 0;
  for (int round = 0; round < 10; ++round) {
    bytes += writer->Render(round % 2 ? a : b).size();
    writer->Invalidate();
    keys->Feed(reinterpret_cast<const uint8_t*>(input.data()), input.size(), 100 * round);
    keys->Expire(100 * round + 50);
    while (keys->HasKey()) keys->TakeKey();
  }
  const long allocations = gAllocations.load() - before;
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(bytes, 10u * 2000u);
}

}  // namespace
}  // namespace textshow
