// The tool on Windows: programs named with or without ".exe", files told apart by their
// volume and index, and the arguments and messages in UTF-8.
#include <cstdlib>
#include <vector>

#include "pack/host.h"
#include "platform/windows/files.h"

#include <shellapi.h>

namespace textshow::pack {
namespace {

using windows::WidePath;

// True for a folder too; only a name without attributes counts as absent.
bool Exists(const std::string& name) {
  WidePath path;
  return windows::PathFromUtf8(name, path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

std::string ToolFolder() {
  WidePath self;
  const DWORD n = GetModuleFileNameW(nullptr, self, windows::kMaxPath);
  // A length of kMaxPath or more means the path was cut short, so the current folder stands in for
  // it.
  if (n == 0 || n >= windows::kMaxPath) return ".";
  char out[4 * windows::kMaxPath];
  if (WideCharToMultiByte(CP_UTF8, 0, self, -1, out, sizeof out, nullptr, nullptr) <= 0) return ".";
  const std::string path(out);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// An exit handler takes no argument, so the code page to restore is kept here.
UINT savedOutputPage = 0;
void RestoreOutputPage() { SetConsoleOutputCP(savedOutputPage); }

}  // namespace

std::string FindProgram(const std::string& name) {
  // A name with a separator or a drive colon is taken as given, whether it exists or not.
  if (name.find_first_of("\\/:") != std::string::npos || Exists(name)) return name;
  if (Exists(name + ".exe")) return name + ".exe";
  const std::string beside = ToolFolder() + "\\" + name;
  // When neither form exists, the name without ".exe" is returned, and the later failure to read
  // it names that path.
  return Exists(beside) || !Exists(beside + ".exe") ? beside : beside + ".exe";
}

// Also false when either file cannot be opened, as with an output that does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* names[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    WidePath path;
    if (!windows::PathFromUtf8(*names[i], path)) return false;
    const HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info[i]) != 0;
    CloseHandle(h);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

// Writes report their failures on Windows; no signal ends the tool for them.
void IgnoreWriteSignals() {}

int RunWithArguments(int (*main)(int argc, char** argv), int, char**) {
  int count = 0;
  // The command line is split again from its UTF-16 form, since the char arguments come in the
  // ANSI code page, which cannot hold every file name.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return main(0, nullptr);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    // n counts the closing zero, which falls on the string's own terminator.
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
    arguments.push_back(arg);
  }
  LocalFree(wide);
  std::vector<char*> argv;
  // Pointers are taken only once the vector is full: growing it moves the strings, and a short
  // string keeps its text inside itself.
  for (std::string& arg : arguments) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Messages name files in UTF-8; the console shows them so while the tool runs.
  savedOutputPage = GetConsoleOutputCP();
  // Page 0 means there is no console to change or restore.
  if (savedOutputPage != 0 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreOutputPage);
  return main(count, argv.data());
}

}  // namespace textshow::pack
