/*
 * Looks up programs and compares files through stat, with /proc/self/exe giving the tool's own
 * folder.
 */
#include "pack/host.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textshow::pack {
namespace {

// readlink adds no closing zero, so its count sets the length. A tool directly in the root folder
// keeps the "/".
std::string ToolFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  struct stat st;
  if (name.find('/') != std::string::npos || stat(name.c_str(), &st) == 0) return name;
  return ToolFolder() + "/" + name;
}

// Compares device and inode, so hard links and symbolic links to one file match; a name that
// cannot be reached matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void IgnoreWriteSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

int RunWithArguments(int (*main)(int argc, char** argv), int argc, char** argv) { return main(argc, argv); }

}  // namespace textshow::pack
