// Where the tool writes and how: only regular files are replaced, a link keeps leading to the
// new file, "-" is standard output, and whatever ends the tool, no partial file is left.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/files.h"
#include "tool_run.h"

namespace textshow::tooltest {
namespace {

namespace fs = std::filesystem;
using OutputFile = ToolTest;

// Every entry of the folder but the document, with its contents (a link as "-> target").
std::map<std::string, std::string> Entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "doc.txt") continue;
    entries[name] = entry.is_symlink()       ? "-> " + fs::read_symlink(entry.path()).string()
                    : entry.is_regular_file() ? ReadFile(entry.path())
                                              : "(not a file)";
  }
  return entries;
}

struct NodeCase {
  const char* what;
  std::function<bool(const std::string& path)> make;  // false: cannot be made here
  const char* name;                                   // OUTPUT as given
  std::string error;                                  // after "textshow-pack: NAME: "
};
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

using OutputNode = CaseTable<NodeCase>;

// What is not a regular file is refused before anything is read, and stays as it was.
TEST_P(OutputNode, IsRefusedAndLeftAsItIs) {
  const NodeCase& c = GetParam();
  if (!c.make(Path("node"))) GTEST_SKIP() << "cannot make " << c.what << " here";
  struct stat before, after;
  ASSERT_EQ(lstat(Path("node").c_str(), &before), 0);
  const std::string expected = "textshow-pack: " + std::string(c.name) + ": " + c.error + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-p", Built("textshow-bare"), "doc.txt", c.name},
        {"--extract", Built("textshow-bare"), c.name}}) {
    WriteFile(Path("doc.txt"), "x\n");
    const RunResult r = RunPack(args, dir_);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, expected) << args[0];
    ASSERT_EQ(lstat(Path("node").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  for (const auto& entry : Entries(dir_))
    EXPECT_TRUE(entry.first == "node" || entry.first == "node-fifo") << entry.first;
  if (fs::is_directory(Path("node"))) {
    EXPECT_TRUE(fs::is_empty(Path("node")));
  }
}

const std::string kLeftAlone = ", which is left as it is (- writes to standard output)";

INSTANTIATE_TEST_SUITE_P(
    Table, OutputNode,
    ::testing::Values(
        NodeCase{"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }, "node",
                 "it is a FIFO, not a regular file" + kLeftAlone},
        NodeCase{"socket", MakeSocket, "node", "it is a socket, not a regular file" + kLeftAlone},
        NodeCase{"character device",
                 [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, "node",
                 "it is a character device, not a regular file" + kLeftAlone},
        NodeCase{"folder", [](const std::string& p) { return mkdir(p.c_str(), 0777) == 0; }, "node",
                 "it is a folder, not a regular file" + kLeftAlone},
        NodeCase{"name ending in a slash", [](const std::string& p) { return mkdir(p.c_str(), 0777) == 0; }, "node/",
                 "the name ends in /, so it names a folder; give a file's name"},
        NodeCase{"link to a FIFO",
                 [](const std::string& p) {
                   return mkfifo((p + "-fifo").c_str(), 0666) == 0 && symlink("node-fifo", p.c_str()) == 0;
                 },
                 "node", "it is a symbolic link to a FIFO, not to a regular file" + kLeftAlone},
        NodeCase{"dangling link", [](const std::string& p) { return symlink("nowhere", p.c_str()) == 0; }, "node",
                 "it is a symbolic link to a file that cannot be reached (No such file or directory); give the "
                 "file's own name"}),
    CaseName());

TEST_F(OutputFile, ALinkLeadsToTheNewFile) {
  fs::create_directory(Path("sub"));
  WriteFile(Path("sub/target"), "old");
  ASSERT_EQ(symlink("sub/target", Path("link").c_str()), 0);
  const RunResult r = Pack("doc.txt", "x\n", {}, Built("textshow-bare"));
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult viaLink = RunPack({"-p", Built("textshow-bare"), "doc.txt", "link"}, dir_);
  ASSERT_EQ(viaLink.status, 0) << viaLink.err;
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(fs::read_symlink(Path("link")), "sub/target");
  EXPECT_TRUE(ReadFile(Path("sub/target")) == ReadFile(Path("out")));
  EXPECT_NE(fs::status(Path("sub/target")).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("sub")), fs::directory_iterator()), 1);  // nothing beside it
}

