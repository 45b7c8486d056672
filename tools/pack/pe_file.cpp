/*
 * Recognises PE files, checks that what their headers point to lies inside the file, and renews
 * the checksum after a change. Reads go through a FieldReader that remembers any step past the
 * end, so PeProblem can follow several offsets and ask once whether the file was cut.
 */
#include "pack/pe_file.h"

#include <cstddef>
#include <cstdint>

#include "pack/field_reader.h"

namespace textshow::pack {
namespace {

constexpr size_t kNewHeaderAt = 0x3C;   // e_lfanew in the DOS header
constexpr size_t kFileHeaderBytes = 20;  // the COFF header after the signature
constexpr size_t kSectionBytes = 40;
constexpr size_t kSymbolBytes = 18;
constexpr uint16_t kExecutableImage = 0x0002, kDll = 0x2000;
constexpr uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;

// Little-endian fields, as PE files have them.
using Reader = FieldReader;

}  // namespace

bool IsPe(std::string_view file) {
  if (file.size() < kNewHeaderAt + 4 || file.substr(0, 2) != "MZ") return false;
  Reader r(file);
  const uint64_t at = r.Field(kNewHeaderAt, 4);
  // The offset has 32 bits and is held in 64, so the sum cannot wrap. The signature needs its
  // length given, as it holds zero bytes.
  return at + 4 <= file.size() && file.substr(at, 4) == std::string_view("PE\0\0", 4);
}

std::string PeProblem(std::string_view file) {
  if (!IsPe(file)) return {};
  Reader r(file);
  const uint64_t header = r.Field(kNewHeaderAt, 4) + 4;
  const uint64_t sections = r.Field(header + 2, 2);
  const uint64_t symbols = r.Field(header + 8, 4), symbolCount = r.Field(header + 12, 4);
  const uint64_t optionalBytes = r.Field(header + 16, 2);
  const uint64_t characteristics = r.Field(header + 18, 2);
  const uint64_t optional = header + kFileHeaderBytes;
  const uint64_t magic = r.Field(optional, 2);
  // Asked before the fields are judged: a field past the end reads as 0 and would pass for a wrong
  // magic number.
  if (r.cut()) return "the program file is cut off (shorter than its own headers say)";
  // At least 64 bytes are needed for SizeOfHeaders, at 60 to 63, to lie within the optional
  // header.
  if (optionalBytes < 64 || (magic != kPe32 && magic != kPe32Plus) || (characteristics & kExecutableImage) == 0)
    return "it is a PE file but no program (an object file or the like)";
  if (characteristics & kDll) return "it is a DLL, not a program";
  r.Holds(0, r.Field(optional + 60, 4));  // SizeOfHeaders
  const uint64_t table = optional + optionalBytes;
  r.Holds(table, sections * kSectionBytes);
  for (uint64_t i = 0; i < sections && !r.cut(); ++i) {
    const uint64_t section = table + i * kSectionBytes;
    const uint64_t rawSize = r.Field(section + 16, 4), rawAt = r.Field(section + 20, 4);
    // A section without raw data takes no room in the file, so its offset is not checked.
    if (rawSize > 0) r.Holds(rawAt, rawSize);
  }
  // The symbol table, and the length of the string table behind it.
  if (symbols != 0 && !r.cut()) r.Holds(symbols, symbolCount * kSymbolBytes + 4);
  if (r.cut()) return "the program file is cut off (shorter than its own headers say)";
  return {};
}

void UpdatePeChecksum(std::string& file) {
  if (!IsPe(file)) return;
  Reader r(file);
  // The checksum stands at 64 in both PE32 and PE32+. With the signature at 80h it lies at 80h + 4
  // + 20 + 64 = D8h.
  const uint64_t at = r.Field(kNewHeaderAt, 4) + 4 + kFileHeaderBytes + 64;
  if (r.Field(at, 4) == 0 || r.cut()) return;
  // The 16-bit words of the file with the checksum itself as 0, carries folded in, plus the length.
  uint64_t sum = 0;
  for (size_t i = 0; i < file.size(); i += 2) {
    if (i >= at && i < at + 4) continue;
    const uint64_t word = static_cast<uint8_t>(file[i]) |
                          (i + 1 < file.size() ? static_cast<uint64_t>(static_cast<uint8_t>(file[i + 1])) << 8 : 0);
    sum += word;
    // Folding adds the carry back in at the low end: FFFFh + 2 = 10001h becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  const uint64_t checksum = sum + file.size();
  for (size_t k = 0; k < 4; ++k) file[at + k] = static_cast<char>((checksum >> (8 * k)) & 0xFF);
}

}  // namespace textshow::pack
