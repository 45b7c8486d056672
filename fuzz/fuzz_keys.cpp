// Terminal bytes into the key decoder, in reads of sizes and at times the input chooses, with the
// Esc timeout run where the input says. Checked: every keystroke is one the BIOS could give, a
// break keystroke comes with the break flag and only with it, settling at the deadline leaves
// nothing pending, and feeding each read byte by byte at the same moment gives the same keys.
//
// Input: chunks of [control] [milliseconds] [bytes]; control bits 0-4 the read's length (up to 31,
// so that no read fills the queue), bit 5 Expire before the read, once the milliseconds have
// passed, bit 6 Expire at the deadline after it, bit 7 take a queued Esc with TakeEscape before
// the read's keys are taken.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "platform/posix/keys.h"

namespace {

using textshow::Keystroke;
using textshow::KeyDecoder;

struct Keys {
  Keystroke keys[4096];
  int count = 0;
};

void Drain(KeyDecoder& d, Keys& out) {
  bool breakKey = false;
  while (d.HasKey()) {
    const Keystroke k = d.TakeKey();
    if (k.character >= 128) textshow::fuzz::Die("a keystroke with a character above 127");
    if (k.character == 0 && k.scan == 0) breakKey = true;
    if (out.count < 4096) out.keys[out.count++] = k;
  }
  if (breakKey != d.TakeBreak()) textshow::fuzz::Die("a break keystroke without the break flag, or the flag without one");
}

void Settle(KeyDecoder& d, uint64_t at, Keys& out) {
  d.Expire(at);
  Drain(d, out);
}

// wholeReads: each read in one Feed; otherwise each byte of it in a Feed of its own.
void Run(const uint8_t* data, size_t size, bool wholeReads, Keys& out) {
  KeyDecoder d;
  uint64_t now = 0;
  size_t i = 0;
  while (i + 2 <= size) {
    const uint8_t control = data[i];
    now += data[i + 1];
    i += 2;
    size_t length = control & 31;
    if (length > size - i) length = size - i;
    if (control & 0x20) Settle(d, now, out);
    const bool takeEscape = (control & 0x80) != 0;
    if (wholeReads) {
      d.Feed(data + i, length, now);
    } else {
      for (size_t j = 0; j < length; ++j) {
        d.Feed(data + i + j, 1, now);
        if (!takeEscape) Drain(d, out);
      }
    }
    i += length;
    if (d.Full()) textshow::fuzz::Die("one read of 31 bytes filled the queue");
    if (takeEscape && d.TakeEscape() && out.count < 4096) out.keys[out.count++] = Keystroke{27, 0xFF};
    Drain(d, out);
    if (control & 0x40) {
      const uint64_t deadline = d.Deadline();
      if (deadline != 0) {
        now = deadline;
        Settle(d, now, out);
        if (d.Deadline() != 0) textshow::fuzz::Die("bytes still pending after their deadline");
      }
    }
  }
  now += textshow::kEscTimeoutMs;
  Settle(d, now, out);
  if (d.Deadline() != 0) textshow::fuzz::Die("bytes still pending at the end");
}

Keys gWhole, gBytes;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  textshow::fuzz::Initialize(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gWhole.count = 0;
  gBytes.count = 0;
  textshow::fuzz::ArmAllocationGuard();
  Run(data, size, true, gWhole);
  Run(data, size, false, gBytes);
  textshow::fuzz::DisarmAllocationGuard();
  if (gWhole.count != gBytes.count) {
    std::fprintf(stderr, "%d keys read whole, %d byte by byte\n", gWhole.count, gBytes.count);
    textshow::fuzz::Die("the keys depend on how the bytes were split");
  }
  for (int k = 0; k < gWhole.count; ++k) {
    if (gWhole.keys[k].character != gBytes.keys[k].character || gWhole.keys[k].scan != gBytes.keys[k].scan) {
      std::fprintf(stderr, "key %d: %u/%u read whole, %u/%u byte by byte\n", k, gWhole.keys[k].character,
                   gWhole.keys[k].scan, gBytes.keys[k].character, gBytes.keys[k].scan);
      textshow::fuzz::Die("the keys depend on how the bytes were split");
    }
  }
  return 0;
}