TEST_F(OutputFile, DashIsStandardOutput) {
  ASSERT_EQ(Pack("doc.txt", "x\n").status, 0);
  const RunResult r = RunPack({"-p", Built("textshow-bare"), "doc.txt", "-"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == ReadFile(Path("out")));
  EXPECT_EQ(Entries(dir_).size(), 1u);
  const RunResult both = RunPack({"-p", Built("textshow-bare"), "-", "-"}, dir_, "x\n");
  EXPECT_TRUE(both.out == r.out);
}

// The temporary file needs no name of its own beside the output, so the longest name works,
// fresh and replaced.
TEST_F(OutputFile, TheLongestNameWorks) {
  const std::string name(255, 'n');
  WriteFile(Path("doc.txt"), "x\n");
  for (const char* text : {"one\n", "two\n"}) {
    WriteFile(Path("doc.txt"), text);
    const RunResult r = RunPack({"-p", Built("textshow-bare"), "doc.txt", name}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BlockOf(ReadFile(Path(name)), 20000).text, std::string(text).replace(3, 1, "\r"));
    EXPECT_EQ(Entries(dir_).size(), 1u);
  }
}

// In a forked child: packs doc.txt in dir into out, standard error to /dev/null.
[[noreturn]] void ExecPack(const std::string& dir) {
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 2);
  if (chdir(dir.c_str()) != 0) _exit(127);
  execl(Built("textshow-pack").c_str(), "textshow-pack", "-p", Built("textshow-bare").c_str(), "doc.txt", "out",
        nullptr);
  _exit(127);
}

// The kernel stops a write at the file size limit; the output stays as it was and nothing is
// left beside it.
TEST_F(OutputFile, AFileSizeLimitLeavesNothing) {
  WriteFile(Path("doc.txt"), "x\n");
  for (const bool existing : {false, true}) {
    if (existing) WriteFile(Path("out"), "old");
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_DFL);
      ExecPack(dir_);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::map<std::string, std::string> expected =
        existing ? std::map<std::string, std::string>{{"out", "old"}} : std::map<std::string, std::string>{};
    EXPECT_EQ(Entries(dir_), expected);
  }
}

// Runs the tool under ptrace, counting its system calls, and as it enters call number `at`
// (never, when 0) calls `act` with its pid. Notes the number of the call that writes the
// program, and how the tool ended.
struct Traced {
  bool traced = false;
  int calls = 0;
  int programWrite = 0;
  int status = -1;
};

// The child runs `run` (the tool by default; anything else is traced from its start).
Traced RunTraced(const std::string& dir, int at, const std::function<void(pid_t)>& act,
                 void (*run)(const std::string& dir) = ExecPack) {
  Traced t;
  const pid_t pid = fork();
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under a tracer
    run(dir);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return t;
  }
  t.traced = true;
  bool started = run != ExecPack;
  int signal = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    signal = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      t.status = status;
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      started = true;
      continue;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status) == SIGTRAP || WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
    if (!started || info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    ++t.calls;
    // The program is some hundred kilobytes; nothing else the tool writes comes near.
    if (t.programWrite == 0 && info.entry.nr == SYS_write && info.entry.args[2] > 100000) t.programWrite = t.calls;
    if (t.calls == at) act(pid);
  }
  return t;
}

Traced RunKilledAt(const std::string& dir, int killAt, int signal = SIGKILL,
                   void (*run)(const std::string& dir) = ExecPack) {
  return RunTraced(dir, killAt, [signal](pid_t pid) { kill(pid, signal); }, run);
}

// In the traced child: the writer's way for file systems without unnamed files, with a program
// of 200000 bytes as OUTPUT in dir.
void WriteNamedOutput(const std::string& dir) {
  pack::Output output;
  output.path = dir + "/out";
  std::string error;
  _exit(pack::WriteOutput(output, std::string(200000, 'p'), 0777, error, pack::TempFile::Named) ? 0 : 1);
}

