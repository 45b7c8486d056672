#include "platform/posix/printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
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

// The print system's job: text, which CUPS lays out for any printer, under the program's name.
const char* const kLpCommand[] = {"lp", "-s", "-t", "textshow", "-o", "document-format=text/plain", nullptr};
const char* const kLpstatCommand[] = {"lpstat", "-d", nullptr};

int OpenNull(int flags) { return open("/dev/null", flags | O_CLOEXEC); }

// Starts argv (argv[0] looked up in PATH) with the three descriptors as its standard input,
// output and error, in a process group of its own, as a shell starts a command: every signal at
// its default action, none blocked (SIGPIPE and SIGXFSZ are ignored here, which it must not
// inherit). The group keeps a Ctrl-C on the terminal for the viewer, which then closes the pipe
// and waits. cLocale: its messages in the C locale, for a reader of its output.
pid_t Spawn(const char* const* argv, int in, int out, int err, bool cLocale) {
  // No handler of ours may run in the child before it has the defaults: everything waits across
  // the fork.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    for (int s = 1; s < NSIG; ++s) {
      if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Close-on-exec: the command gets the copies, not a descriptor of ours.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (cLocale) setenv("LC_ALL", "C", 1);
    execvp(argv[0], const_cast<char* const*>(argv));
    const int why = errno;
    const char* text[] = {argv[0], ": cannot be run: ", strerror(why), "\n"};
    for (const char* t : text) WriteAll(STDERR_FILENO, t, strlen(t));
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (pid > 0) setpgid(pid, pid);  // here too, so that the group exists before the child gets to it
  return pid;
}

// Whether the print system has a default destination: `lpstat -d` answers "system default
// destination: NAME" (or "no system default destination"), within a bounded time.
bool PrintSystemHasDefault() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const int null = OpenNull(O_RDWR);
  const pid_t pid = null >= 0 ? Spawn(kLpstatCommand, null, ends[1], null, true) : -1;
  if (null >= 0) close(null);
  close(ends[1]);
  char answer[512];
  size_t used = 0;
  timespec started;
  clock_gettime(CLOCK_MONOTONIC, &started);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
    if (pid < 0 || waited >= PrinterDevice::kLpstatTimeoutMs) break;
    pollfd p{ends[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(PrinterDevice::kLpstatTimeoutMs - waited));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const ssize_t got = read(ends[0], answer + used, sizeof answer - 1 - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<size_t>(got);
    if (used == sizeof answer - 1) break;
  }
  close(ends[0]);
  answer[used] = '\0';
  int status = 0;
  if (pid > 0) {
    kill(pid, SIGKILL);  // nothing, when it has ended
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const char* named = strstr(answer, "destination: ");
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && named != nullptr &&
         named[sizeof "destination: " - 1] > ' ';
}

// A device that is opened for a single test of its status.
uint8_t DeviceStatus(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return PrinterDevice::kNotReadyStatus;
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return PrinterDevice::kReadyStatus;
  if (!S_ISCHR(st.st_mode)) return PrinterDevice::kNotReadyStatus;
  const int fd = OpenForWriting(path, 0);
  if (fd < 0) return PrinterDevice::kNotReadyStatus;
  int lpStatus = 0;
  const uint8_t status = ioctl(fd, LPGETSTATUS, &lpStatus) == 0 ? BiosPrinterStatus(lpStatus) : PrinterDevice::kReadyStatus;
  close(fd);
  return status;
}

}  // namespace

PrinterDevice::PrinterDevice(const char* setting) : setting_(setting), path_(setting ? setting : kDefaultPath) {}

PrinterDevice::~PrinterDevice() {
  if (IsOpen()) Close();
}

PrinterDevice::Route PrinterDevice::Choose() const {
  if (setting_) return setting_[0] == '|' ? Route::Command : Route::Device;
  struct stat st;
  return stat(kDefaultPath, &st) == 0 && S_ISCHR(st.st_mode) ? Route::Device : Route::PrintSystem;
}

uint8_t PrinterDevice::Status() {
  switch (Choose()) {
    case Route::Command:
      return access("/bin/sh", X_OK) == 0 ? kReadyStatus : kNotReadyStatus;
    case Route::PrintSystem:
      return PrintSystemHasDefault() ? kReadyStatus : kNotReadyStatus;
    case Route::Device:
      break;
  }
  return DeviceStatus(path_);
}

