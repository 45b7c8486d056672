// The built program on a pseudo-terminal of the test's own: how it ends (every ending signal,
// a terminal that does not read, a terminal that goes away), what it writes when the terminal
// takes its bytes in dribbles under a storm of resizes, keys from /dev/tty, the descriptors a
// printer command gets, outputs that take no bytes, and what a key costs in system calls.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "posix/processes.h"
#include "support/files.h"
#include "support/viewer_run.h"
#include "support/vt_replay.h"

namespace textshow::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kEnterAlternate = "\x1b[?1049;1007h";
constexpr std::string_view kLeaveAlternate = "\x1b[?1007;1049l";
constexpr std::string_view kPgDn = "\x1b[6~", kPgUp = "\x1b[5~", kDown = "\x1b[B", kEsc = "\x1b";

long Elapsed(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The built program in a session of its own on a pseudo-terminal of 80 x 25. The test reads the
// terminal's other side (or does not: a terminal that does not read), types there, and reads the
// terminal's mode through a descriptor of its own.
class PtyProgram {
 public:
  struct Options {
    std::vector<std::string> env;      // NAME=VALUE besides TERM, LANG, PATH and HOME
    bool controllingTerminal = true;   // the pseudo-terminal is the program's controlling terminal
    bool inputFromNull = false;        // standard input is /dev/null
    std::vector<std::string> wrapper;  // a command that runs the program (strace ...)
    std::vector<std::string> arguments;  // the program's own
    std::vector<int> blocked;          // signals the parent leaves blocked
    rlim_t fileSizeLimit = RLIM_INFINITY;
  };

  PtyProgram() : PtyProgram(Options{}) {}
  explicit PtyProgram(const Options& options) {
    winsize size{25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    std::vector<std::string> args = options.wrapper;
    args.push_back(Built("textshow"));
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", std::string("PATH=") + std::getenv("PATH"),
                                    "HOME=/nonexistent"};
    env.insert(env.end(), options.env.begin(), options.env.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (options.controllingTerminal) ioctl(slave_, TIOCSCTTY, 0);
      const int in = options.inputFromNull ? open("/dev/null", O_RDONLY) : slave_;
      dup2(in, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      // The program starts with nothing of the test's: descriptors, ignored signals, cores.
      close_range(3, ~0U, 0);
      for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
      sigset_t blocked;
      sigemptyset(&blocked);
      for (int s : options.blocked) sigaddset(&blocked, s);
      sigprocmask(SIG_SETMASK, &blocked, nullptr);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      const rlimit fileSize{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &fileSize);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    Close();
  }

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads until `text` stands in the output after `from`; false at the timeout.
  bool ReadUntil(std::string_view text, size_t from = 0, int timeoutMs = 5000) {
    const auto start = Clock::now();
    while (output_.find(text, from) == std::string::npos) {
      if (Elapsed(start) > timeoutMs) return false;
      ReadSome(20);
    }
    return true;
  }
  // The first frame, whole.
  bool Started() {
    if (!ReadUntil(kEnterAlternate)) return false;
    Settle();
    return true;
  }
  // Reads until nothing more comes for `quietMs`.
  void Settle(int quietMs = 150) {
    while (ReadSome(quietMs)) {
    }
  }
  // One read of at most `most` bytes; false when nothing came within the timeout.
  bool ReadSome(int timeoutMs, size_t most = 65536) {
    pollfd p{master_, POLLIN, 0};
    if (master_ < 0 || poll(&p, 1, timeoutMs) <= 0) return false;
    std::string chunk(most, '\0');
    const ssize_t n = read(master_, chunk.data(), most);
    if (n <= 0) return false;
    output_.append(chunk, 0, static_cast<size_t>(n));
    return true;
  }
  void Type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Waits for the end, reading on unless the terminal is not to read; the wait status, or
  // nothing at the timeout.
  std::optional<int> Wait(int timeoutMs, bool reading = true) {
    const auto start = Clock::now();
    for (;;) {
      int status = 0;
      if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
        ended_ = true;
        // What it wrote last is still in the terminal.
        while (reading && ReadSome(20)) {
        }
        return status;
      }
      if (Elapsed(start) > timeoutMs) return std::nullopt;
      if (!reading || !ReadSome(5)) usleep(5000);
    }
  }

  // The terminal goes away: the test's ends of it are closed.
  void Close() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }
  int slave() const { return slave_; }

  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }
  bool Cooked() const {
    const termios mode = Mode();
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_iflag & ICRNL);
  }
  // The program's processor time in ms: so far from /proc, or all of it once it has ended.
  long CpuMs() const {
    if (ended_) {
      return (usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) * 1000 +
             (usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1000;
    }
    std::istringstream stat(ReadFile("/proc/" + std::to_string(pid_) + "/stat"));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
      if (i >= 14) ticks += std::stol(field);
    }
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
  }
  // What the program wrote that the test has not read yet.
  int HeldOutput() const {
    int n = 0;
    ioctl(master_, FIONREAD, &n);
    return n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  rusage usage_{};
};

