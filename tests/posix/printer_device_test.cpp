// The printer device on POSIX: what is ready, what opens, where the bytes go, and which
// failures Write and Close report.
#include "platform/posix/printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "document/cp437.h"
#include "posix/processes.h"
#include "support/viewer_run.h"

namespace textshow::test {
namespace {

bool Ready(uint8_t status) { return (status & 0xB8) == 0x90; }

bool WriteText(PrinterDevice& device, std::string_view text) {
  return device.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(BiosPrinterStatus, RegisterBitsAsTheBiosReportsThem) {
  struct Case {
    const char* name;
    int lpStatus;  // LP_PBUSY 80h (set: not busy), LP_PACK 40h, LP_POUTPA 20h, LP_PSELECD 10h, LP_PERRORP 08h (set: no error)
    bool ready;
  };
  const Case cases[] = {
      {"NotBusySelectedNoError", 0x98, true},
      {"AcknowledgeIgnored", 0xD8, true},
      {"LowBitsIgnored", 0x9F, true},
      {"Busy", 0x18, false},
      {"OutOfPaper", 0xB8, false},
      {"NotSelected", 0x88, false},
      {"Error", 0x90, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Ready(BiosPrinterStatus(c.lpStatus)), c.ready) << c.name;
  // Bits 3 and 6 turned round, the others as the register has them.
  EXPECT_EQ(BiosPrinterStatus(0x98), 0xD0);
  EXPECT_EQ(BiosPrinterStatus(0x40), 0x08);
  EXPECT_EQ(BiosPrinterStatus(0x27), 0x6F);
}

TEST(PrinterDevice, RegularFileIsReadyAndAppendedTo) {
  TempDir dir;
  WriteFile("printer", "old");
  const std::string path = (dir.path() / "printer").string();
  PrinterDevice device(path.c_str());
  EXPECT_TRUE(Ready(device.Status()));
  ASSERT_TRUE(device.Open());
  EXPECT_TRUE(WriteText(device, "new"));
  EXPECT_TRUE(device.Close());
  EXPECT_EQ(ReadFile(path), "oldnew");
}

TEST(PrinterDevice, MissingPathOrDirectoryIsNotReady) {
  TempDir dir;
  for (const std::string& path : {(dir.path() / "none").string(), dir.path().string(), std::string()}) {
    PrinterDevice device(path.c_str());
    EXPECT_FALSE(Ready(device.Status())) << path;
    EXPECT_FALSE(device.Open()) << path;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
  }
}

// The print system as the stand-ins on PATH make it: lpstat answers as CUPS's does in the C
// locale, lp records its arguments and its input. They stand first on PATH; without a print
// system PATH holds nothing else, so that the machine's own is never reached.
class PrintSystem {
 public:
  enum class Kind { WithDefault, NoDefault, FailingLp, None };

  explicit PrintSystem(Kind kind) : bin_(dir_.path() / "bin") {
    std::filesystem::create_directory(bin_);
    const std::string at = dir_.path().string();
    if (kind == Kind::None) {
      setenv("PATH", bin_.c_str(), 1);
      return;
    }
    Script("lpstat", kind == Kind::NoDefault ? "echo 'no system default destination'"
                                             : "[ \"$LC_ALL\" = C ] && echo 'system default destination: office'");
    Script("lp", kind == Kind::FailingLp
                     ? "cat >/dev/null; echo 'lp: warming up' >&2; echo 'lp: Error - The printer or class does not exist.' >&2; exit 1"
                     : "printf '%s\\n' \"$@\" > '" + at + "/lp.args'; cat > '" + at + "/lp.input'");
    Path();
  }
  ~PrintSystem() { setenv("PATH", path_.c_str(), 1); }

  std::string Args() const { return ReadFile(dir_.path() / "lp.args"); }
  std::string Input() const { return ReadFile(dir_.path() / "lp.input"); }

 private:
  void Script(const std::string& name, const std::string& body) {
    WriteFile(bin_ / name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(bin_ / name, std::filesystem::perms::owner_all);
  }
  void Path() { setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1); }

  TempDir dir_;
  std::filesystem::path bin_;
  std::string path_ = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
};

TEST(PrintSystem, UnsetWithoutDevLp0PrintsTextThroughLp) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  PrintSystem lp(PrintSystem::Kind::WithDefault);
  // The whole viewer, as the terminal machine hands it the printer.
  ViewerRun run("p\rCr\x8Ame \x06" "bold\x05 \x0f" "2\x03under\x04\t\xDA\xC4\xBF\r" + NumberedLines(2, 60));
  PrinterDevice device(nullptr);
  run.machine.device = &device;
  run.machine.output = {OutputText::Utf8Lf, 66, "OUTFILE", &Utf8Glyph};
  run.machine.Type("P").Enter().Type("N");
  run.Run();
  EXPECT_EQ(run.machine.bells, 0);
  EXPECT_EQ(lp.Args(), "-s\n-t\ntextshow\n-o\ndocument-format=text/plain\n");
  const std::string header1 = std::string(72, ' ') + "1.\n\n\n\n\n\n";
  const std::string header2 = std::string(72, ' ') + "2.\n\n\n\n\n\n";
  EXPECT_EQ(lp.Input(), header1 + "Crème bold under        ┌─┐\n" + NumberedLines(2, 54, "\n") + "\f" + header2 +
                            NumberedLines(55, 60, "\n") + std::string(54, '\n'));
}

TEST(PrintSystem, ReadyWhenLpstatNamesADefault) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  struct Case {
    const char* name;
    PrintSystem::Kind kind;
    bool ready;
  };
  const Case cases[] = {
      {"Default", PrintSystem::Kind::WithDefault, true},
      {"NoDefault", PrintSystem::Kind::NoDefault, false},
      {"NoPrintSystem", PrintSystem::Kind::None, false},
  };
  for (const Case& c : cases) {
    PrintSystem lp(c.kind);
    PrinterDevice device(nullptr);
    EXPECT_EQ(Ready(device.Status()), c.ready) << c.name;
  }
}

TEST(PrintSystem, NoneMeansPrinterNotReady) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  PrintSystem none(PrintSystem::Kind::None);
  ViewerRun run("p\rText\r");
  PrinterDevice device(nullptr);
  run.machine.device = &device;
  run.machine.Type("P").Enter().Type("N");
  run.Run();
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "   PRINTER NOT READY   "));
  EXPECT_EQ(run.machine.printerOpenCount, 0);
}

