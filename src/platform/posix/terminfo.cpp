/*
 * Looks up the compiled entry for a terminal name on disk and boils it down to the few facts in
 * TerminfoEntry. FindTerminfo goes through the folders in order of precedence; for each one
 * TryFolder builds the two possible paths, reads the file whole into a stack buffer and hands it
 * to ParseTerminfo. A file that cannot be read or does not parse counts as missing, so the search
 * moves on to the next place. Nothing is kept between calls.
 */
#include "platform/posix/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace textshow {
namespace {

// Capability numbers in the compiled format's fixed order.
constexpr int kBoolBce = 28;
constexpr int kNumColours = 13;
constexpr int kStrSmcup = 28, kStrEch = 37, kStrRmkx = 88, kStrSmkx = 89, kStrIndn = 109, kStrRin = 113, kStrRep = 121;

// In the file's byte order this is 0x1A 0x01, and the extended one below is 0x1E 0x02.
constexpr uint16_t kLegacyMagic = 0432;   // numbers of 16 bits
constexpr uint16_t kExtendedMagic = 01036;  // numbers of 32 bits

// The largest entry the compiler writes.
constexpr size_t kMaxEntryBytes = 32768;

// Little-endian whatever the host, and sign-extended: the bytes FF FF read as -1, which is how
// absent numbers and strings are recognised.
int Read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int Read32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The string without its padding; cut at the capacity.
void CopyWithoutPadding(std::string_view s, TermString& out) {
  out.length = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // From "ab$<5>c" this leaves "abc": i lands on the '>' and the loop's own step passes it. A
    // "$<" that is never closed is copied as ordinary text.
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    if (out.length == TermString::kCapacity) return;
    out.bytes[out.length++] = s[i];
  }
}

// Only a regular file of an entry's size is read: a FIFO or a device (a link to /dev/tty, whose
// keys it would swallow) is opened without waiting and counts as no entry.
bool ReadFile(const char* path, uint8_t* buffer, size_t& size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxEntryBytes) {
    close(fd);
    return false;
  }
  size = 0;
  // Reading may stop early, at end of file or on an error, and still count as success;
  // ParseTerminfo then refuses an entry whose tables reach past the bytes that arrived.
  while (size < kMaxEntryBytes) {
    const ssize_t n = read(fd, buffer + size, kMaxEntryBytes - size);
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  return true;
}

// Appends to the path being built; false when it would not fit.
class Path {
 public:
  bool Add(std::string_view s) {
    // The >= keeps one byte for the terminator, so a path holds at most 4095 characters. A refused
    // piece leaves the path as it was.
    if (length_ + s.size() >= sizeof text_) return false;
    std::memcpy(text_ + length_, s.data(), s.size());
    length_ += s.size();
    text_[length_] = '\0';
    return true;
  }
  const char* c_str() const { return text_; }

 private:
  char text_[4096] = {};
  size_t length_ = 0;
};

bool TryFolder(std::string_view folder, std::string_view term, TerminfoEntry& entry) {
  if (folder.empty()) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  // Needs a non-empty name, which FindTerminfo has checked. For "xterm" the two tries are x/xterm
  // and 78/xterm, 0x78 being 'x'.
  const uint8_t first = static_cast<uint8_t>(term[0]);
  const char letter[2] = {static_cast<char>(first), '\0'};
  const char hex[3] = {kHex[first >> 4], kHex[first & 15], '\0'};
  for (const char* sub : {letter, hex}) {
    Path path;
    if (!path.Add(folder) || !path.Add("/") || !path.Add(sub) || !path.Add("/") || !path.Add(term)) continue;
    uint8_t bytes[kMaxEntryBytes];
    size_t size = 0;
    if (ReadFile(path.c_str(), bytes, size) && ParseTerminfo(bytes, size, entry)) return true;
  }
  return false;
}

}  // namespace