// Killed at each system call from just before the program is written to the end, the tool
// leaves the output as it was or whole, and no partial file beside it. Replacing a file takes
// two calls (a link under a hidden name, then the rename); killed between them, the hidden
// name holds the whole new program.
TEST_F(OutputFile, AKillAtAnyPointLeavesNoPartialFile) {
  WriteFile(Path("doc.txt"), "x\n");
  const Traced dry = RunKilledAt(dir_, 0);
  if (!dry.traced) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_GT(dry.programWrite, 2) << "the program's write was not seen";
  const std::string program = ReadFile(Path("out"));
  for (const bool existing : {false, true}) {
    for (int at = dry.programWrite - 2; at <= dry.calls; ++at) {
      fs::remove(Path("out"));
      if (existing) WriteFile(Path("out"), "old");
      RunKilledAt(dir_, at);
      for (const auto& [name, bytes] : Entries(dir_)) {
        const bool whole = bytes == program;
        if (name == "out")
          EXPECT_TRUE(whole || (existing && bytes == "old"))
              << "killed at call " << at << ": out has " << bytes.size() << " bytes";
        else
          EXPECT_TRUE(existing && whole)
              << "killed at call " << at << ": " << name << " is left, " << bytes.size() << " bytes";
        fs::remove(Path(name));
      }
    }
  }
}

// Sends `signal` to a run as it enters each call from `first` to `last` over an old out: the run
// ends by it, and leaves out old or whole and nothing beside it.
void SignalAtEachCall(const std::string& dir, int signal, int first, int last, const std::string& whole,
                      void (*run)(const std::string& dir)) {
  for (int at = first; at <= last; ++at) {
    WriteFile(dir + "/out", "old");
    const Traced t = RunKilledAt(dir, at, signal, run);
    EXPECT_TRUE(WIFSIGNALED(t.status) && WTERMSIG(t.status) == signal) << strsignal(signal) << " at call " << at;
    const std::map<std::string, std::string> entries = Entries(dir);
    std::string names;
    for (const auto& entry : entries) names += " " + entry.first;
    EXPECT_EQ(entries.size(), 1u) << strsignal(signal) << " at call " << at << " leaves" << names;
    EXPECT_TRUE(entries.count("out") && (entries.at("out") == whole || entries.at("out") == "old"))
        << strsignal(signal) << " at call " << at;
    for (const auto& entry : entries) fs::remove(dir + "/" + entry.first);
  }
}

// An ending signal that can be held, wherever it comes, leaves the output old or whole and
// nothing beside it: the hidden name that a replacement needs for a moment never stays.
TEST_F(OutputFile, AnEndingSignalAtAnyPointLeavesNothingBeside) {
  WriteFile(Path("doc.txt"), "x\n");
  const Traced dry = RunKilledAt(dir_, 0);
  if (!dry.traced) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_GT(dry.programWrite, 2) << "the program's write was not seen";
  const std::string program = ReadFile(Path("out"));
  for (const int signal : {SIGTERM, SIGIO, SIGRTMIN}) {
    SignalAtEachCall(dir_, signal, dry.programWrite - 2, dry.calls, program, ExecPack);
  }
}

// The same for the hidden file that stands for the whole write where the file system has no
// unnamed files: the signals wait until it has its name or is gone.
TEST_F(OutputFile, AnEndingSignalLeavesNoHiddenFileOfTheNamedWay) {
  const Traced dry = RunKilledAt(dir_, 0, SIGKILL, WriteNamedOutput);
  if (!dry.traced) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_GT(dry.programWrite, 2) << "the write was not seen";
  const std::string program(200000, 'p');
  ASSERT_EQ(ReadFile(Path("out")), program);
  for (const int signal : {SIGTERM, SIGIO, SIGRTMIN}) {
    SignalAtEachCall(dir_, signal, 1, dry.calls, program, WriteNamedOutput);
  }
}