PtyProgram::Options WithEnv(std::string variable) {
  PtyProgram::Options options;
  options.env.push_back(std::move(variable));
  return options;
}

bool EndedBy(std::optional<int> status, int signal) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}
bool ExitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string Repeat(std::string_view s, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += s;
  return r;
}

// --- Ending signals ----------------------------------------------------------------------------

TEST(EndingSignals, EveryOneGivesTheTerminalBackAndEndsByItself) {
  const int signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2,  SIGALRM,      SIGVTALRM, SIGPROF,
                         SIGXCPU, SIGIO,  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (int s : signals) {
    PtyProgram p;
    ASSERT_TRUE(p.Started()) << strsignal(s);
    const size_t mark = p.output().size();
    kill(p.pid(), s);
    const auto status = p.Wait(2000);
    EXPECT_TRUE(EndedBy(status, s)) << strsignal(s);
    EXPECT_NE(p.output().find(kLeaveAlternate, mark), std::string::npos) << strsignal(s);
    EXPECT_TRUE(p.Cooked()) << strsignal(s);
  }
}

// SIGPIPE and SIGXFSZ are ignored, so that a printer whose reader has gone, or a file past the
// size limit, shows as a write that fails.
TEST(EndingSignals, PipeAndFileSizeAreIgnored) {
  for (int s : {SIGPIPE, SIGXFSZ}) {
    PtyProgram p;
    ASSERT_TRUE(p.Started()) << strsignal(s);
    kill(p.pid(), s);
    EXPECT_FALSE(p.Wait(300)) << strsignal(s);
    p.Type(kEsc);
    EXPECT_TRUE(ExitedWith(p.Wait(2000), 0)) << strsignal(s);
  }
}

// The signals it handles come through whatever its parent blocked: the ending ones, Ctrl-Break
// and a resize.
TEST(EndingSignals, ComeThroughWhatTheParentBlocked) {
  PtyProgram::Options options;
  options.blocked = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};
  {
    PtyProgram p(options);
    ASSERT_TRUE(p.Started());
    const size_t mark = p.output().size();
    const winsize larger{30, 100, 0, 0};
    ioctl(p.slave(), TIOCSWINSZ, &larger);
    kill(p.pid(), SIGWINCH);
    EXPECT_TRUE(p.ReadUntil("\x1b[", mark, 2000)) << "no redraw after a resize";
  }
  for (const auto& [signal, code] : {std::pair{SIGTERM, -1}, {SIGHUP, -1}, {SIGQUIT, -1}, {SIGINT, 255}}) {
    PtyProgram p(options);
    ASSERT_TRUE(p.Started()) << strsignal(signal);
    const auto start = Clock::now();
    kill(p.pid(), signal);
    const auto status = p.Wait(2000);
    EXPECT_TRUE(code < 0 ? EndedBy(status, signal) : ExitedWith(status, code)) << strsignal(signal);
    std::cout << strsignal(signal) << " ended it in " << Elapsed(start) << " ms\n";
    EXPECT_TRUE(p.Cooked()) << strsignal(signal);
  }
}

// --- A terminal that does not read ---------------------------------------------------------------

// Keys that redraw the page, typed while the terminal is not read: far more frames than a
// terminal holds, so once what the terminal holds stops growing, the program waits for it.
bool MakeStuck(PtyProgram& p) {
  p.Type(Repeat(std::string(kPgDn) + std::string(kPgUp), 150));
  int last = -1;
  for (int i = 0; i < 30; ++i) {
    usleep(150 * 1000);
    const int held = p.HeldOutput();
    if (held > 0 && held == last) return p.Wait(0, false) == std::nullopt;
    last = held;
  }
  return false;
}

