#include "platform/posix/printer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/files.h"
#include "platform/posix/write_all.h"

namespace textshow {
namespace {

// O_NONBLOCK keeps the open from waiting for a FIFO's reader or a device, and it stays: a reader
// that stops reading, or a device that takes no bytes (the line printer driver honours it), is
// waited for where keys and signals can still end the wait.
int OpenForWriting(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// How long a command given up has to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 100;

}  // namespace

PrinterDevice::PrinterDevice(const char* setting) : setting_(setting ? setting : kDefaultPath) {}

PrinterDevice::~PrinterDevice() {
  if (IsOpen()) Close();
}

uint8_t PrinterDevice::Status() {
  if (IsCommand()) return access("/bin/sh", X_OK) == 0 ? kReadyStatus : kNotReadyStatus;
  struct stat st;
  if (stat(setting_, &st) != 0) return kNotReadyStatus;
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return kReadyStatus;
  if (!S_ISCHR(st.st_mode)) return kNotReadyStatus;
  const int fd = OpenForWriting(setting_, 0);
  if (fd < 0) return kNotReadyStatus;
  int lpStatus = 0;
  const uint8_t status = ioctl(fd, LPGETSTATUS, &lpStatus) == 0 ? BiosPrinterStatus(lpStatus) : kReadyStatus;
  close(fd);
  return status;
}

bool PrinterDevice::Open() {
  if (IsOpen()) return false;
  failed_ = false;
  regularFile_ = false;
  if (IsCommand()) return StartCommand();
  const int fd = OpenForWriting(setting_, O_APPEND);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || IsOwnTerminal(fd)) {
    close(fd);
    return false;
  }
  regularFile_ = S_ISREG(st.st_mode);
  fd_ = fd;
  return true;
}

bool PrinterDevice::StartCommand() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // No handler of ours may run in the child before it has the shell's defaults: everything
  // waits across the fork.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = fork();
  if (pid == 0) {
    // As a shell starts a command: every signal at its default action, none blocked (SIGPIPE and
    // SIGXFSZ are ignored here, which the command must not inherit). Its own process group, so
    // that a Ctrl-C on the terminal reaches the viewer only, which then closes the pipe and
    // waits.
    setpgid(0, 0);
    for (int s = 1; s < NSIG; ++s) {
      if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(ends[0], STDIN_FILENO);
    // Close-on-exec: the command gets the copies, not a descriptor of ours. Standard output and
    // error would write over the screen.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execl("/bin/sh", "sh", "-c", setting_ + 1, static_cast<char*>(nullptr));
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  setpgid(pid, pid);  // here too, so that the group exists before the child gets to it
  close(ends[0]);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  fd_ = ends[1];
  child_ = pid;
  return true;
}

// Waits for the command to end; false when it was given up. A command given up is ended, its
// whole group (the shell may have started it as a child of its own): SIGTERM, and SIGKILL for
// one that is still there after a grace.
bool PrinterDevice::WaitForCommand() {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child_, &status, waiter_ ? WNOHANG : 0);
    if (done == child_) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (done == 0 && !waiter_(-1, waiterContext_)) break;
  }
  kill(-child_, SIGTERM);
  kill(child_, SIGTERM);
  bool reaped = false;
  for (int waited = 0; waited < kTerminateGraceMs; waited += 10) {
    if (!reaped) reaped = waitpid(child_, &status, WNOHANG) == child_;
    if (reaped && kill(-child_, 0) != 0) return false;  // the whole group has gone
    const timespec tenMs{0, 10 * 1000 * 1000};
    nanosleep(&tenMs, nullptr);
  }
  kill(-child_, SIGKILL);
  if (!reaped) {
    kill(child_, SIGKILL);
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return false;
}

bool PrinterDevice::Write(const uint8_t* bytes, size_t count) {
  if (fd_ < 0) return false;
  // Fails with EPIPE from a command that has ended (SIGPIPE is ignored), EIO from a device gone,
  // or when the waiter gives up.
  if (WriteAll(fd_, bytes, count, waiter_, waiterContext_)) return true;
  failed_ = true;
  return false;
}

bool PrinterDevice::Close() {
  if (!IsOpen()) return false;
  bool ok = !failed_;
  // The descriptor goes first: a close that an ending interrupts while it waits for the command
  // is finished by the close the ending runs.
  if (fd_ >= 0) {
    // A file on a full disk may accept the writes and fail only here.
    if (regularFile_ && fsync(fd_) != 0) ok = false;
    if (close(fd_) != 0 && errno != EINTR) ok = false;
    fd_ = -1;
  }
  if (child_ > 0) {
    // A command that failed to take the output may never end by itself.
    if (failed_) kill(-child_, SIGTERM);
    if (!WaitForCommand()) ok = false;
    child_ = -1;
  }
  return ok;
}

}  // namespace textshow
