// Processes that the printer's commands start, seen from the tests: the pid a command writes
// into a file, and whether that process has gone.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace textshow::test {

// What a command writes into the file, once it has written it; empty after about five seconds.
inline std::string WrittenBy(const std::filesystem::path& file) {
  std::string text = ReadFile(file);
  for (int i = 0; i < 500 && text.empty(); ++i) {
    usleep(10000);
    text = ReadFile(file);
  }
  return text;
}

// Whether the process of that pid (as text, a line end allowed) has gone, or stays only as a
// zombie for its new parent to reap, within about two seconds. Its state line when it has not.
inline std::string StillRunning(const std::string& pid) {
  const std::string stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
  std::string state = ReadFile(stat);
  for (int i = 0; i < 200 && !state.empty() && state.find(") Z") == std::string::npos; ++i) {
    usleep(10000);
    state = ReadFile(stat);
  }
  return state.find(") Z") != std::string::npos ? std::string() : state;
}

}  // namespace textshow::test
