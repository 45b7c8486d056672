// What a console program leaves behind, for the tests under wine.
//   console-probe FILE                     tells into FILE whether the active screen buffer is
//                                          the one standard output writes to, and the input mode
//   console-probe --run BEFORE AFTER LINE  tells into BEFORE, runs the command line in the same
//                                          console, tells into AFTER; ends with its exit code
//   console-probe --copy FILE              a printer command: standard input into FILE
//   console-probe --hold-pipe NAME         a named pipe that takes a writer and never reads
//   console-probe --hold-file NAME         holds the file NAME open for writing, as a program
//                                          writing a log does, others allowed to read and write
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The probe outlives a Ctrl-C that is meant for the program it runs.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

int Tell(const char* path) {
  const HANDLE user = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  // A cell written through one handle and read through the other: the same buffer or not.
  const COORD at{79, 0};
  DWORD done = 0;
  WCHAR old = L' ', seen = 0;
  ReadConsoleOutputCharacterW(user, &old, 1, at, &done);
  WriteConsoleOutputCharacterW(user, L"\u00a7", 1, at, &done);
  ReadConsoleOutputCharacterW(active, &seen, 1, at, &done);
  WriteConsoleOutputCharacterW(user, &old, 1, at, &done);
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  FILE* out = std::fopen(path, "w");
  if (!out) return 1;
  std::fprintf(out, "active=%s input-mode=%04lx\n", seen == L'\u00a7' ? "user" : "other",
               static_cast<unsigned long>(mode));
  return std::fclose(out) == 0 ? 0 : 1;
}

int Copy(const char* path) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return 1;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0)
    std::fwrite(buffer, 1, got, out);
  return std::fclose(out) == 0 ? 0 : 1;
}

int Run(const char* before, const char* after, char* line) {
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  Tell(before);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) return 3;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  Tell(after);
  return static_cast<int>(code);
}

int HoldPipe(const char* name) {
  const HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  ConnectNamedPipe(pipe, nullptr);
  Sleep(60000);
  return 0;
}

int HoldFile(const char* name) {
  const HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD done = 0;
  WriteFile(file, "held\r\n", 6, &done, nullptr);
  FlushFileBuffers(file);
  Sleep(60000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return Tell(argv[1]);
  if (argc == 3 && std::strcmp(argv[1], "--copy") == 0) return Copy(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--hold-pipe") == 0) return HoldPipe(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--hold-file") == 0) return HoldFile(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "--run") == 0) return Run(argv[2], argv[3], argv[4]);
  return 2;
}
