// What is shipped: the installation, where the tool finds every program by its name; the two
// archives, without the test helpers; and the README's figures, which are the build's.
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

namespace fs = std::filesystem;

std::string CacheValue(const std::string& name) {
  const std::string cache = "\n" + ReadFile(Built("CMakeCache.txt"));
  const size_t at = cache.find("\n" + name + ":");
  if (at == std::string::npos) return {};
  const size_t value = cache.find('=', at) + 1;
  return cache.substr(value, cache.find('\n', value) - value);
}

// Runs a command line through the shell; its output and exit code.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool Sanitized() { return CacheValue("TEXTSHOW_SANITIZE") == "ON"; }

// The programs the tool copies, by the names --help gives, with the folders the build made them in.
struct Shipped {
  const char* name;
  const char* folder;  // in the build, and under share/textshow
  size_t capacity;
};
constexpr Shipped kShipped[] = {
    {"textshow", "", 20000},           {"textshow-10k", "", 10000},      {"textshow.exe", "windows", 20000},
    {"textshow-10k.exe", "windows", 10000}, {"TEXTSHOW.EXE", "dos", 20000}, {"TSHOW10K.EXE", "dos", 10000},
    {"textshow.html", "web", 20000},   {"textshow-10k.html", "web", 10000},
};

bool Made(const Shipped& p) { return fs::exists(BuildDir() + "/" + p.folder + "/" + p.name); }

TEST_F(ToolTest, InstalledToolFindsEveryProgramByName) {
  if (Sanitized()) GTEST_SKIP() << "a sanitizer build makes no programs to ship";
  const auto [log, status] = Shell(CacheValue("CMAKE_COMMAND") + " --install " + BuildDir() + " --prefix " + dir_);
  ASSERT_EQ(status, 0) << log;
  EXPECT_TRUE(fs::exists(Path("share/man/man1/textshow.1")));
  EXPECT_TRUE(fs::exists(Path("share/man/man1/textshow-pack.1")));
  // Only what a publisher uses: no bare program, probe or debug file.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name.find("bare") == std::string::npos && name.find("probe") == std::string::npos &&
                name.find(".debug") == std::string::npos)
        << entry.path();
  }
  WriteFile(Path("doc.txt"), "#Installed\nx\n");
  const std::string tool = Path("bin/textshow-pack");
  size_t packed = 0;
  for (const Shipped& p : kShipped) {
    if (!Made(p)) continue;
    const std::string out = "out-" + std::string(p.name);
    const auto [err, code] = Shell("cd " + dir_ + " && " + tool + " --program " + p.name + " doc.txt " + out);
    ASSERT_EQ(code, 0) << p.name << ": " << err;
    // A web page holds its block in an encoded module: the tool reads it back for every kind.
    const auto [text, extracted] = Shell("cd " + dir_ + " && " + tool + " --extract " + out);
    EXPECT_EQ(extracted, 0) << p.name;
    EXPECT_EQ(text, "#Installed\nx\n") << p.name;
    if (std::string(p.folder) != "web") {
      EXPECT_EQ(BlockOf(ReadFile(Path(out)), p.capacity).text, "#Installed\rx\r") << p.name;
    }
    ++packed;
  }
  EXPECT_GE(packed, 2u);
}

std::set<std::string> Listed(const std::string& command) {
  std::set<std::string> names;
  const auto [out, status] = Shell(command);
  EXPECT_EQ(status, 0) << out;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.back() != '/') names.insert(line.substr(line.find('/') + 1));
  return names;
}

TEST(Ship, ArchivesHoldThePublishersSetAndNoTestHelper) {
  if (Sanitized()) GTEST_SKIP() << "a sanitizer build makes no programs to ship";
  const auto [log, status] = Shell(CacheValue("CMAKE_COMMAND") + " --build " + BuildDir() + " --target archives");
  ASSERT_EQ(status, 0) << log;
  std::set<std::string> linux{"textshow-pack", "textshow", "textshow-10k", "README.md", "man/textshow.1",
                              "man/textshow-pack.1"};
  std::set<std::string> windows{"README.md"};
  if (fs::exists(test::Built("windows/textshow-pack.exe"))) windows.insert("textshow-pack.exe");
  for (const Shipped& p : kShipped) {
    if (!Made(p) || std::string(p.folder).empty()) continue;
    const std::string name = std::string(p.folder) + "/" + p.name;
    linux.insert(name);
    windows.insert(std::string(p.folder) == "windows" ? std::string(p.name) : name);
  }
  std::string tarball, zip;
  for (const auto& entry : fs::directory_iterator(BuildDir() + "/ship")) {
    const std::string name = entry.path().filename();
    if (name.find("-linux-") != std::string::npos && name.ends_with(".tar.gz")) tarball = entry.path();
    if (name.ends_with("-windows.zip")) zip = entry.path();
  }
  ASSERT_NE(tarball, "");
  EXPECT_EQ(Listed("tar tzf " + tarball), linux);
  if (windows.count("textshow-pack.exe")) {
    ASSERT_NE(zip, "");
    EXPECT_EQ(Listed("python3 -c 'import sys, zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " + zip),
              windows);
  }
}

