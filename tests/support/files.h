// Files and folders for tests: whole files read and written, and where the build and the
// sources stand.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace textshow::test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The build folder, absolute, from TEXTSHOW_BUILD_DIR (the tests' working folder otherwise).
inline std::string BuildDir() {
  const char* dir = std::getenv("TEXTSHOW_BUILD_DIR");
  return std::filesystem::absolute(dir ? dir : ".").string();
}
inline std::string Built(const std::string& name) { return BuildDir() + "/" + name; }

// The source folder: from TEXTSHOW_SOURCE_DIR, else from the build folder's cache.
inline std::string SourceDir() {
  if (const char* dir = std::getenv("TEXTSHOW_SOURCE_DIR")) return dir;
  const std::string cache = ReadFile(Built("CMakeCache.txt"));
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  const size_t at = cache.find(key);
  if (at == std::string::npos) return "..";
  return cache.substr(at + key.size(), cache.find('\n', at) - at - key.size());
}

}  // namespace textshow::test
