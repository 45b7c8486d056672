/*
 * Answers for a POSIX system with /proc and memfd_create what the tool asks of its host: finding
 * programs, comparing files, signals, messages and running a program. The program to run never
 * gets a name on disk: RunProgram copies its bytes to memory, starts them in a child process and
 * follows that child through stops until it ends. Functions for habits this system lacks do
 * nothing or return an empty string.
 */
#include "pack/host.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pack/elf_file.h"
#include "platform/posix/write_all.h"

extern char** environ;

namespace textshow::pack {
namespace {

std::string ToolFolder() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  // For /usr/bin/tool this gives /usr/bin; for /tool the slash is at 0 and is kept, giving /
  // instead of an empty name.
  return slash == std::string::npos ? "." : self.substr(0, slash == 0 ? 1 : slash);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || name[0] == '/' || Exists(name)) return name;
  const std::string tool = ToolFolder();
  // The order decides which of several programs with the same name wins: the tool's own folder and
  // its subfolders come before the shared ones, and each root itself before its subfolders.
  for (const std::string& root : {tool, tool + "/../share/textshow"})
    for (const char* folder : {"", "dos/", "windows/", "web/"})
      if (const std::string path = root + "/" + folder + name; Exists(path)) return path;
  return tool + "/" + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode together identify a file, so hard links and symbolic links to it count as the
  // same. A name that cannot be reached equals nothing, not even itself.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void IgnoreWriteSignals() {
  // With these ignored, write returns an error instead, with errno EFBIG or EPIPE.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

void Say(const std::string& text, bool standardOutput) {
  std::fputs(text.c_str(), standardOutput ? stdout : stderr);
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string DefaultOutput(const std::string&) { return {}; }

void HoldWindow() {}

bool RunsHere(std::string_view program) { return IsElf(program) && ElfProblem(program).empty(); }

// The program stands in an unnamed file in memory, which goes with the last descriptor.
int RunProgram(const std::string& bytes, std::string& error) {
  const int fd = memfd_create("textshow-preview", MFD_CLOEXEC);
  if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size())) {
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  // As system() does: the keys that signal a terminal's processes are the viewer's to take.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  // Set before the fork, so that there is no moment in which the keys could end the tool while the
  // child runs.
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t pid = fork();
  if (pid == 0) {
    // Ignored signals stay ignored across an exec, so the child must put the old handling back
    // before it starts the program.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    char name[] = "textshow";
    char* argv[] = {name, nullptr};
    fexecve(fd, argv, environ);
    // Reached only when the exec failed. _exit leaves alone the stdio buffers copied from the
    // parent, which exit would write a second time; 127 tells the parent what happened.
    _exit(127);
  }
  int status = 0;
  // Keeps fork's error, which the calls below may overwrite before it is reported.
  const int saved = errno;
  // The viewer stops itself for Ctrl+Z; the shell sees the job stop only when the tool stops
  // too, and its fg continues the whole process group.
  while (pid > 0) {
    if (waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // The tool stops here until it is continued, and only then wakes the child and waits again.
    raise(SIGTSTP);
    kill(pid, SIGCONT);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  close(fd);
  if (pid < 0) {
    error = std::strerror(saved);
    return -1;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    error = "the program could not be started";
    return -1;
  }
  // Death by a signal is given the way shells do: signal 9 becomes 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string NotExecutable(const std::string& path, const std::string& shown) {
  struct stat st;
  struct statvfs fs;
  if (stat(path.c_str(), &st) != 0) return {};
  // Comes before the permission check, because chmod would not help on such a file system.
  if (statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC))
    return "its file system is mounted without execute permission (noexec): copy it elsewhere to run it";
  if ((st.st_mode & S_IXUSR) == 0)
    return "it has no execute permission (the umask took it away): chmod +x " + shown + " makes it a program";
  return {};
}

int RunWithArguments(int (*main)(int argc, char** argv), int argc, char** argv) { return main(argc, argv); }

}  // namespace textshow::pack