TEST(StuckTerminal, WaitsWithoutSpinningAndEndsWithinASecond) {
  struct Case {
    const char* name;
    int signal;
    int code;  // -1: ends by the signal
  };
  const Case cases[] = {
      {"Sigterm", SIGTERM, -1}, {"Sighup", SIGHUP, -1}, {"Sigquit", SIGQUIT, -1}, {"SigintIsCtrlBreak", SIGINT, 255}};
  for (const Case& c : cases) {
    PtyProgram p;
    ASSERT_TRUE(p.Started()) << c.name;
    ASSERT_TRUE(MakeStuck(p)) << c.name;
    const long cpu = p.CpuMs();
    usleep(500 * 1000);
    EXPECT_LE(p.CpuMs() - cpu, 20) << c.name << ": it spins while it waits";
    const auto start = Clock::now();
    kill(p.pid(), c.signal);
    const auto status = p.Wait(3000, false);
    EXPECT_LT(Elapsed(start), 1000) << c.name;
    EXPECT_TRUE(c.code < 0 ? EndedBy(status, c.signal) : ExitedWith(status, c.code)) << c.name;
    EXPECT_TRUE(p.Cooked()) << c.name;
  }
}

// Esc and Ctrl-C end a program whose terminal does not read, however many keys were typed
// ahead of them: Esc as on the page, Ctrl-C as the break.
TEST(StuckTerminal, EscAndCtrlCEndItBehindAFullKeyQueue) {
  struct Case {
    const char* name;
    int keysAhead;
    std::string_view key;
    int code;
  };
  const Case cases[] = {{"Esc", 0, kEsc, 0}, {"EscBehindAFullQueue", 100, kEsc, 0}, {"CtrlCBehindAFullQueue", 100, "\x03", 255}};
  for (const Case& c : cases) {
    PtyProgram p;
    ASSERT_TRUE(p.Started()) << c.name;
    ASSERT_TRUE(MakeStuck(p)) << c.name;
    p.Type(std::string(c.keysAhead, 'x'));
    const auto start = Clock::now();
    p.Type(c.key);
    const auto status = p.Wait(3000, false);
    std::cout << c.name << " ended it in " << Elapsed(start) << " ms\n";
    EXPECT_LT(Elapsed(start), 1000) << c.name;
    EXPECT_TRUE(ExitedWith(status, c.code)) << c.name;
    EXPECT_TRUE(p.Cooked()) << c.name;
  }
}

// On the notice of a terminal too small no key is taken, so a full queue must not keep Esc out.
TEST(SmallTerminal, EscOnTheNoticeBehindAFullKeyQueue) {
  PtyProgram p;
  ASSERT_TRUE(p.Started());
  const winsize small{10, 40, 0, 0};
  ioctl(p.slave(), TIOCSWINSZ, &small);
  kill(p.pid(), SIGWINCH);
  ASSERT_TRUE(p.ReadUntil("Please enlarge", 0, 2000));
  p.Type(std::string(200, 'x'));
  p.Settle();
  const auto start = Clock::now();
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
  std::cout << "Esc ended it in " << Elapsed(start) << " ms\n";
  EXPECT_TRUE(p.Cooked());
}

// The break is taken when it reaches the program, not after the keys typed before it, and not
// after a message that stands or a wait: Ctrl-C behind 3,000 typed Repeats of a failed search,
// at once while "NOT FOUND" stands for its two seconds.
TEST(Break, TakenAtOnceWhateverWasTypedBefore) {
  struct Case {
    const char* name;
    int keysAhead;
  };
  const Case cases[] = {{"WhileAMessageStands", 0}, {"Behind3000RepeatsOfAFailedSearch", 3000}};
  for (const Case& c : cases) {
    PtyProgram p;
    ASSERT_TRUE(p.Started()) << c.name;
    p.Type("Fqqqzzzqqq\r");
    ASSERT_TRUE(p.ReadUntil("NOT FOUND", 0, 3000)) << c.name;
    p.Type(std::string(c.keysAhead, 'r'));
    const auto start = Clock::now();
    p.Type("\x03");
    const auto status = p.Wait(30000);
    std::cout << c.name << ": Ctrl-C ended it in " << Elapsed(start) << " ms\n";
    EXPECT_LT(Elapsed(start), 1000) << c.name;
    EXPECT_TRUE(ExitedWith(status, 255)) << c.name;
    EXPECT_TRUE(p.Cooked()) << c.name;
  }
}

// --- The program's own options -------------------------------------------------------------------

std::string ProjectVersion() {
  const std::string cache = ReadFile(Built("CMakeCache.txt"));
  const std::string key = "CMAKE_PROJECT_VERSION:STATIC=";
  const size_t at = cache.find(key);
  return at == std::string::npos ? "" : cache.substr(at + key.size(), cache.find('\n', at) - at - key.size());
}

