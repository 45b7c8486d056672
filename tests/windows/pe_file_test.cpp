// The PE reader: a whole program is taken and its block found; one that is cut off, a DLL or an
// object file is refused; the checksum the linker wrote is the one the tool writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/block.h"
#include "pack/pe_file.h"
#include "pack/program_file.h"

namespace textshow::pack {
namespace {

void Put(std::string& f, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) f[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A small PE32+ program: headers in the first 0x200 bytes, one section holding a document
// block of capacity 10000 with the text "fT\r".
std::string SmallProgram(uint16_t characteristics = 0x0022) {
  constexpr size_t kCapacity = 10000, kSectionAt = 0x200;
  const size_t raw = (kBlockHeaderBytes + kCapacity + kBlockColourBytes + 0x1FF) & ~size_t{0x1FF};
  std::string f(kSectionAt + raw, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Put(f, 0x3C, 0x40, 4);
  f.replace(0x40, 4, std::string("PE\0\0", 4));
  const size_t coff = 0x44, optional = coff + 20, table = optional + 240;
  Put(f, coff, 0x8664, 2);
  Put(f, coff + 2, 1, 2);
  Put(f, coff + 16, 240, 2);
  Put(f, coff + 18, characteristics, 2);
  Put(f, optional, 0x20B, 2);
  Put(f, optional + 60, kSectionAt, 4);
  f.replace(table, 5, ".data");
  Put(f, table + 8, raw, 4);
  Put(f, table + 16, raw, 4);
  Put(f, table + 20, kSectionAt, 4);
  const size_t block = kSectionAt;
  Put(f, block, 4, 2);  // "fT\r" and one
  f.replace(block + 2, sizeof kBlockMarker, reinterpret_cast<const char*>(kBlockMarker), sizeof kBlockMarker);
  f.replace(block + kBlockHeaderBytes, kCapacity, std::string(kCapacity, ' '));
  f.replace(block + kBlockHeaderBytes, 3, "fT\r");
  return f;
}

TEST(PeFile, AWholeProgramIsTakenAndItsBlockFound) {
  const std::string f = SmallProgram();
  ASSERT_TRUE(IsPe(f));
  EXPECT_EQ(PeProblem(f), "");
  BlockLocation where;
  ASSERT_EQ(LocateBlock(f, where), "");
  EXPECT_EQ(where.offset, 0x200u);
  EXPECT_EQ(where.capacity, 10000u);
  EXPECT_EQ(ReadBlock(f, where).text, "fT\r");
}

TEST(PeFile, DamagedOrOtherFilesAreRefused) {
  const std::string whole = SmallProgram();
  std::string lyingHeaders = whole;
  Put(lyingHeaders, 0x44 + 20 + 60, whole.size() + 1, 4);  // SizeOfHeaders past the end
  std::string symbolsPastTheEnd = whole;
  Put(symbolsPastTheEnd, 0x44 + 8, whole.size() - 10, 4);
  Put(symbolsPastTheEnd, 0x44 + 12, 3, 4);
  std::string noOptionalHeader = whole;
  Put(noOptionalHeader, 0x44 + 16, 0, 2);
  const struct { const char* name; std::string file; const char* problem; } cases[] = {
      {"CutInTheSection", whole.substr(0, whole.size() - 1), "cut off"},
      {"CutInTheHeaders", whole.substr(0, 0x100), "cut off"},
      {"HeadersPastTheEnd", lyingHeaders, "cut off"},
      {"SymbolTablePastTheEnd", symbolsPastTheEnd, "cut off"},
      {"Dll", SmallProgram(0x2022), "DLL"},
      {"Object", SmallProgram(0x0020), "no program"},
      {"NoOptionalHeader", noOptionalHeader, "no program"},
  };
  for (const auto& c : cases) {
    BlockLocation where;
    EXPECT_NE(LocateBlock(c.file, where).find(c.problem), std::string::npos) << c.name << ": " << LocateBlock(c.file, where);
  }
  // A DOS program whose header leads nowhere is no PE file: the PE reader leaves it alone.
  std::string dos = whole.substr(0, 0x40);
  Put(dos, 0x3C, 0x1000, 4);
  EXPECT_FALSE(IsPe(dos));
  EXPECT_EQ(PeProblem(dos), "");
}

// The linker's own checksum of the built program is the oracle; a packed copy carries the one
// for its new bytes.
TEST(PeFile, TheChecksumIsTheLinkers) {
  const char* build = std::getenv("TEXTSHOW_BUILD_DIR");
  const std::filesystem::path program = std::filesystem::path(build ? build : ".") / "windows" / "textshow-bare.exe";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "no Windows program built";
  std::ifstream in(program, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string linked = bytes.str();
  std::string again = linked;
  UpdatePeChecksum(again);
  EXPECT_EQ(again, linked);

  BlockLocation where;
  ASSERT_EQ(LocateBlock(linked, where), "");
  EXPECT_EQ(where.capacity, 20000u);
  BlockContents block = ReadBlock(linked, where);
  block.text = "fNew\rText\r";
  const std::string packed = WithBlock(linked, where, block);
  std::string zeroed = packed;
  const size_t field = static_cast<uint8_t>(linked[0x3C]) + (static_cast<uint8_t>(linked[0x3D]) << 8) + 4 + 20 + 64;
  EXPECT_NE(packed.substr(field, 4), linked.substr(field, 4));
  Put(zeroed, field, 1, 4);  // any other value comes back as the same checksum
  UpdatePeChecksum(zeroed);
  EXPECT_EQ(zeroed, packed);
}

}  // namespace
}  // namespace textshow::pack
