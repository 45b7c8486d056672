// Tells, into the file named by its argument, what the console that a program left behind is
// like: whether the active screen buffer is the one standard output writes to, and the input
// mode. Run in the same console before and after a program under test.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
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
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "active=%s input-mode=%04lx\n", seen == L'\u00a7' ? "user" : "other",
               static_cast<unsigned long>(mode));
  std::fclose(out);
  return 0;
}