bool ParseTerminfo(const uint8_t* bytes, size_t size, TerminfoEntry& entry) {
  // Cleared first, since FindTerminfo passes the same entry from folder to folder and a refused
  // file must leave nothing behind in it.
  entry = TerminfoEntry{};
  // The header is six 16-bit values, 12 bytes.
  if (size < 12) return false;
  const int magic = Read16(bytes) & 0xFFFF;
  if (magic != kLegacyMagic && magic != kExtendedMagic) return false;
  const int numberBytes = magic == kExtendedMagic ? 4 : 2;
  const int namesSize = Read16(bytes + 2), boolCount = Read16(bytes + 4), numCount = Read16(bytes + 6),
            strCount = Read16(bytes + 8), tableSize = Read16(bytes + 10);
  if (namesSize < 0 || boolCount < 0 || numCount < 0 || strCount < 0 || tableSize < 0) return false;
  // The sections follow one another, each offset built on the last. With 21 bytes of names, 38
  // flags, 15 two-byte numbers and 414 strings: flags at 33, numbers at 71 rounded up to 72,
  // string offsets at 102, string table at 930.
  const size_t bools = 12 + static_cast<size_t>(namesSize);
  size_t numbers = bools + static_cast<size_t>(boolCount);
  numbers += numbers & 1;  // the numbers start on an even byte
  const size_t strings = numbers + static_cast<size_t>(numCount) * numberBytes;
  const size_t table = strings + static_cast<size_t>(strCount) * 2;
  // The one check of the sections against the real size; the lambdas below test an index only
  // against its count and rely on this. The counts are at most 32767 each, so the sums cannot
  // overflow.
  if (table + static_cast<size_t>(tableSize) > size) return false;

  const auto flag = [&](int i) { return i < boolCount && bytes[bools + i] == 1; };
  const auto number = [&](int i) {
    if (i >= numCount) return -1;
    const uint8_t* p = bytes + numbers + static_cast<size_t>(i) * numberBytes;
    return numberBytes == 4 ? Read32(p) : Read16(p);
  };
  // Absent (-1) and cancelled (-2) strings, and offsets outside the table, are none.
  const auto string = [&](int i, std::string_view& out) {
    if (i >= strCount) return false;
    const int offset = Read16(bytes + strings + static_cast<size_t>(i) * 2);
    if (offset < 0 || offset >= tableSize) return false;
    const char* start = reinterpret_cast<const char*>(bytes + table + offset);
    // The terminator must lie inside the table, or the string would run on past the entry's end.
    const void* end = std::memchr(start, '\0', static_cast<size_t>(tableSize - offset));
    if (end == nullptr) return false;
    out = std::string_view(start, static_cast<size_t>(static_cast<const char*>(end) - start));
    return true;
  };

  std::string_view s;
  entry.found = true;
  entry.alternateScreen = string(kStrSmcup, s) && !s.empty();
  entry.backColourErase = flag(kBoolBce);
  entry.eraseChars = string(kStrEch, s);
  std::string_view rin;
  // Both directions are required; an entry with only one of them counts as having neither.
  entry.scrollCommands = string(kStrIndn, s) && string(kStrRin, rin);
  entry.repeatChar = string(kStrRep, s) && !s.empty();
  const int colours = number(kNumColours);
  // A cancelled number (-2) becomes -1 too, so callers have a single value for "none".
  entry.colours = colours < 0 ? -1 : colours;
  // Copied, not kept as a view: s points into the caller's buffer, which in TryFolder is gone on
  // return.
  if (string(kStrSmkx, s)) CopyWithoutPadding(s, entry.keypadOn);
  if (string(kStrRmkx, s)) CopyWithoutPadding(s, entry.keypadOff);
  return true;
}

TerminfoEntry FindTerminfo(const char* term, const TerminfoPlaces& places) {
  TerminfoEntry entry;
  // A name with a slash could reach outside the folders.
  if (term == nullptr || *term == '\0' || std::strchr(term, '/') != nullptr) return entry;
  constexpr std::string_view kSystemFolder = "/usr/share/terminfo";
  if (places.terminfo != nullptr && TryFolder(places.terminfo, term, entry)) return entry;
  // An empty HOME would otherwise turn into "/.terminfo" at the root.
  if (places.home != nullptr && *places.home != '\0') {
    Path own;
    if (own.Add(places.home) && own.Add("/.terminfo") && TryFolder(own.c_str(), term, entry)) return entry;
  }
  if (places.terminfoDirs != nullptr) {
    std::string_view dirs = places.terminfoDirs;
    // "/a::/b" tries /a, /usr/share/terminfo, then /b. A trailing colon, or a variable that is set
    // but empty, also yields one empty folder and so the system one.
    for (;;) {
      const size_t colon = dirs.find(':');
      const std::string_view folder = dirs.substr(0, colon);
      if (TryFolder(folder.empty() ? kSystemFolder : folder, term, entry)) return entry;
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  for (std::string_view folder : {std::string_view("/etc/terminfo"), std::string_view("/lib/terminfo"), kSystemFolder}) {
    if (TryFolder(folder, term, entry)) return entry;
  }
  return TerminfoEntry{};
}

}  // namespace textshow