// A publisher learns of every program the tool can copy from --help, the manual page and the README.
TEST(Ship, EveryProgramIsNamedWhereThePublisherLooks) {
  const std::string help = RunPack({"--help"}).out;
  const std::string page = ReadFile(SourceDir() + "/docs/textshow-pack.1");
  const std::string readme = ReadFile(SourceDir() + "/README.md");
  for (const Shipped& p : kShipped) {
    // The manual page may write a "-" as "\-".
    std::string escaped = p.name;
    for (size_t at = 0; (at = escaped.find('-', at)) != std::string::npos; at += 2) escaped.insert(at, "\\");
    EXPECT_NE(help.find(p.name), std::string::npos) << p.name << " in --help";
    EXPECT_TRUE(page.find(p.name) != std::string::npos || page.find(escaped) != std::string::npos)
        << p.name << " in textshow-pack(1)";
    EXPECT_NE(readme.find(p.name), std::string::npos) << p.name << " in the README";
  }
}

size_t SizeOf(const std::string& path) { return fs::exists(path) ? fs::file_size(path) : 0; }

// Every size the README gives is the size of what this build makes.
TEST(Ship, TheReadmeGivesTheSizesTheBuildMakes) {
  if (Sanitized()) GTEST_SKIP() << "a sanitizer build links its programs otherwise";
  const std::string readme = ReadFile(SourceDir() + "/README.md");
  size_t checked = 0;
  // "`textshow.exe` is 354 KB", "`textshow-10k.exe` 344 KB": KB of 1024 bytes, to within 1 %, so
  // that a change of a few bytes does not turn the figure.
  for (size_t end = readme.find(".exe`"); end != std::string::npos; end = readme.find(".exe`", end + 1)) {
    const size_t start = readme.rfind('`', end) + 1;
    std::istringstream after(readme.substr(end + 5, 20));
    std::string word, unit;
    double kb = 0;
    after >> word;
    if (word != "is") after.seekg(0);
    if (!(after >> kb >> unit) || unit.rfind("KB", 0) != 0) continue;
    const std::string name = readme.substr(start, end + 4 - start);
    const size_t size = SizeOf(BuildDir() + "/windows/" + name);
    if (size == 0) continue;
    EXPECT_NEAR(kb, size / 1024.0, size / 1024.0 / 100)
        << name << " is " << size << " bytes, " << std::lround(size / 1024.0) << " KB";
    ++checked;
  }
  // The DOS table: "| TEXTSHOW.EXE | 48764 bytes |".
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    const size_t exe = line.find(".EXE | ");
    if (line.rfind("| ", 0) != 0 || exe == std::string::npos) continue;
    const std::string name = line.substr(2, exe + 4 - 2);
    const size_t size = SizeOf(BuildDir() + "/dos/" + name);
    if (size == 0) continue;
    EXPECT_EQ(std::stoul(line.substr(exe + 7)), size) << name;
    ++checked;
  }
  // "A document program is 0.99 MB": of a million bytes.
  const std::string said = "A document program is ";
  const size_t at = readme.find(said);
  ASSERT_NE(at, std::string::npos);
  const std::string figure = readme.substr(at + said.size(), readme.find(" MB", at) - at - said.size());
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.2f", SizeOf(test::Built("textshow")) / 1e6);
  EXPECT_EQ(figure, shown) << "textshow is " << SizeOf(test::Built("textshow")) << " bytes";
  EXPECT_GE(checked, fs::exists(test::Built("windows")) ? 3u : 0u);
}

}  // namespace
}  // namespace textshow::tooltest