// A failing lp is told with its status and its last words; the whole of its error output goes
// to standard error, which here is no terminal.
TEST(PrintSystem, FailingLpIsTold) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  PrintSystem lp(PrintSystem::Kind::FailingLp);
  TempDir dir;
  const int saved = dup(STDERR_FILENO);
  const int log = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(log, 0);
  dup2(log, STDERR_FILENO);
  ViewerRun run("p\rText\r");
  PrinterDevice device(nullptr);
  run.machine.device = &device;
  run.machine.Type("P").Enter().Type("N");
  run.Run();
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(log);
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "lp failed, status 1: lp: Error - The printer or class does not exist."))
      << ::testing::PrintToString(run.machine.messages);
  EXPECT_EQ(ReadFile(dir.path() / "stderr"), "lp: warming up\nlp: Error - The printer or class does not exist.\n");
}

// What a failing command says reaches row 25 as plain ASCII, cut to the row.
TEST(PrinterDevice, FailureIsPlainAndFitsTheRow) {
  PrinterDevice device("|printf 'caf\\303\\251 \\033]0;x\\007 %090d\\n\\n' 0 >&2; exit 2");
  ASSERT_TRUE(device.Open());
  EXPECT_FALSE(device.Close());
  ASSERT_NE(device.Failure(), nullptr);
  const std::string said(device.Failure());
  EXPECT_EQ(said.substr(0, 48), "Printer command failed, status 2: caf? ?]0;x? 00");
  EXPECT_EQ(said.size(), 79u);
}

TEST(PrinterDevice, FifoWithoutReaderIsReadyButDoesNotOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const std::string path = (dir.path() / "fifo").string();
  PrinterDevice device(path.c_str());
  EXPECT_TRUE(Ready(device.Status()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device.Open());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(PrinterDevice, FifoWithReaderGetsTheBytes) {
  TempDir dir;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string path = (dir.path() / "fifo").string();
  PrinterDevice device(path.c_str());
  ASSERT_TRUE(device.Open());
  EXPECT_TRUE(WriteText(device, "abc"));
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got), "abc");
  // The reader leaves: the next write fails with EPIPE (SIGPIPE ignored) and so does the close.
  close(reader);
  EXPECT_FALSE(WriteText(device, "x"));
  EXPECT_FALSE(device.Close());
}

TEST(PrinterDevice, CommandGetsTheBytesAndIsWaitedFor) {
  TempDir dir;
  const std::string setting = "|cat > '" + (dir.path() / "out").string() + "'";
  PrinterDevice device(setting.c_str());
  EXPECT_TRUE(Ready(device.Status()));
  ASSERT_TRUE(device.Open());
  std::string big(200000, 'x');  // more than a pipe holds
  big += "\r\n";
  EXPECT_TRUE(WriteText(device, big));
  EXPECT_TRUE(device.Close());
  EXPECT_EQ(ReadFile(dir.path() / "out"), big);  // complete at the close: the command has ended
}