// What the program writes to standard output through a pipe, and its exit code.
std::pair<std::string, int> ThroughAPipe(const std::string& argument) {
  const std::string command = Built("textshow") + " '" + argument + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// --help and -h print the usage, --version the version, to standard output whether or not it is
// a terminal, with exit code 0 and the terminal left alone; every other rejected argument still
// gets "Valid colours 0..18", and /? is one of them here.
TEST(Options, HelpAndVersionOnATerminalAndThroughAPipe) {
  const std::string usage = "Usage: textshow [SCHEME | --help | --version]\n";
  const std::string version = "textshow " + ProjectVersion() + "\n";
  ASSERT_NE(ProjectVersion(), "");
  struct Case {
    const char* argument;
    std::string first;  // the first line written; empty: the argument is rejected
  };
  const Case cases[] = {{"--help", usage}, {"-h", usage}, {"--version", version}, {"/?", ""}, {"--helps", ""},
                        {"-help", ""},     {"--version=1", ""}};
  for (const Case& c : cases) {
    PtyProgram::Options options;
    options.arguments = {c.argument};
    PtyProgram p(options);
    const auto status = p.Wait(3000);
    EXPECT_TRUE(ExitedWith(status, 0)) << c.argument;
    EXPECT_EQ(p.output().find("\x1b[?1049"), std::string::npos) << c.argument << ": the alternate screen";
    EXPECT_TRUE(p.Cooked()) << c.argument;
    if (c.first.empty()) {
      EXPECT_NE(p.output().find("Valid colours 0..18"), std::string::npos) << c.argument;
      continue;
    }
    // On the terminal, LF reads as CR LF.
    std::string onTerminal = c.first;
    onTerminal.insert(onTerminal.size() - 1, "\r");
    EXPECT_EQ(p.output().substr(0, onTerminal.size()), onTerminal) << c.argument;
    const auto [out, code] = ThroughAPipe(c.argument);
    EXPECT_EQ(code, 0) << c.argument;
    EXPECT_EQ(out.substr(0, c.first.size()), c.first) << c.argument;
    if (c.first == usage) {
      for (const char* part : {"0 to 18", "Keys:", "Esc", "F: find", "Environment:", "TEXTSHOW_COLORS", "TEXTSHOW_PRINTER"}) {
        EXPECT_NE(out.find(part), std::string::npos) << c.argument << ": " << part;
      }
      EXPECT_EQ(out.find('\r'), std::string::npos);
    } else {
      EXPECT_EQ(out, version);
    }
  }
}

// Output stopped while the program was stopped (as ^S does at the shell, or tcflow) starts again
// when the program takes the terminal back.
TEST(StuckTerminal, StoppedOutputStartsAgainWhenTheProgramContinues) {
  PtyProgram p;
  ASSERT_TRUE(p.Started());
  kill(p.pid(), SIGSTOP);
  for (int i = 0; i < 100 && ReadFile("/proc/" + std::to_string(p.pid()) + "/stat").find(") T") == std::string::npos; ++i) {
    usleep(10000);
  }
  ASSERT_EQ(tcflow(p.slave(), TCOOFF), 0);
  const size_t mark = p.output().size();
  kill(p.pid(), SIGCONT);
  EXPECT_TRUE(p.ReadUntil(kEnterAlternate, mark, 2000)) << "no redraw after the stop";
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
}

// --- A terminal that goes away -------------------------------------------------------------------

TEST(TerminalGone, EndsWithinASecondAtNoCpu) {
  struct Case {
    const char* name;
    bool controlling;  // the kernel also sends SIGHUP
    bool stuck;        // while it waits to write a frame
    bool hangUp;       // reads give end of file (a hangup) rather than EIO (the other side closed)
  };
  const Case cases[] = {
      {"ControllingTerminalClosed", true, false, false},
      {"ReadsFail", false, false, false},
      {"WritesFail", false, true, false},
      {"EndOfFile", false, false, true},
  };
  for (const Case& c : cases) {
    PtyProgram::Options options;
    options.controllingTerminal = c.controlling;
    PtyProgram p(options);
    ASSERT_TRUE(p.Started()) << c.name;
    if (c.stuck) {
      ASSERT_TRUE(MakeStuck(p)) << c.name;
    }
    const auto start = Clock::now();
    if (c.hangUp) {
      if (ioctl(p.slave(), TIOCVHANGUP) != 0) {
        std::cout << "skipping " << c.name << ": TIOCVHANGUP: " << strerror(errno) << "\n";
        continue;
      }
    } else {
      p.Close();
    }
    const auto status = p.Wait(3000, false);
    EXPECT_LT(Elapsed(start), 1000) << c.name;
    EXPECT_TRUE(EndedBy(status, SIGHUP)) << c.name;
    EXPECT_LT(p.CpuMs(), 300) << c.name;
  }
}

// --- Writes in pieces ------------------------------------------------------------------------

// The screen the program leaves, read into the model terminal.
VtReplay ScreenOf(const PtyProgram& p) {
  VtReplay vt;
  vt.Feed(p.output());
  return vt;
}

// The terminal takes the frames a few bytes at a time (short writes, EAGAIN) while resizes keep
// interrupting (EINTR, frames given up and drawn anew): the screen ends as a terminal that read
// everything at once shows it.
TEST(PartialWrites, LoseNoByteOfAFrameUnderAResizeStorm) {
  const std::string keys = Repeat(kPgDn, 3) + Repeat(kDown, 7) + std::string(kPgUp) + Repeat(kDown, 4) + "\x1b[F" +
                           Repeat(kPgUp, 2) + Repeat(kDown, 3);
  PtyProgram reference;
  ASSERT_TRUE(reference.Started());
  reference.Type(keys);
  reference.Settle(300);

  PtyProgram p;
  ASSERT_TRUE(p.Started());
  p.Type(keys);
  // At least 1.5 s and more than 1000 resizes, however slowly a loaded machine goes round.
  int storm = 0;
  for (const auto start = Clock::now(); (Elapsed(start) < 1500 || storm <= 1000) && Elapsed(start) < 30000; ++storm) {
    p.ReadSome(1, 13);
    kill(p.pid(), SIGWINCH);
    usleep(200);
  }
  p.Settle(300);
  EXPECT_GT(storm, 1000);

  const VtReplay want = ScreenOf(reference), got = ScreenOf(p);
  for (int row = 1; row <= VtReplay::kRows; ++row) {
    for (int column = 1; column <= VtReplay::kColumns; ++column) {
      ASSERT_EQ(got.At(column, row), want.At(column, row)) << "row " << row << " column " << column << "\n"
                                                           << got.RowGlyphs(row) << "\n"
                                                           << want.RowGlyphs(row);
    }
  }
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
}

// --- Keys from /dev/tty -------------------------------------------------------------------------

TEST(StandardInput, NotATerminalKeysComeFromTheControllingTerminal) {
  PtyProgram::Options options;
  options.inputFromNull = true;
  PtyProgram p(options);
  ASSERT_TRUE(p.Started());
  EXPECT_FALSE(p.Cooked());  // raw mode on the terminal the keys come from
  const size_t mark = p.output().size();
  p.Type(kPgDn);
  p.Settle();
  EXPECT_GT(p.output().size(), mark) << "PgDn drew nothing";
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
  EXPECT_NE(p.output().find(kLeaveAlternate, mark), std::string::npos);
  EXPECT_TRUE(p.Cooked());
}

TEST(StandardInput, NoTerminalToReadKeysFrom) {
  PtyProgram::Options options;
  options.inputFromNull = true;
  options.controllingTerminal = false;
  PtyProgram p(options);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 1));
  EXPECT_NE(p.output().find("no terminal to read keys from"), std::string::npos) << p.output();
  EXPECT_EQ(p.output().find(kEnterAlternate), std::string::npos);
}

