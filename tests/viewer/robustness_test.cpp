// Blocks that break every rule, driven by random keys: whatever the block holds, the viewer reads
// nothing outside it (the sanitizer build checks each read), writes nothing outside the screen,
// and leaves through Esc as usual.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/scripted_machine.h"

namespace textshow {
namespace {

using namespace test;

// Bytes that mean something to the viewer, and a few that do not.
constexpr uint8_t kAlphabet[] = {13, 13, 13, 9, 3, 4, 5, 6, 16, 17, 15, 15, '0', '1', '2', '3', '9',
                                 'a', 'b', 'A', ' ', 'f', 'p', '#', 10, 0, 0xB3, 0xFF, 0x7F};

TEST(Robustness, RandomBlocksAndKeys) {
  std::mt19937 random(20261222);
  for (int run = 0; run < 400; ++run) {
    const uint16_t capacity = static_cast<uint16_t>(1 + random() % 300);
    std::string text(capacity, ' ');
    for (char& ch : text) ch = static_cast<char>(kAlphabet[random() % sizeof kAlphabet]);
    TestDocument doc(text, capacity);
    doc.StoredLength(static_cast<uint16_t>(random() % (capacity + 40)));
    if (run % 7 == 0) doc.StoredLength(static_cast<uint16_t>(random()));

    ScriptedMachine m;
    // Keys that navigate, follow links and search; not P, which would write files.
    for (int k = 0; k < 40; ++k) {
      switch (random() % 8) {
        case 0: m.Ext(static_cast<uint8_t>(scan::Home + random() % 13)); break;  // Home to Del
        case 1: m.Ext(static_cast<uint8_t>(random() % 256)); break;
        case 2: m.Key(static_cast<uint8_t>('1' + random() % 9)); break;
        case 3: m.Type("f").Type(std::string(1 + random() % 3, static_cast<char>(kAlphabet[random() % 25]))).Enter(); break;
        case 4: m.Type("r"); break;
        case 5: m.Key(' '); break;
        default: m.Ext(random() % 2 ? scan::Down : scan::PgDn); break;
      }
    }
    for (int k = 0; k < 4; ++k) m.Esc();
    const RunResult r = RunProgram(m, doc, std::to_string(random() % 20));
    ASSERT_EQ(r.code, 0) << "run " << run;
    for (const VideoFrame& f : m.atKeyReads) ASSERT_EQ(f.Char(80, 1), ' ') << "run " << run;
  }
}

}  // namespace
}  // namespace textshow