TEST(PrinterDevice, CommandThatFailsIsReportedAtTheLatestByClose) {
  for (const char* setting : {"|false", "|exit 3", "|/nonexistent/command"}) {
    PrinterDevice device(setting);
    ASSERT_TRUE(device.Open()) << setting;
    bool written = true;
    // Enough to fill the pipe, so that EPIPE is met once the command has ended.
    for (int i = 0; i < 100 && written; ++i) written = WriteText(device, std::string(4096, 'x'));
    EXPECT_FALSE(device.Close()) << setting;
  }
}

TEST(PrinterDevice, CharacterDeviceWithoutLpStatusIsReadyWhenItOpens) {
  PrinterDevice null("/dev/null");
  EXPECT_TRUE(Ready(null.Status()));
  ASSERT_TRUE(null.Open());
  EXPECT_TRUE(WriteText(null, "abc"));
  EXPECT_TRUE(null.Close());

  PrinterDevice full("/dev/full");
  EXPECT_TRUE(Ready(full.Status()));
  ASSERT_TRUE(full.Open());
  EXPECT_FALSE(WriteText(full, "abc"));
  EXPECT_FALSE(full.Close());
}

// A reader that stops reading, or a command that never ends, is waited for through the waiter,
// which can give the device up; a command given up is stopped, shell and all.
struct GiveUpAfter {
  int calls = 0;
  int allowed;
  int lastFd = -2;
  static bool Wait(int fd, void* context) {
    auto* self = static_cast<GiveUpAfter*>(context);
    self->lastFd = fd;
    return ++self->calls <= self->allowed;
  }
};

TEST(PrinterDevice, AReaderThatStopsReadingIsGivenUp) {
  TempDir dir;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string path = (dir.path() / "fifo").string();
  PrinterDevice device(path.c_str());
  GiveUpAfter waiter{0, 2};
  device.SetWaiter(&GiveUpAfter::Wait, &waiter);
  ASSERT_TRUE(device.Open());
  const std::string big(1 << 20, 'x');  // more than any pipe holds
  EXPECT_FALSE(WriteText(device, big));
  EXPECT_EQ(waiter.calls, 3);
  EXPECT_GE(waiter.lastFd, 0);
  EXPECT_FALSE(device.Close());
  close(reader);
}

TEST(PrinterDevice, ACommandThatNeverEndsIsStoppedWhenGivenUp) {
  TempDir dir;
  // The shell starts sleep as a child of its own; the pid file lets the test find it.
  const std::string setting = "|sleep 600 & echo $! > " + (dir.path() / "pid").string() + "; wait";
  PrinterDevice device(setting.c_str());
  GiveUpAfter waiter{0, 3};
  device.SetWaiter(&GiveUpAfter::Wait, &waiter);
  ASSERT_TRUE(device.Open());
  EXPECT_TRUE(WriteText(device, "page"));
  const std::string pid = WrittenBy(dir.path() / "pid");
  ASSERT_FALSE(pid.empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device.Close());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(waiter.lastFd, -1);
  EXPECT_EQ(StillRunning(pid), "");
}

// A device that takes no bytes: a terminal whose output is stopped. Written without blocking,
// it is waited for through the waiter, which gives it up.
TEST(PrinterDevice, ADeviceThatTakesNoBytesIsGivenUp) {
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  alarm(10);  // a write that blocks would hang the test
  PrinterDevice device(name);
  EXPECT_TRUE(Ready(device.Status()));
  GiveUpAfter waiter{0, 2};
  device.SetWaiter(&GiveUpAfter::Wait, &waiter);
  ASSERT_TRUE(device.Open());
  EXPECT_FALSE(WriteText(device, "page"));
  EXPECT_EQ(waiter.calls, 3);
  EXPECT_GE(waiter.lastFd, 0);
  EXPECT_FALSE(device.Close());
  alarm(0);
  close(master);
  close(slave);
}

// A command given up that ignores SIGTERM, and its children with it, is killed after a grace.
TEST(PrinterDevice, ACommandThatIgnoresSigtermIsKilled) {
  TempDir dir;
  const std::string pidFile = (dir.path() / "pid").string();
  const std::string setting = "|trap '' TERM; sleep 600 & echo $! > " + pidFile + "; wait; wait";
  PrinterDevice device(setting.c_str());
  GiveUpAfter waiter{0, 0};
  device.SetWaiter(&GiveUpAfter::Wait, &waiter);
  ASSERT_TRUE(device.Open());
  const std::string pid = WrittenBy(pidFile);
  ASSERT_FALSE(pid.empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device.Close());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(StillRunning(pid), "");
}

TEST(PrinterDevice, OpensOnceUntilClosed) {
  PrinterDevice device("/dev/null");
  ASSERT_TRUE(device.Open());
  EXPECT_FALSE(device.Open());
  EXPECT_TRUE(device.Close());
  EXPECT_FALSE(device.Close());
  EXPECT_FALSE(WriteText(device, "x"));
}

}  // namespace
}  // namespace textshow::test
