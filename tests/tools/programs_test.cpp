// The programs the build makes: one block each, the manual inside, no dynamic dependencies.
#include <string>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using Programs = ToolTest;

uint64_t Le(const std::string& s, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = width; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
  return v;
}

TEST_F(Programs, MarkerStandsExactlyOnce) {
  for (const char* name : {"textshow", "textshow-10k", "textshow-bare", "textshow-10k-bare"})
    EXPECT_EQ(CountMarker(ReadFile(Built(name))), 1u) << name;
}

TEST_F(Programs, BothCarryTheManual) {
  ASSERT_EQ(Pack("manual.tsrc", ManualSource()).status, 0);
  const Block fresh = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(fresh.text.rfind("ftextshow - the manual\r", 0), 0u);
  EXPECT_LE(fresh.text.size(), 10000u);
  for (const auto& [name, capacity] : {std::pair{"textshow", 20000u}, {"textshow-10k", 10000u}}) {
    const Block b = BlockOf(ReadFile(Built(name)), capacity);
    EXPECT_TRUE(b.text == fresh.text) << name << " does not carry the manual as docs/manual.tsrc is now";
    EXPECT_EQ(b.padding, std::string(capacity - b.text.size(), ' ')) << name;
    // The manual's own colours: cyan and yellow on blue, black on grey.
    EXPECT_EQ(b.status, 0x70u) << name;
    EXPECT_EQ(b.normal, 0x13u) << name;
    EXPECT_EQ(b.highlight, 0x1Eu) << name;
  }
  // The bare programs keep the colours their block was built with.
  for (const auto& [name, capacity] : {std::pair{"textshow-bare", 20000u}, {"textshow-10k-bare", 10000u}}) {
    const Block b = BlockOf(ReadFile(Built(name)), capacity);
    EXPECT_EQ(b.status, 0x3Bu) << name;
    EXPECT_EQ(b.normal, 0x4Cu) << name;
    EXPECT_EQ(b.highlight, 0x40u) << name;
  }
}

// Each digit 1 to 9 on the manual's first page leads to the heading of the part with that number.
TEST_F(Programs, ManualMenuLeadsToItsParts) {
  const std::string text = BlockOf(ReadFile(Built("textshow")), 20000).text;
  std::vector<std::string> lines;  // document lines, without the header line
  size_t at = text.find('\r') + 1;
  for (size_t cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1) lines.push_back(text.substr(at, cr - at));
  ASSERT_GE(lines.size(), 23u);
  std::string firstPage;
  for (size_t n = 0; n < 23; ++n) firstPage += lines[n] + "\r";
  for (char digit = '1'; digit <= '9'; ++digit) {
    const size_t entry = firstPage.find(std::string{digit, '\x05', '\x0F'});
    ASSERT_NE(entry, std::string::npos) << "no entry " << digit;
    const int target = std::stoi(firstPage.substr(entry + 3, 4));
    ASSERT_GE(target, 1);
    ASSERT_LE(static_cast<size_t>(target), lines.size());
    EXPECT_EQ(lines[static_cast<size_t>(target) - 1].rfind("\xCD\xCD\xCD \x06" + std::string{digit} + " ", 0), 0u)
        << "entry " << digit << " leads to line " << target << ": " << lines[static_cast<size_t>(target) - 1];
  }
}

// A document program goes to readers on other machines: no interpreter, no shared libraries.
TEST_F(Programs, NoDynamicDependencies) {
  if (ReadFile(BuildDir() + "/CMakeCache.txt").find("TEXTSHOW_SANITIZE:BOOL=ON") != std::string::npos)
    GTEST_SKIP() << "a sanitizer build links the programs dynamically";
  for (const char* name : {"textshow", "textshow-10k"}) {
    const std::string elf = ReadFile(Built(name));
    ASSERT_EQ(elf.substr(0, 4), "\x7f" "ELF") << name;
    ASSERT_EQ(elf[4], 2) << "64-bit ELF expected";
    const uint64_t phoff = Le(elf, 0x20, 8), phentsize = Le(elf, 0x36, 2), phnum = Le(elf, 0x38, 2);
    ASSERT_GT(phnum, 0u);
    for (uint64_t i = 0; i < phnum; ++i) {
      const size_t ph = phoff + i * phentsize;
      const uint64_t type = Le(elf, ph, 4);
      EXPECT_NE(type, 3u) << name << " has a program interpreter (PT_INTERP)";
      if (type != 2) continue;  // PT_DYNAMIC, present in a static-pie program
      const uint64_t offset = Le(elf, ph + 8, 8), size = Le(elf, ph + 32, 8);
      for (uint64_t d = offset; d + 16 <= offset + size; d += 16) {
        const uint64_t tag = Le(elf, d, 8);
        if (tag == 0) break;
        EXPECT_NE(tag, 1u) << name << " needs a shared library (DT_NEEDED)";
      }
    }
  }
}

}  // namespace
}  // namespace textshow::tooltest