// --- Outputs ------------------------------------------------------------------------------------

// Keys of the print dialog: the printer with the page length offered and no pause; a file by
// the name given, replacing what exists.
const std::string kToPrinter = "PP\rN";
std::string ToFile(const std::string& name) { return "PF" + Repeat("\x7f", 7) + name + "\ry"; }

// A terminal as the file, the program's own or another, or as the printer, the program's own:
// refused with the dialog's message, so that no byte of the document reaches a screen as its
// codes. (Another pseudo-terminal stays a printer device: a stopped one is the tests' device
// that takes no bytes.)
TEST(TerminalAsOutput, IsRefusedWithTheDialogsMessage) {
  int otherMaster = -1, otherSlave = -1;
  ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
  fcntl(otherMaster, F_SETFL, O_NONBLOCK);
  const std::string other = ttyname(otherSlave);
  struct Case {
    std::string file;     // or
    std::string printer;  // TEXTSHOW_PRINTER
  };
  const Case cases[] = {{"/dev/tty", ""},       {"/dev/stdout", ""}, {"/proc/self/fd/1", ""},
                        {other, ""},            {"", "/dev/tty"},    {"", "/dev/stdout"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + c.printer);
    TempDir dir;
    PtyProgram p(c.printer.empty() ? PtyProgram::Options{} : WithEnv("TEXTSHOW_PRINTER=" + c.printer));
    ASSERT_TRUE(p.Started());
    const size_t mark = p.output().size();
    p.Type(c.file.empty() ? kToPrinter : ToFile(c.file));
    EXPECT_TRUE(p.ReadUntil(c.file.empty() ? "PRINTER NOT READY" : "File not found", mark));
    p.Type(kEsc);
    EXPECT_TRUE(ExitedWith(p.Wait(4000), 0));
    // Nothing of the document: no page header, no line end of a saved text.
    EXPECT_EQ(p.output().find("\r\n", mark), std::string::npos);
    char got[256];
    EXPECT_LE(read(otherMaster, got, sizeof got), 0) << "bytes reached the other terminal";
  }
  close(otherMaster);
  close(otherSlave);
}

