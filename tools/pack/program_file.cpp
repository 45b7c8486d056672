#include "pack/program_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "document/block.h"
#include "document/write_all.h"

namespace textshow::pack {
namespace {

const std::string_view kMarker(reinterpret_cast<const char*>(kBlockMarker), sizeof kBlockMarker);
constexpr size_t kBlockOverhead = kBlockHeaderBytes + kBlockColourBytes;

// The capacities of the programs our build makes; used only when a file has no symbol table.
constexpr size_t kKnownCapacities[] = {20000, 10000};

uint64_t Le(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The block is a symbol of its own in the program; its size in the symbol table is the exact
// block size, whatever the text holds. Only 64-bit little-endian ELF files are read.
std::optional<size_t> CapacityFromSymbolTable(std::string_view file, size_t blockOffset) {
  if (file.size() < 64 || file.substr(0, 4) != "\x7f" "ELF" || file[4] != 2 || file[5] != 1) return {};
  const uint64_t shoff = Le(file, 0x28, 8);
  const uint64_t shentsize = Le(file, 0x3A, 2);
  const uint64_t shnum = Le(file, 0x3C, 2);
  if (shentsize < 64 || shoff > file.size() || shnum > (file.size() - shoff) / shentsize) return {};
  auto section = [&](uint64_t i) { return shoff + i * shentsize; };
  for (uint64_t s = 0; s < shnum; ++s) {
    const size_t sh = section(s);
    if (Le(file, sh + 4, 4) != 2) continue;  // SHT_SYMTAB
    const uint64_t symOff = Le(file, sh + 24, 8), symSize = Le(file, sh + 32, 8);
    const uint64_t strIndex = Le(file, sh + 40, 4);
    if (strIndex >= shnum || symOff > file.size() || symSize > file.size() - symOff) return {};
    const size_t strSh = section(strIndex);
    const uint64_t strOff = Le(file, strSh + 24, 8), strSize = Le(file, strSh + 32, 8);
    if (strOff > file.size() || strSize > file.size() - strOff) return {};
    const std::string_view strings = file.substr(strOff, strSize);
    for (uint64_t at = symOff; at + 24 <= symOff + symSize; at += 24) {
      const uint64_t name = Le(file, at, 4);
      if (name >= strings.size()) continue;
      const std::string_view symbol = strings.substr(name, strings.find('\0', name) - name);
      if (symbol.find("textshow_document_block") == std::string_view::npos) continue;
      const uint64_t shndx = Le(file, at + 6, 2), value = Le(file, at + 8, 8), size = Le(file, at + 16, 8);
      if (shndx == 0 || shndx >= shnum) continue;
      const size_t home = section(shndx);
      const uint64_t addr = Le(file, home + 16, 8), offset = Le(file, home + 24, 8);
      if (value < addr || offset + (value - addr) != blockOffset) continue;
      if (size <= kBlockOverhead || size - kBlockOverhead > 65534) continue;
      if (blockOffset + size > file.size()) continue;
      return size - kBlockOverhead;
    }
  }
  return {};
}

// Without a symbol table: the largest known capacity at which the block reads as one that a
// build or this tool wrote: a stored length that fits and blanks from the text's end onwards.
std::optional<size_t> CapacityFromContents(std::string_view file, size_t blockOffset) {
  const size_t stored = Le(file, blockOffset, 2);
  for (size_t capacity : kKnownCapacities) {
    if (blockOffset + capacity + kBlockOverhead > file.size()) continue;
    if (stored < 1 || stored > capacity + 1) continue;
    const std::string_view rest = file.substr(blockOffset + kBlockHeaderBytes + stored - 1, capacity + 1 - stored);
    if (rest.find_first_not_of(' ') == std::string_view::npos) return capacity;
  }
  return {};
}

// An ELF program whose segments or section table reach past the end of the file has been cut
// off: a copy of it would not run. Other files cannot be checked.
bool ElfIsCut(std::string_view file) {
  if (file.size() < 4 || file.substr(0, 4) != "\x7f" "ELF") return false;
  if (file.size() < 64 || file[4] != 2 || file[5] != 1) return file.size() < 64;
  const uint64_t phoff = Le(file, 0x20, 8), phentsize = Le(file, 0x36, 2), phnum = Le(file, 0x38, 2);
  if (phnum > 0 && (phentsize < 56 || phoff > file.size() || phnum > (file.size() - phoff) / phentsize)) return true;
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t ph = phoff + i * phentsize;
    const uint64_t offset = Le(file, ph + 8, 8), size = Le(file, ph + 32, 8);
    if (offset > file.size() || size > file.size() - offset) return true;
  }
  const uint64_t shoff = Le(file, 0x28, 8), shentsize = Le(file, 0x3A, 2), shnum = Le(file, 0x3C, 2);
  return shoff != 0 && shnum > 0 && (shoff > file.size() || shnum * shentsize > file.size() - shoff);
}

}  // namespace

size_t CountMarkers(std::string_view bytes) {
  size_t count = 0;
  for (size_t at = bytes.find(kMarker); at != std::string_view::npos; at = bytes.find(kMarker, at + 1)) ++count;
  return count;
}

std::string LocateBlock(std::string_view file, BlockLocation& where) {
  if (ElfIsCut(file)) return "the program file is cut off (shorter than its own headers say)";
  const size_t count = CountMarkers(file);
  if (count == 0) return "no document block in it (its marker is missing): not a textshow program";
  if (count > 1)
    return "its block marker stands " + std::to_string(count) + " times, so the document block cannot be told";
  const size_t marker = file.find(kMarker);
  if (marker < 2) return "its document block is cut off at the start of the file";
  where.offset = marker - 2;
  std::optional<size_t> capacity = CapacityFromSymbolTable(file, where.offset);
  if (!capacity) capacity = CapacityFromContents(file, where.offset);
  if (!capacity) return "the size of its document block cannot be learnt (no symbol table, and no known size fits)";
  where.capacity = *capacity;
  return {};
}

BlockContents ReadBlock(std::string_view file, const BlockLocation& where) {
  BlockContents block;
  const size_t stored = Le(file, where.offset, 2);
  const size_t length = stored == 0 ? 0 : std::min(stored - 1, where.capacity);
  block.text = std::string(file.substr(where.offset + kBlockHeaderBytes, length));
  const size_t colours = where.offset + kBlockHeaderBytes + where.capacity;
  block.colours.status = static_cast<uint8_t>(file[colours]);
  block.colours.normal = static_cast<uint8_t>(file[colours + 1]);
  block.colours.highlight = static_cast<uint8_t>(file[colours + 2]);
  return block;
}

std::string WithBlock(std::string_view file, const BlockLocation& where, const BlockContents& block) {
  std::string out(file);
  const size_t stored = block.text.size() + 1;
  out[where.offset] = static_cast<char>(stored & 0xFF);
  out[where.offset + 1] = static_cast<char>(stored >> 8);
  std::string text = block.text;
  text.resize(where.capacity, ' ');
  out.replace(where.offset + kBlockHeaderBytes, where.capacity, text);
  const size_t colours = where.offset + kBlockHeaderBytes + where.capacity;
  out[colours] = static_cast<char>(block.colours.status);
  out[colours + 1] = static_cast<char>(block.colours.normal);
  out[colours + 2] = static_cast<char>(block.colours.highlight);
  return out;
}

bool ReadAll(int fd, std::string& bytes, std::string& error) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool read = ReadAll(fd, bytes, error);
  close(fd);
  return read;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string& error) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";

  // An interrupt between creating the temporary file and renaming it must not leave it behind.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &previous);

  auto fail = [&](int fd, bool created) {
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    if (created) unlink(temp.c_str());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return false;
  };

  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(-1, false);
  if (!WriteAll(fd, bytes.data(), bytes.size())) return fail(fd, true);
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, mode & ~mask) != 0) return fail(fd, true);
  if (fsync(fd) != 0) return fail(fd, true);
  if (close(fd) != 0) return fail(-1, true);
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(-1, true);
  // The rename itself lasts only once the folder is on disk.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

}  // namespace textshow::pack