// OUTPUT swapped for something else than a regular file while the tool runs (here as it writes
// the program) is refused at the end as at the start, and left as it is.
TEST_F(OutputFile, ASwapDuringTheRunIsRefusedToo) {
  WriteFile(Path("doc.txt"), "x\n");
  WriteFile(Path("out"), "old");
  const Traced dry = RunKilledAt(dir_, 0);
  if (!dry.traced) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_GT(dry.programWrite, 0) << "the program's write was not seen";
  struct Swap {
    const char* name;
    int (*make)(const char* path);
  };
  const Swap swaps[] = {{"FIFO", [](const char* p) { return mkfifo(p, 0644); }},
                        {"folder", [](const char* p) { return mkdir(p, 0755); }},
                        {"link", [](const char* p) { return symlink("other", p); }}};
  for (const Swap& swap : swaps) {
    WriteFile(Path("out"), "old");
    WriteFile(Path("other"), "other");
    const std::string out = Path("out");
    const Traced t = RunTraced(dir_, dry.programWrite, [&](pid_t) {
      fs::remove(out);
      ASSERT_EQ(swap.make(out.c_str()), 0);
    });
    EXPECT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == 1) << swap.name << ": status " << t.status;
    struct stat st;
    ASSERT_EQ(lstat(out.c_str(), &st), 0) << swap.name;
    EXPECT_EQ(st.st_mode & S_IFMT, swap.make == swaps[0].make   ? S_IFIFO
                                   : swap.make == swaps[1].make ? S_IFDIR
                                                                : S_IFLNK)
        << swap.name;
    EXPECT_EQ(ReadFile(Path("other")), "other") << swap.name;
    EXPECT_EQ(Entries(dir_).size(), 2u) << swap.name;
    fs::remove_all(out);
  }
}

constexpr uid_t kOtherUser = 4242;
const std::string kForeignLink =
    "it is a symbolic link of another user's in a folder that others may write to, which is not followed; give the "
    "file's own name";

// In a folder that others may write to, a link that another user planted is not followed, when
// the tool starts nor where it writes; a file of the reader's behind it stays as it was.
TEST_F(OutputFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user's can be made only as root";
  fs::create_directory(Path("shared"));
  chmod(Path("shared").c_str(), 01777);
  WriteFile(Path("doc.txt"), "x\n");
  for (const char* target : {"../victim", "../planted"}) {
    SCOPED_TRACE(target);
    WriteFile(Path("victim"), "secret");
    chmod(Path("victim").c_str(), 0600);
    ASSERT_EQ(symlink(target, Path("shared/out").c_str()), 0);
    ASSERT_EQ(lchown(Path("shared/out").c_str(), kOtherUser, kOtherUser), 0);
    const RunResult r = RunPack({"-p", Built("textshow-bare"), "doc.txt", "shared/out"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "textshow-pack: shared/out: " + kForeignLink + "\n");
    pack::Output output;
    output.path = Path("shared/out");
    std::string error;
    EXPECT_FALSE(pack::WriteOutput(output, "program", 0777, error));
    EXPECT_EQ(error, kForeignLink);
    EXPECT_EQ(ReadFile(Path("victim")), "secret");
    EXPECT_EQ(fs::status(Path("victim")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(Path("planted")));
    EXPECT_EQ(Entries(Path("shared")).size(), 1u);
    fs::remove(Path("shared/out"));
  }
}

// Both ways to a named file: the unnamed temporary file, and the hidden one for file systems
// without O_TMPFILE.
TEST_F(OutputFile, WriterReplacesWholeAndLeavesNothing) {
  for (const pack::TempFile temp : {pack::TempFile::Unnamed, pack::TempFile::Named}) {
    pack::Output output;
    output.path = Path("out");
    std::string error;
    ASSERT_TRUE(pack::WriteOutput(output, "first", 0750, error, temp)) << error;
    ASSERT_TRUE(pack::WriteOutput(output, "second", 0750, error, temp)) << error;
    EXPECT_EQ(Entries(dir_), (std::map<std::string, std::string>{{"out", "second"}}));
    EXPECT_NE(fs::status(Path("out")).permissions() & fs::perms::owner_exec, fs::perms::none);

    output.path = Path("missing/out");
    EXPECT_FALSE(pack::WriteOutput(output, "x", 0750, error, temp));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(Entries(dir_).size(), 1u);
    fs::remove(Path("out"));
  }
}

}  // namespace
}  // namespace textshow::tooltest
