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

TEST(PrinterDevice, UnsetMeansDevLp0) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  PrinterDevice device(nullptr);
  EXPECT_FALSE(Ready(device.Status()));
  EXPECT_FALSE(device.Open());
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
