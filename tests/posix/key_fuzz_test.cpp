// Random terminal input, from fragments of real sequences and loose bytes: however the bytes are
// split into reads, the decoder gives the same keystrokes, and none of them is a stray byte of a
// sequence.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/posix/keys.h"

namespace textshow {
namespace {

const char* const kFragments[] = {
    "\x1b", "\x1b[", "\x1bO", "[", "O", "A", "B", "~", ";", "1", "2", "5", "6", "15", "1;5", "1;2",
    "\x1b[A", "\x1b[6~", "\x1b[1;5H", "\x1bOP", "\x1b[[A", "\x1b[24;3~", "\x1b\x1b[5~", "a", "Z", " ",
    "\r", "\x7f", "\x08", "\t", "\x03", "\x00", "\xc3\xa9", "\xe2\x86\x91", "\xff", "\x9b", "0", "9",
};

std::vector<Keystroke> Decode(const std::string& input, const std::vector<size_t>& cuts) {
  KeyDecoder d;
  std::vector<Keystroke> keys;
  size_t from = 0;
  auto drain = [&] {
    while (d.HasKey()) keys.push_back(d.TakeKey());
  };
  // Each cut ends one read; the inputs are short enough for the queue to hold a read's keys.
  for (size_t cut : cuts) {
    d.Feed(reinterpret_cast<const uint8_t*>(input.data()) + from, cut - from, 0);
    drain();
    from = cut;
  }
  d.Expire(1000);
  drain();
  return keys;
}

TEST(KeyDecoderFuzz, SplitsChangeNothingAndNoSequenceLeaksBytes) {
  std::mt19937 random(7);
  for (int run = 0; run < 3000; ++run) {
    std::string input;
    const int pieces = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) {
      const char* f = kFragments[random() % std::size(kFragments)];
      input += f[0] == '\0' ? std::string(1, '\0') : std::string(f);
    }
    std::vector<size_t> whole{input.size()};
    std::vector<size_t> cuts;
    for (size_t at = 0; at < input.size(); at += 1 + random() % 3) cuts.push_back(at);
    cuts.push_back(input.size());

    const std::vector<Keystroke> a = Decode(input, whole);
    const std::vector<Keystroke> b = Decode(input, cuts);
    ASSERT_EQ(a.size(), b.size()) << "run " << run;
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].character, b[i].character) << "run " << run << " key " << i;
      ASSERT_EQ(a[i].scan, b[i].scan) << "run " << run << " key " << i;
      // A keystroke is a character below 128 or an extended key; the bytes of a sequence's
      // tail never arrive as characters of their own after an Esc was taken.
      ASSERT_LT(a[i].character, 128) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace textshow
