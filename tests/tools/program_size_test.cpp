// Every document program is a copy of the built programs: they stay small, with their debug
// information beside them rather than inside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace textshow::test {
namespace {

TEST(ProgramSize, AtMostOneMegabyteWithoutDebugInformation) {
  if (ReadFile(Built("CMakeCache.txt")).find("TEXTSHOW_SANITIZE:BOOL=ON") != std::string::npos)
    GTEST_SKIP() << "a sanitizer build keeps everything in its programs";
  for (const char* name : {"textshow", "textshow-10k", "textshow-bare", "textshow-10k-bare"}) {
    const std::string program = ReadFile(Built(name));
    ASSERT_FALSE(program.empty()) << name;
    EXPECT_LE(program.size(), 1u << 20) << name;
    EXPECT_EQ(program.find(".debug_info"), std::string::npos) << name << " carries debug information";
  }
  EXPECT_TRUE(std::filesystem::exists(Built("textshow-bare.debug")));
}

// What cmake --install puts in place carries no debug information; the tool's stays beside it in
// the build.
TEST(ProgramSize, InstalledProgramsWithoutDebugInformation) {
  if (ReadFile(Built("CMakeCache.txt")).find("TEXTSHOW_SANITIZE:BOOL=ON") != std::string::npos)
    GTEST_SKIP() << "a sanitizer build keeps everything in its programs";
  char folder[] = "/tmp/textshow-install-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string prefix = folder;
  ASSERT_EQ(std::system(("cmake --install " + BuildDir() + " --prefix " + prefix + " >/dev/null").c_str()), 0);
  for (const char* name : {"textshow", "textshow-10k", "textshow-pack"}) {
    const std::string program = ReadFile(prefix + "/bin/" + name);
    ASSERT_FALSE(program.empty()) << name << " is not installed";
    EXPECT_EQ(program.find(".debug_info"), std::string::npos) << name << " carries debug information";
  }
  EXPECT_TRUE(std::filesystem::exists(Built("textshow-pack.debug")));
  std::filesystem::remove_all(prefix);
}

}  // namespace
}  // namespace textshow::test
