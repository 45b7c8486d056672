// Runs the built textshow-pack and reads document blocks out of program files, independently
// of the tool's own code, so that the tests check the bytes a reader's program really holds.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"

namespace textshow::tooltest {

using test::BuildDir;
using test::Built;
using test::ReadFile;
using test::SourceDir;
using test::WriteFile;

inline std::string ManualSource() {
  const std::string source = ReadFile(SourceDir() + "/docs/manual.tsrc");
  EXPECT_FALSE(source.empty()) << "docs/manual.tsrc not found from " << SourceDir();
  return source;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs textshow-pack with the arguments, in the folder cwd, reading standard input from the
// descriptor input.
inline RunResult RunPackFrom(int input, const std::vector<std::string>& args, const std::string& cwd) {
  const std::string tool = Built("textshow-pack");
  char outName[] = "/tmp/pack-out-XXXXXX";
  char errName[] = "/tmp/pack-err-XXXXXX";
  const int outFd = mkstemp(outName), errFd = mkstemp(errName);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  RunResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outName);
  r.err = ReadFile(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

// The same with input on its standard input.
inline RunResult RunPack(const std::vector<std::string>& args, const std::string& cwd = ".",
                         const std::string& input = "") {
  char inName[] = "/tmp/pack-in-XXXXXX";
  const int inFd = mkstemp(inName);
  WriteFile(inName, input);
  const RunResult r = RunPackFrom(inFd, args, cwd);
  close(inFd);
  unlink(inName);
  return r;
}

// What the tool says of a document without a header line, named so in its messages.
inline std::string NoHeaderNote(const std::string& name, bool source = false) {
  return name + ": note: the document has no header line, so its reader can neither print nor save it; --allow "
                "printer or --allow both (and --title) give it one" + (source ? ", as does a #!textshow line" : "") +
         "\n";
}

// That note where a block's text has no header line.
inline std::string NoteUnlessHeader(const std::string& name, const std::string& text, bool source = false) {
  const bool header = !text.empty() && (text[0] == '#' || text[0] == 'f' || text[0] == 'p');
  return header ? "" : NoHeaderNote(name, source || (name.size() > 5 && name.substr(name.size() - 5) == ".tsrc"));
}

inline const std::string& Marker() {
  static const std::string marker("\x05ZZZZZ");
  return marker;
}

inline size_t CountMarker(const std::string& file) {
  size_t n = 0;
  for (size_t at = file.find(Marker()); at != std::string::npos; at = file.find(Marker(), at + 1)) ++n;
  return n;
}

// The block of a program file whose capacity the test knows.
struct Block {
  size_t storedLength = 0;
  std::string text;     // StoredLength - 1 bytes
  std::string padding;  // the rest of the text field
  unsigned status = 0, normal = 0, highlight = 0;
  std::string raw;      // the whole block
};

inline Block BlockOf(const std::string& file, size_t capacity) {
  Block b;
  const size_t marker = file.find(Marker());
  if (marker == std::string::npos || marker < 2 || marker + 9 + capacity > file.size()) {
    ADD_FAILURE() << "no block of capacity " << capacity;
    return b;
  }
  const size_t at = marker - 2;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(file[i]); };
  b.storedLength = byte(at) | (byte(at + 1) << 8);
  const size_t length = b.storedLength == 0 ? 0 : std::min(b.storedLength - 1, capacity);
  b.text = file.substr(at + 8, length);
  b.padding = file.substr(at + 8 + length, capacity - length);
  b.status = byte(at + 8 + capacity);
  b.normal = byte(at + 9 + capacity);
  b.highlight = byte(at + 10 + capacity);
  b.raw = file.substr(at, capacity + 11);
  return b;
}

// A table row is told by its "what". The rows stand in their test file's unnamed namespace, and
// argument-dependent lookup searches only that one; a translation unit has a single unnamed
// namespace here, so the printer is declared in it.
namespace {
template <class Case>
  requires requires(const Case& c) { c.what; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}
}  // namespace

// A table row's name for the test's name: its "what", letters and digits kept.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
  }
};

// A fresh folder for one test, removed afterwards.
class ToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    char name[] = "/tmp/textshow-pack-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Packs bytes (written to a file of that name) into a copy of the bare 20000-byte program.
  RunResult Pack(const std::string& name, const std::string& bytes, std::vector<std::string> extra = {},
                 const std::string& program = Built("textshow-bare")) {
    WriteFile(Path(name), bytes);
    std::vector<std::string> args{"--program", program};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name);
    args.push_back("out");
    return RunPack(args, dir_);
  }

  std::string dir_;
};

// A test run once for each row of a table of Case.
template <class Case>
class CaseTable : public ToolTest, public ::testing::WithParamInterface<Case> {};

}  // namespace textshow::tooltest
