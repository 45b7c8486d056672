// The tool on Windows: programs named with or without ".exe", files told apart by their
// volume and index, the arguments in UTF-8 and the messages in Unicode, and a console window
// of its own held open until its messages are read.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pack/host.h"
#include "pack/pe_file.h"
#include "platform/windows/files.h"

#include <shellapi.h>

namespace textshow::pack {
namespace {

using windows::WidePath;

bool Exists(const std::string& name) {
  WidePath path;
  return windows::PathFromUtf8(name, path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The folder of the running program without a closing slash, or "." when its path cannot be had or
// does not fit the buffer.
std::string ToolFolder() {
  WidePath self;
  const DWORD n = GetModuleFileNameW(nullptr, self, windows::kMaxPath);
  if (n == 0 || n >= windows::kMaxPath) return ".";
  char out[4 * windows::kMaxPath];
  if (WideCharToMultiByte(CP_UTF8, 0, self, -1, out, sizeof out, nullptr, nullptr) <= 0) return ".";
  const std::string path(out);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The length is passed explicitly, so no closing zero is counted or stored. Empty text gives an
// empty string.
std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// A drive letter is enough, so C:show counts too, though Windows takes it from that drive's
// current folder.
bool Absolute(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

}  // namespace

// Tries the name as given, then with .exe, then beside the tool and under share\textshow. For
// "show" with the tool in C:\t, the order goes on with C:\t\show, C:\t\show.exe, C:\t\dos\show and
// C:\t\dos\show.exe. If nothing is found the result is still a path in the tool's folder, so a
// returned name need not exist.
std::string FindProgram(const std::string& name) {
  if (name.empty() || Absolute(name) || Exists(name)) return name;
  if (Exists(name + ".exe")) return name + ".exe";
  const std::string tool = ToolFolder();
  for (const std::string& root : {tool, tool + "\\..\\share\\textshow"})
    for (const char* folder : {"", "dos\\", "windows\\", "web\\"})
      for (const char* ending : {"", ".exe"})
        if (const std::string path = root + "\\" + folder + name + ending; Exists(path)) return path;
  return tool + "\\" + name;
}

// Compares what the names lead to, not their spelling, so two hard links to one file are the same.
// A name that cannot be opened, such as an output not yet made, is the same as nothing.
bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* names[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    WidePath path;
    if (!windows::PathFromUtf8(*names[i], path)) return false;
    // Access 0 suffices for the volume and index and works on a file that may not be read; the
    // backup flag lets folders be opened too.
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

void Say(const std::string& text, bool standardOutput) {
  FILE* stream = standardOutput ? stdout : stderr;
  const HANDLE h = GetStdHandle(standardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console. There the text goes out as UTF-16, whatever the
  // console's code page; a file or pipe gets the UTF-8 bytes unchanged.
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    // WriteConsoleW passes by the stream's buffer, so what waits there must go out first to keep
    // the order.
    std::fflush(stream);
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fputs(text.c_str(), stream);
}

bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::string DefaultOutput(const std::string& document) {
  const size_t slash = document.find_last_of("\\/:");
  const size_t dot = document.rfind('.');
  // The dot must belong to the file's name and not begin it: docs\guide.txt gives docs\guide.exe,
  // v1.2\guide gives v1.2\guide.exe, and docs\.notes gives docs\.notes.exe.
  const bool hasEnding = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasEnding ? document.substr(0, dot) : document) + ".exe";
}

// A console of the tool's own (started from the desktop, or a document dropped on it) lists only
// the tool among its processes; a command prompt's lists the prompt too.
void HoldWindow() {
  DWORD processes[2];
  // Room for two is enough, since with more processes the call returns the number needed, and on
  // failure 0; only 1 means the tool is alone.
  if (GetConsoleProcessList(processes, 2) != 1) return;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::fflush(stdout);
  Say("Press a key to close this window.\n");
  // Keys pressed while the tool worked are dropped, or one of them would close the window before
  // the messages are read.
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    // Input that is no console, as when redirected, makes this fail, and the tool ends without
    // waiting.
    if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

bool RunsHere(std::string_view program) { return IsPe(program) && PeProblem(program).empty(); }

// Windows starts a program only from a file: it stands in the temporary folder while it runs.
int RunProgram(const std::string& bytes, std::string& error) {
  wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tsp", 0, path) == 0) {
    error = "no temporary file can be made";
    return -1;
  }
  std::wstring program = path;
  // GetTempFileNameW has created an empty file to reserve the name; it goes, as the program needs
  // the ending .exe.
  DeleteFileW(path);
  program += L".exe";
  // CREATE_NEW fails if the name is already there, so no existing file is overwritten.
  const HANDLE h = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  const bool ok = h != INVALID_HANDLE_VALUE &&
                  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  // The handle shares nothing, so Windows could not open the program to start it until this is
  // closed.
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence a string of its own; the quotes keep a
  // folder with blanks in one argument.
  std::wstring line = L"\"" + program + L"\"";
  if (!ok || !CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process)) {
    DeleteFileW(program.c_str());
    error = "the program could not be started";
    return -1;
  }
  // The file can be deleted only once the program has ended, as Windows holds a running program's
  // file.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileW(program.c_str());
  // A program may itself end with -1, so a failed start is known by error, which is set only then.
  return static_cast<int>(code);
}

std::string NotExecutable(const std::string&, const std::string& shown) {
  return "Windows keeps no execute permission for a Linux program: on Linux, chmod +x " + shown +
         " makes it a program";
}

// The arguments given are ignored, as they come in the system's code page; the command line is
// parsed again from its UTF-16 form.
int RunWithArguments(int (*main)(int argc, char** argv), int, char**) {
  int count = 0;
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
  // Pointers are gathered only when the list is complete, since a growing vector moves its strings
  // and would leave earlier pointers dangling.
  for (std::string& arg : arguments) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = main(count, argv.data());
  // Reached only when main returns; a call of exit inside it would close the window at once.
  HoldWindow();
  return status;
}

}  // namespace textshow::pack
