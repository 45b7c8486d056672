/*
 * Decides whether a file is a complete ELF program for the machine the tool runs on, and finds a
 * symbol's size by its place in the file. Reader picks the byte order and the field offsets from
 * the identification bytes, so that one walk over the headers serves both 32-bit and 64-bit files.
 * ElfProblem checks those bytes before it builds a Reader; SymbolSizeAt checks only the magic and
 * so expects a file that ElfProblem has passed.
 */
#include "pack/elf_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

#include "pack/field_reader.h"

namespace textshow::pack {
namespace {

constexpr uint8_t kClass32 = 1, kClass64 = 2;
constexpr uint8_t kLittleEndian = 1, kBigEndian = 2;
constexpr uint32_t kSectionSymbols = 2, kSectionNoBits = 8;  // SHT_SYMTAB, SHT_NOBITS
constexpr uint64_t kTypeExecutable = 2, kTypeShared = 3;     // ET_EXEC, ET_DYN (also a PIE)

// Where the fields stand in each class.
struct Layout {
  size_t headerSize, phOff, shOff, phEntSize, phNum, shEntSize, shNum, word;
  size_t phEntry, phOffset, phFileSize;
  size_t shEntry, shType, shAddr, shOffset, shSize, shLink;
  size_t symEntry, symValue, symSize, symShndx;
};
// The values go by position, in the order of Layout's members. The classes differ in field order
// as well as width: a symbol's section index stands at 14 here but at 6 in the 64-bit layout,
// ahead of its value.
constexpr Layout kLayout32 = {52, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 32, 4, 16,
                              40, 4,    12,   16,   20,   24,   16,   4,  8, 14};
constexpr Layout kLayout64 = {64, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 56, 8, 32,
                              64, 4,    16,   24,   32,   40,   24,   8, 16, 6};

// Reads fields in the file's byte order, with the layout of its class.
class Reader : public FieldReader {
 public:
  // Needs at least six bytes; any class but kClass64 is read as 32-bit.
  explicit Reader(std::string_view file)
      : FieldReader(file, file[5] == kBigEndian), layout_(file[4] == kClass64 ? kLayout64 : kLayout32) {}

  const Layout& layout() const { return layout_; }
  uint64_t Word(uint64_t at) { return Field(at, layout_.word); }

 private:
  Layout layout_;
};

struct Identity {
  uint8_t elfClass = 0;
  uint8_t byteOrder = 0;
  uint64_t machine = 0;
};

Identity IdentityOf(std::string_view file) {
  Reader reader(file);
  return {static_cast<uint8_t>(file[4]), static_cast<uint8_t>(file[5]), reader.Field(0x12, 2)};
}

// The tool's own program file says which machine it runs on.
std::optional<Identity> OwnIdentity() {
  // Just enough for IdentityOf, whose last field is the two bytes at 12h (18 and 19).
  char header[20];
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = read(fd, header, sizeof header);
  close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || !IsElf(std::string_view(header, sizeof header))) return {};
  return IdentityOf(std::string_view(header, sizeof header));
}

std::string Describe(const Identity& id) {
  return std::string(id.elfClass == kClass64 ? "64-bit" : "32-bit") + ", " +
         (id.byteOrder == kBigEndian ? "big-endian" : "little-endian") + ", machine " + std::to_string(id.machine);
}

// Every program header and section must find its bytes in the file.
bool IsCut(std::string_view file) {
  Reader r(file);
  const Layout& l = r.layout();
  if (!r.Holds(0, l.headerSize)) return true;
  const uint64_t phOff = r.Word(l.phOff), phEntSize = r.Field(l.phEntSize, 2), phNum = r.Field(l.phNum, 2);
  // Both factors are 16-bit fields, so their product cannot overflow 64 bits. Entries may be
  // larger than the known layout but not smaller.
  if (phNum > 0 && (phEntSize < l.phEntry || !r.Holds(phOff, phNum * phEntSize))) return true;
  for (uint64_t i = 0; i < phNum && !r.cut(); ++i) {
    const uint64_t ph = phOff + i * phEntSize;
    // The result is not used here: a failed Holds shows up in cut(), which ends the loop and gives
    // the final answer.
    r.Holds(r.Word(ph + l.phOffset), r.Word(ph + l.phFileSize));
  }
  const uint64_t shOff = r.Word(l.shOff), shEntSize = r.Field(l.shEntSize, 2), shNum = r.Field(l.shNum, 2);
  if (shOff != 0 && shNum > 0) {
    if (shEntSize < l.shEntry || !r.Holds(shOff, shNum * shEntSize)) return true;
    for (uint64_t i = 0; i < shNum && !r.cut(); ++i) {
      const uint64_t sh = shOff + i * shEntSize;
      // A NOBITS section such as .bss has a size but no bytes in the file, so its range is not
      // checked.
      if (r.Field(sh + l.shType, 4) != kSectionNoBits) r.Holds(r.Word(sh + l.shOffset), r.Word(sh + l.shSize));
    }
  }
  return r.cut();
}

}  // namespace