TEST(PrinterCommand, GetsNoDescriptorOfTheProgram) {
  TempDir dir;
  PtyProgram p(WithEnv("TEXTSHOW_PRINTER=|cat > /dev/null; ls /proc/self/fd > fds"));
  ASSERT_TRUE(p.Started());
  p.Type(kToPrinter);
  // Its standard descriptors, and the one ls reads the folder with.
  EXPECT_EQ(WrittenBy("fds"), "0\n1\n2\n3\n");
  p.Settle(300);  // the job ends with the command
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
}

// The command starts as a shell would start it: no signal blocked or ignored, whatever the
// program's parent blocked and whatever the program ignores for itself. The shell reads its own
// status with its built-in read: while it waits for a command of its own it blocks signals.
TEST(PrinterCommand, StartsWithAShellsSignals) {
  TempDir dir;
  PtyProgram::Options options = WithEnv(
      "TEXTSHOW_PRINTER=|cat > /dev/null; while read -r k v; do case $k in SigBlk:|SigIgn:) printf '%s\\t%s\\n' \"$k\" "
      "\"$v\";; esac; done < /proc/$$/status > sigs.part; mv sigs.part sigs");
  options.blocked = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};
  PtyProgram p(options);
  ASSERT_TRUE(p.Started());
  p.Type(kToPrinter);
  EXPECT_EQ(WrittenBy("sigs"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  p.Settle(300);
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(2000), 0));
}

// What the manual comes to on the printer, from a printer that is a regular file.
std::string PrintedManual() {
  TempDir dir;
  WriteFile("printed", "");
  PtyProgram p(WithEnv("TEXTSHOW_PRINTER=" + (dir.path() / "printed").string()));
  if (!p.Started()) return "";
  p.Type(kToPrinter);
  p.Settle(300);
  p.Type(kEsc);
  p.Wait(2000);
  return ReadFile("printed");
}

// An ending signal while the job waits for its command: the command has had its end of file and
// a short while, then its group is ended; the program ends within a second.
TEST(PrinterCommand, AnEndingSignalEndsTheCommandToo) {
  const std::string printed = PrintedManual();
  ASSERT_GT(printed.size(), 1000u);
  TempDir dir;
  PtyProgram p(WithEnv("TEXTSHOW_PRINTER=|cat > out; echo $$ > pid; exec sleep 600"));
  ASSERT_TRUE(p.Started());
  p.Type(kToPrinter);
  const std::string pid = WrittenBy("pid");
  ASSERT_FALSE(pid.empty());
  const auto start = Clock::now();
  kill(p.pid(), SIGTERM);
  EXPECT_TRUE(EndedBy(p.Wait(3000), SIGTERM));
  EXPECT_LT(Elapsed(start), 1000);
  EXPECT_EQ(ReadFile("out"), printed);
  EXPECT_EQ(StillRunning(pid), "") << "the command runs on";
}

// Outputs that take no bytes: a file that is a FIFO whose reader takes nothing, and a printer
// that is a device whose output is stopped. Esc gives the output up with the job's message and
// the viewer goes on; SIGTERM ends the program within a second.
struct StuckOutput {
  const char* name;
  bool printer;
  const char* message;
};
const StuckOutput kStuckOutputs[] = {{"FifoFile", false, "Out of disk space"},
                                     {"PrinterDevice", true, "PRINTER NOT READY"}};

