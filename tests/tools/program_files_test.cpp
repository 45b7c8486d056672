// Program files the tool refuses to copy: cut off, or ELF files it cannot vouch for, of either
// class and byte order.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

// A small block of capacity 10000 holding "A".
std::string SmallBlock() {
  return std::string("\x03\x00", 2) + "\x05ZZZZZ" + "A\r" + std::string(9998, ' ') + "\x3B\x4C\x40";
}

void Put(std::string& file, size_t at, size_t width, uint64_t value, bool big) {
  for (size_t i = 0; i < width; ++i) file[at + (big ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
}

// An ELF program of the class and byte order with one program header, which covers `covered`
// bytes from the start of the file, and a block after it.
std::string SmallElf(bool wide, bool big, uint64_t covered) {
  const size_t header = wide ? 64 : 52, entry = wide ? 56 : 32;
  std::string file(header + entry, '\0');
  file.replace(0, 4, "\x7f" "ELF");
  file[4] = wide ? 2 : 1;
  file[5] = big ? 2 : 1;
  file[6] = 1;
  Put(file, 0x10, 2, 2, big);  // ET_EXEC
  Put(file, 0x12, 2, wide ? 22 : 3, big);
  Put(file, wide ? 0x20 : 0x1C, wide ? 8 : 4, header, big);  // e_phoff
  Put(file, wide ? 0x36 : 0x2A, 2, entry, big);
  Put(file, wide ? 0x38 : 0x2C, 2, 1, big);
  Put(file, header, 4, 1, big);  // PT_LOAD from offset 0
  Put(file, header + (wide ? 32 : 16), wide ? 8 : 4, covered, big);
  return file + SmallBlock();
}

std::string CutAfterBlock() {
  const std::string program = ReadFile(Built("textshow-bare"));
  return program.substr(0, program.find("\x05ZZZZZ") + 6 + 20003);
}

std::string Patched(size_t at, char byte) {
  std::string program = ReadFile(Built("textshow-bare"));
  program[at] = byte;
  return program;
}

// "64-bit, little-endian, machine 62" for the machine the tests run on, which the tool shares.
std::string OwnMachine() {
  const std::string self = ReadFile("/proc/self/exe").substr(0, 20);
  const unsigned machine = static_cast<unsigned char>(self[0x12]) | static_cast<unsigned char>(self[0x13]) << 8;
  return std::string(self[4] == 2 ? "64-bit" : "32-bit") + ", little-endian, machine " + std::to_string(machine);
}

struct ProgramCase {
  const char* what;
  std::string file;
  std::string error;
};
using ProgramRefused = CaseTable<ProgramCase>;

TEST_P(ProgramRefused, ExactErrorAndNoOutput) {
  const ProgramCase& c = GetParam();
  WriteFile(Path("program"), c.file);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-p", Path("program"), "doc.txt", "out"},
                                               {"--extract", Path("program"), "out"}}) {
    WriteFile(Path("doc.txt"), "x\n");
    const RunResult r = RunPack(args, dir_);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "textshow-pack: " + Path("program") + ": " + c.error + "\n") << args[0];
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
  }
}

const std::string kCut = "the program file is cut off (shorter than its own headers say)";
const size_t kSmallElf32 = 52 + 32 + 10011, kSmallElf64 = 64 + 56 + 10011;

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramRefused,
    ::testing::Values(
        // It would pack, and then crash where it runs.
        ProgramCase{"cut off after its block", CutAfterBlock(), kCut},
        ProgramCase{"cut-off 32-bit little-endian", SmallElf(false, false, kSmallElf32 + 1), kCut},
        ProgramCase{"cut-off 32-bit big-endian", SmallElf(false, true, kSmallElf32 + 1), kCut},
        ProgramCase{"cut-off 64-bit big-endian", SmallElf(true, true, kSmallElf64 + 1), kCut},
        ProgramCase{"whole 32-bit program", SmallElf(false, false, kSmallElf32),
                    "it is a program for another machine (32-bit, little-endian, machine 3); textshow-pack makes "
                    "programs for its own (" + OwnMachine() + ")"},
        ProgramCase{"whole big-endian program", SmallElf(true, true, kSmallElf64),
                    "it is a program for another machine (64-bit, big-endian, machine 22); textshow-pack makes "
                    "programs for its own (" + OwnMachine() + ")"},
        ProgramCase{"another machine", Patched(0x12, '\xFE'),
                    "it is a program for another machine (64-bit, little-endian, machine 254); textshow-pack makes "
                    "programs for its own (" + OwnMachine() + ")"},
        ProgramCase{"damaged identification", Patched(4, 3),
                    "its ELF identification is damaged (unknown class, byte order or version)"},
        ProgramCase{"object file", Patched(0x10, 1),
                    "it is an ELF file but no program (an object file, a core dump or the like)"}),
    CaseName());

}  // namespace
}  // namespace textshow::tooltest