// The literal is split because E is a hex digit and would join the escape before it.
bool IsElf(std::string_view file) { return file.substr(0, 4) == "\x7f" "ELF"; }

std::string ElfProblem(std::string_view file) {
  if (!IsElf(file)) return {};
  if (file.size() < 7 || (file[4] != kClass32 && file[4] != kClass64) ||
      (file[5] != kLittleEndian && file[5] != kBigEndian) || file[6] != 1)
    return "its ELF identification is damaged (unknown class, byte order or version)";
  if (IsCut(file)) return "the program file is cut off (shorter than its own headers say)";
  const uint64_t type = Reader(file).Field(0x10, 2);
  if (type != kTypeExecutable && type != kTypeShared)
    return "it is an ELF file but no program (an object file, a core dump or the like)";
  const std::optional<Identity> own = OwnIdentity();
  const Identity id = IdentityOf(file);
  // If the tool's own file cannot be read, own is empty and the machine goes unchecked.
  if (own && (id.elfClass != own->elfClass || id.byteOrder != own->byteOrder || id.machine != own->machine))
    return "it is a program for another machine (" + Describe(id) + "); textshow-pack makes programs for its own (" +
           Describe(*own) + ")";
  return {};
}

std::optional<uint64_t> SymbolSizeAt(std::string_view file, std::string_view name, uint64_t at) {
  if (!IsElf(file)) return {};
  Reader r(file);
  const Layout& l = r.layout();
  const uint64_t shOff = r.Word(l.shOff), shEntSize = r.Field(l.shEntSize, 2), shNum = r.Field(l.shNum, 2);
  const auto section = [&](uint64_t i) { return shOff + i * shEntSize; };
  for (uint64_t s = 0; s < shNum; ++s) {
    const uint64_t sh = section(s);
    if (r.Field(sh + l.shType, 4) != kSectionSymbols) continue;
    const uint64_t symOff = r.Word(sh + l.shOffset), symSize = r.Word(sh + l.shSize);
    if (!r.Holds(symOff, symSize)) continue;
    const uint64_t strIndex = r.Field(sh + l.shLink, 4);
    if (strIndex >= shNum) continue;
    const uint64_t strOff = r.Word(section(strIndex) + l.shOffset), strSize = r.Word(section(strIndex) + l.shSize);
    if (!r.Holds(strOff, strSize)) continue;
    const std::string_view strings = file.substr(strOff, strSize);
    for (uint64_t sym = symOff; sym + l.symEntry <= symOff + symSize; sym += l.symEntry) {
      const uint64_t nameAt = r.Field(sym, 4);
      if (nameAt >= strings.size()) continue;
      // Without a terminator find gives npos, and substr clips the length at the table's end.
      const std::string_view symbol = strings.substr(nameAt, strings.find('\0', nameAt) - nameAt);
      // A part of the symbol is enough, so a mangled C++ name matches its plain one.
      if (symbol.find(name) == std::string_view::npos) continue;
      const uint64_t shndx = r.Field(sym + l.symShndx, 2);
      // Index 0 marks an undefined symbol, and reserved indices such as FFF1h (absolute) name no
      // section.
      if (shndx == 0 || shndx >= shNum) continue;
      const uint64_t value = r.Word(sym + l.symValue);
      const uint64_t addr = r.Word(section(shndx) + l.shAddr), offset = r.Word(section(shndx) + l.shOffset);
      // Turns the address into a file offset: value 404040h in a section at address 404000h and
      // offset 3000h gives 3040h. The first test keeps the subtraction from wrapping.
      if (value >= addr && offset + (value - addr) == at) return r.Word(sym + l.symSize);
    }
  }
  return {};
}

}  // namespace textshow::pack