class StuckOutputs : public ::testing::Test {
 protected:
  // Starts the program and the job; false unless the job waits for its output.
  bool Start(const StuckOutput& o) {
    if (o.printer) {
      char name[64];
      if (openpty(&deviceMaster_, &deviceSlave_, name, nullptr, nullptr) != 0) return false;
      tcflow(deviceSlave_, TCOOFF);
      program_ = std::make_unique<PtyProgram>(WithEnv(std::string("TEXTSHOW_PRINTER=") + name));
    } else {
      if (mkfifo("fifo", 0600) != 0) return false;
      reader_ = open("fifo", O_RDONLY | O_NONBLOCK);
      fcntl(reader_, F_SETPIPE_SZ, 4096);
      program_ = std::make_unique<PtyProgram>();
    }
    if (!program_->Started()) return false;
    program_->Type(o.printer ? kToPrinter : ToFile("fifo"));
    if (!program_->ReadUntil(o.printer ? "PRINTING" : "SENDING TO FILE")) return false;
    usleep(200 * 1000);
    return program_->Wait(0) == std::nullopt && (o.printer || Pending(reader_) == 4096);
  }
  static int Pending(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
  }
  void TearDown() override {
    for (int fd : {reader_, deviceMaster_, deviceSlave_}) {
      if (fd >= 0) close(fd);
    }
  }

  TempDir dir_;
  std::unique_ptr<PtyProgram> program_;
  int reader_ = -1;
  int deviceMaster_ = -1, deviceSlave_ = -1;
};

TEST_F(StuckOutputs, EscGivesTheOutputUp) {
  for (const StuckOutput& o : kStuckOutputs) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(Start(o));
    const size_t mark = program_->output().size();
    program_->Type(kEsc);
    EXPECT_TRUE(program_->ReadUntil(o.message, mark));
    EXPECT_NE(program_->output().find('\a', mark), std::string::npos);
    program_->Settle();
    program_->Type(kEsc);
    EXPECT_TRUE(ExitedWith(program_->Wait(4000), 0));
    TearDown();
    unlink("fifo");
    reader_ = deviceMaster_ = deviceSlave_ = -1;
  }
}

TEST_F(StuckOutputs, SigtermEndsTheProgramWithinASecond) {
  for (const StuckOutput& o : kStuckOutputs) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(Start(o));
    const auto start = Clock::now();
    kill(program_->pid(), SIGTERM);
    EXPECT_TRUE(EndedBy(program_->Wait(3000), SIGTERM));
    EXPECT_LT(Elapsed(start), 1000);
    EXPECT_TRUE(program_->Cooked());
    TearDown();
    unlink("fifo");
    reader_ = deviceMaster_ = deviceSlave_ = -1;
  }
}

// Past the file size limit the save is told as a full disk and the program goes on; a new file
// is not left cut short, an old one stays as it was.
TEST(FileSizeLimit, IsToldAsAFullDisk) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "new");
    TempDir dir;
    if (existing) WriteFile("saved", "old");
    PtyProgram::Options options;
    options.fileSizeLimit = 1024;
    PtyProgram p(options);
    ASSERT_TRUE(p.Started());
    const size_t mark = p.output().size();
    p.Type(ToFile("saved"));
    EXPECT_TRUE(p.ReadUntil("Out of disk space", mark));
    EXPECT_EQ(p.Wait(0), std::nullopt) << "it did not go on";
    // The job closes its file once the message has been read; Esc waits for that.
    p.Type(kEsc);
    EXPECT_TRUE(ExitedWith(p.Wait(4000), 0));
    if (existing) {
      EXPECT_EQ(ReadFile("saved"), "old");
    } else {
      EXPECT_FALSE(std::filesystem::exists("saved"));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator{}),
              existing ? 1 : 0);
  }
}

// A catchable ending signal a moment after the save has begun: a new file is whole or absent,
// an existing one keeps its old text or has the whole new one; nothing is left beside it.
TEST(EndingSignals, DuringASaveLeaveNoCutFile) {
  std::string whole;
  {
    TempDir dir;
    PtyProgram p;
    ASSERT_TRUE(p.Started());
    p.Type(ToFile("NEW"));
    p.Type(kEsc);
    ASSERT_TRUE(ExitedWith(p.Wait(4000), 0));
    whole = ReadFile("NEW");
    ASSERT_GT(whole.size(), 8192u) << "a save of several buffers";
  }
  int cut = 0;
  for (const int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    for (const bool existing : {false, true}) {
      for (const int delayUs : {1000, 2000, 4000}) {
        SCOPED_TRACE(std::string(strsignal(s)) + (existing ? ", over a file" : ", a new file") + " after " +
                     std::to_string(delayUs) + " us");
        TempDir dir;
        if (existing) WriteFile("NEW", "old");
        PtyProgram p;
        ASSERT_TRUE(p.Started());
        p.Type(ToFile("NEW"));
        usleep(static_cast<useconds_t>(delayUs));
        kill(p.pid(), s);
        const std::optional<int> status = p.Wait(4000);
        EXPECT_TRUE(s == SIGINT ? ExitedWith(status, 255) : EndedBy(status, s));
        if (std::filesystem::exists("NEW")) {
          const std::string saved = ReadFile("NEW");
          cut += saved != whole && saved != "old";
          EXPECT_TRUE(saved == whole || (existing && saved == "old")) << saved.size() << " bytes";
        } else {
          EXPECT_FALSE(existing) << "the old file has gone";
        }
        EXPECT_LE(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator{}), 1);
      }
    }
  }
  std::cout << "cut files: " << cut << "\n";
}