bool PrinterDevice::Open() {
  if (IsOpen()) return false;
  failed_ = false;
  regularFile_ = false;
  failureLength_ = 0;
  route_ = Choose();
  if (route_ == Route::Command) {
    const char* const shell[] = {"/bin/sh", "-c", setting_ + 1, nullptr};
    return StartCommand(shell);
  }
  if (route_ == Route::PrintSystem) return StartCommand(kLpCommand);
  const int fd = OpenForWriting(path_, O_APPEND);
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

// The command's input is a pipe; its standard output goes nowhere, as it would write over the
// screen, and its error output into memory, to be told if it fails.
bool PrinterDevice::StartCommand(const char* const* argv) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const int null = OpenNull(O_WRONLY);
  errors_ = memfd_create("printer-errors", MFD_CLOEXEC);
  const pid_t pid = null >= 0 ? Spawn(argv, ends[0], null, errors_ >= 0 ? errors_ : null, false) : -1;
  if (null >= 0) close(null);
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    if (errors_ >= 0) close(errors_);
    errors_ = -1;
    return false;
  }
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  fd_ = ends[1];
  child_ = pid;
  return true;
}

// Waits for the command to end; false when it was given up. A command given up is ended, its
// whole group (the shell may have started it as a child of its own): SIGTERM, and SIGKILL for
// one that is still there after a grace. status: how it ended, when it was not given up.
bool PrinterDevice::WaitForCommand(int& status) {
  for (;;) {
    const pid_t done = waitpid(child_, &status, waiter_ ? WNOHANG : 0);
    if (done == child_) return true;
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

// "lp failed, status 1: " and the last line of the error output, made plain ASCII: the row
// shows code page 437, and a byte of a terminal sequence must not reach the screen.
void PrinterDevice::TellFailure(int status) {
  char text[sizeof failure_ + 8];
  const char* name = route_ == Route::PrintSystem ? "lp" : "Printer command";
  const bool signalled = WIFSIGNALED(status);
  const int value = signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  int used = snprintf(text, sizeof text, "%s failed, %s %d", name, signalled ? "signal" : "status", value);
  char tail[4096];
  ssize_t got = 0;
  if (errors_ >= 0) {
    const off_t size = lseek(errors_, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
    got = size > 0 ? pread(errors_, tail, sizeof tail, from) : 0;
    // The whole of it is not lost where standard error is kept (a file, a pipe, a journal).
    if (size > 0 && !isatty(STDERR_FILENO)) {
      char piece[4096];
      for (off_t at = 0; at < size;) {
        const ssize_t n = pread(errors_, piece, sizeof piece, at);
        if (n <= 0 || !WriteAll(STDERR_FILENO, piece, static_cast<size_t>(n))) break;
        at += n;
      }
    }
  }
  ssize_t end = got;
  while (end > 0 && (tail[end - 1] == '\n' || tail[end - 1] == '\r' || tail[end - 1] == ' ')) --end;
  ssize_t begin = end;
  while (begin > 0 && tail[begin - 1] != '\n') --begin;
  if (begin < end && used + 2 < static_cast<int>(sizeof failure_)) {
    text[used++] = ':';
    text[used++] = ' ';
    for (ssize_t i = begin; i < end && used < static_cast<int>(sizeof failure_) - 1; ++i) {
      const uint8_t b = static_cast<uint8_t>(tail[i]);
      if (b >= 0x80 && b < 0xC0) continue;  // the rest of a character told already
      text[used++] = b >= ' ' && b < 0x7F ? static_cast<char>(b) : '?';
    }
  }
  failureLength_ = static_cast<size_t>(std::min(used, static_cast<int>(sizeof failure_) - 1));
  memcpy(failure_, text, failureLength_);
  failure_[failureLength_] = '\0';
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
    int status = 0;
    const bool ended = WaitForCommand(status);
    const bool succeeded = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A command that we ended has its say only when it ended by itself.
    if (ended && !succeeded && !(failed_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) TellFailure(status);
    if (!succeeded) ok = false;
    child_ = -1;
  }
  if (errors_ >= 0) {
    close(errors_);
    errors_ = -1;
  }
  return ok;
}

}  // namespace textshow