// The folder of a new file removed while the job runs (here while it syncs the file, which
// strace holds up): the file cannot be named, and the job says so instead of telling success.
TEST(FolderRemoved, DuringASaveIsToldAsNotFound) {
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  TempDir dir;
  std::filesystem::create_directory("gone");
  PtyProgram::Options options;
  options.wrapper = {"strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=400000:when=1"};
  PtyProgram p(options);
  ASSERT_TRUE(p.Started());
  const size_t mark = p.output().size();
  p.Type("PF" + Repeat("\x7f", 7) + "gone/OUTFILE\r");
  ASSERT_TRUE(p.ReadUntil("SENDING TO FILE", mark));
  std::filesystem::remove_all("gone");
  EXPECT_TRUE(p.ReadUntil("File not found", mark, 3000));
  p.Type(kEsc);
  EXPECT_TRUE(ExitedWith(p.Wait(4000), 0));
  EXPECT_FALSE(std::filesystem::exists("gone"));
}

// --- Terminfo entries that are no files -------------------------------------------------------

// An entry that is a FIFO, or a link to the terminal itself, counts as none: the program starts
// at once and the keys stay its own.
TEST(Terminfo, AnEntryThatIsNoFileCountsAsNone) {
  struct Case {
    const char* name;
    bool (*make)(const std::string& path);
  };
  const Case cases[] = {{"Fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }},
                        {"LinkToTheTerminal", [](const std::string& path) { return symlink("/dev/tty", path.c_str()) == 0; }}};
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory("x");
    ASSERT_TRUE(c.make("x/xterm-256color")) << c.name;
    PtyProgram p(WithEnv("TERMINFO=" + (dir.path()).string()));
    const auto start = Clock::now();
    ASSERT_TRUE(p.ReadUntil(kEnterAlternate)) << c.name;
    std::cout << c.name << ": the first screen after " << Elapsed(start) << " ms\n";
    p.Settle();
    const size_t mark = p.output().size();
    p.Type(kPgDn);
    p.Settle();
    EXPECT_GT(p.output().size(), mark) << c.name << ": PgDn drew nothing";
    p.Type(kEsc);
    EXPECT_TRUE(ExitedWith(p.Wait(2000), 0)) << c.name;
  }
}

// --- System calls per key --------------------------------------------------------------------

// A key costs a poll, the read of the key and the write of the frame; the signal pipe is read
// only when the poll finds it ready.
TEST(SystemCalls, AtMostFourPerKey) {
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  TempDir dir;
  const std::string trace = (dir.path() / "trace").string();
  PtyProgram::Options options;
  options.wrapper = {"strace", "-f", "-o", trace};
  PtyProgram p(options);
  ASSERT_TRUE(p.Started());
  constexpr int kKeys = 20;
  for (int i = 0; i < kKeys; ++i) {
    p.Type(kDown);
    p.Settle(60);
  }
  p.Type(kEsc);
  ASSERT_TRUE(ExitedWith(p.Wait(5000), 0));
  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    if (line.find("resumed>") == std::string::npos && line.find("+++") == std::string::npos &&
        line.find("---") == std::string::npos) {
      calls.push_back(line);
    }
  }
  if (calls.empty()) GTEST_SKIP() << "strace cannot trace here";
  // The reads of the keys: read(FD, "\33[B", ...).
  std::vector<size_t> reads;
  for (size_t i = 0; i < calls.size(); ++i) {
    const size_t at = calls[i].find(" read(");
    if (at != std::string::npos && calls[i].find(R"(, "\33[B")", at) != std::string::npos) reads.push_back(i);
  }
  ASSERT_EQ(reads.size(), static_cast<size_t>(kKeys));
  const double perKey = static_cast<double>(reads.back() - reads.front()) / (kKeys - 1);
  std::cout << "system calls per key: " << perKey << "\n";
  EXPECT_LE(perKey, 4.0);
}

}  // namespace
}  // namespace textshow::test
