// The DOS programs as files: their size and segments, and textshow-pack writing a document into
// them (finding the block in the MZ image, learning the capacity, refusing a program cut off).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "dosbox_run.h"
#include "support/files.h"
#include "tools/tool_run.h"

namespace textshow::test {
namespace {

namespace fs = std::filesystem;
using tooltest::RunPack;

std::string Program(const std::string& name) { return std::string(TEXTSHOW_DOS_DIR) + "/" + name + ".EXE"; }

// Low byte first, as the MZ header stores its words: FC FF gives 0xFFFC. The casts keep bytes from
// 80h up from turning negative. The caller must make sure that both bytes exist.
unsigned Word(const std::string& file, size_t at) {
  return static_cast<uint8_t>(file[at]) | (static_cast<uint8_t>(file[at + 1]) << 8);
}

// Reads nm's lines of address, type and name, and stops at the first that has another form, such
// as an undefined symbol without an address. If nm gives nothing the table is empty, which the
// caller must check before using at().
std::map<std::string, unsigned> Symbols(const std::string& elf) {
  std::map<std::string, unsigned> table;
  FILE* nm = popen(("nm " + elf).c_str(), "r");
  char name[256];
  unsigned value;
  char type;
  while (nm && std::fscanf(nm, "%x %c %255s", &value, &type, name) == 3) table[name] = value;
  if (nm) pclose(nm);
  return table;
}

// The program's size is bounded by its segments: the code fits its 64 KB, and the data leave at
// least 16 KB of theirs for the stack.
TEST(Programs, CodeAndDataWithTheStackInsideTheirSegments) {
  for (const char* name : {"TEXTSHOW", "TSHOW10K"}) {
    const std::string file = ReadFile(Program(name));
    // The header words read below reach up to byte 17, so a shorter file has to stop the test
    // here.
    ASSERT_GE(file.size(), 32u) << name;
    EXPECT_EQ(file.substr(0, 2), "MZ") << name;
    EXPECT_EQ(Word(file, 6), 0u) << name << ": relocations";
    // Word 4 counts pages of 512 bytes and word 2 the bytes used in the last one: 3 pages with 100
    // in the last make 2 * 512 + 100 = 1124.
    EXPECT_EQ((Word(file, 4) - 1) * 512 + Word(file, 2), file.size()) << name << ": the image the header declares";
    // DOS gives the data segment its whole 64 KB: from SS to the end of the memory asked for.
    const unsigned image = static_cast<unsigned>(file.size()) - Word(file, 8) * 16;
    const unsigned dataSegmentStart = Word(file, 14) * 16;
    // Word 10 is the least extra memory, in paragraphs of 16 bytes. An image of 40000 bytes with
    // its stack segment at 32768 needs 98304 in all, so the header must ask for at least 3644
    // paragraphs.
    EXPECT_GE(image + Word(file, 10) * 16, dataSegmentStart + 0x10000) << name;
    EXPECT_EQ(Word(file, 16), 0xFFFCu) << name << ": the stack at the segment's top";
    const auto symbols = Symbols(std::string(TEXTSHOW_DOS_DIR) + "/obj/" + name + ".elf");
    ASSERT_TRUE(symbols.count("__bss_end")) << name;
    EXPECT_LE(symbols.at("__data_image"), 0x10000u) << name << ": the code inside its segment";
    // The stack grows down from FFFCh towards the end of the uninitialised data. With that end at
    // A000h, 65532 - 40960 leaves 24572 bytes; the 16 KB limit is met up to BFFCh.
    const unsigned stack = 0xFFFC - symbols.at("__bss_end");
    EXPECT_GE(stack, 16u * 1024) << name << ": room for the stack";
    std::cout << name << ".EXE: " << file.size() << " bytes, code " << symbols.at("__data_image") << ", data "
              << symbols.at("__data_bytes") << ", uninitialised " << symbols.at("__bss_end") - symbols.at("__data_bytes")
              << ", stack " << stack << "\n";
  }
}

TEST(Programs, TheToolWritesASourceIntoADosProgramThatShowsIt) {
  const fs::path dir = fs::path(TEXTSHOW_DOS_RUNS) / "tool";
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteFile(dir / "doc.tsrc", "#!textshow f Packed for DOS\n#!colours 1F 1E 70\n{b}1{/b}{>end} To the end\n{@end}The end\n");
  const auto r = RunPack({"--program", Program("TEXTSHOW"), "doc.tsrc", "DOC.EXE"}, dir.string());
  ASSERT_EQ(r.status, 0) << r.err;
  DosCase c;
  c.name = "tool-run";
  c.programFile = ReadFile(dir / "DOC.EXE");
  ASSERT_FALSE(c.programFile.empty());
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x06 and
  // the 1 would be read as \x061, and \x0F and the 2 as \x0F2.
  c.text = "fPacked for DOS\r\x06" "1\x05\x0F" "2 To the end\rThe end\r";
  EXPECT_EQ(tooltest::BlockOf(c.programFile, 20000).text, c.text);
  c.colours = ColourSet{0x1F, 0x1E, 0x70};
  c.keys = {DosKey{'1', 2}, DosKey{27, 1}};
  const DosResult dos = Compare(c);
  // front() below needs at least one screen; the one from before the program is not in this list.
  ASSERT_FALSE(dos.screens.empty());
  EXPECT_EQ(Trimmed(RowText(dos.screens.front().frame, 1)), "Packed for DOS");
  // Row 2 reads "1 To the end": column 1 is the bold 1 in the highlight colour, column 3 the T in
  // the normal one.
  EXPECT_EQ(dos.screens.front().frame.Attr(1, 2), 0x1E);
  EXPECT_EQ(dos.screens.front().frame.Attr(3, 2), 0x1F);
}

TEST(Programs, TheToolLearnsEachProgramsCapacity) {
  const fs::path dir = fs::path(TEXTSHOW_DOS_RUNS) / "capacity";
  fs::create_directories(dir);
  // Lines of 37 bytes are added until 15000 is reached: 406 lines, 15022 bytes. That lies between
  // the two capacities, so the same file must fit TEXTSHOW and be refused for TSHOW10K.
  std::string text;
  while (text.size() < 15000) text += "A line of text to fill the document.\n";
  WriteFile(dir / "big.txt", text);
  EXPECT_EQ(RunPack({"--program", Program("TEXTSHOW"), "big.txt", "BIG.EXE"}, dir.string()).status, 0);
  const auto small = RunPack({"--program", Program("TSHOW10K"), "big.txt", "BIG10K.EXE"}, dir.string());
  EXPECT_EQ(small.status, 1);
  EXPECT_NE(small.err.find("10000"), std::string::npos) << small.err;
}

TEST(Programs, TheToolRefusesADosProgramCutOffOrDamaged) {
  const fs::path dir = fs::path(TEXTSHOW_DOS_RUNS) / "cut";
  fs::create_directories(dir);
  const std::string whole = ReadFile(Program("TEXTSHOW"));
  WriteFile(dir / "doc.txt", "Text\n");
  const size_t block = whole.find("\x05ZZZZZ");
  ASSERT_NE(block, std::string::npos);
  // Overwrites as many bytes as it is given in a copy of the program, so the length stays the same
  // and the damage is confined to that field.
  const auto patched = [&](size_t at, std::string bytes) { return std::string(whole).replace(at, bytes.size(), bytes); };
  // Each case breaks one thing and names a word the tool's message must contain. FF 7F as the
  // header's size means 32767 paragraphs, 524272 bytes. The two zero bytes are built by count,
  // since a literal would end at its first zero.
  const struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"cut after the block", whole.substr(0, whole.size() - 16), "cut off"},
      {"cut inside the block", whole.substr(0, block + 100), "cut off"},
      {"no pages", patched(4, std::string(2, '\0')), "damaged"},
      {"a header longer than the file", patched(8, "\xFF\x7F"), "damaged"},
      // A pointer to a Windows header far past the end: still read as a DOS program.
      {"a Windows header pointer past the end", patched(0x18, "\x40").replace(0x3C, 4, "\xFE\xFF\xFF\xFF").substr(0, 30000),
       "cut off"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "CUT.EXE", c.file);
    // The folder is not emptied between runs, so an OUT.EXE from an earlier one would make the
    // last check fail for a refusal that worked.
    fs::remove(dir / "OUT.EXE");
    const auto r = RunPack({"--program", "CUT.EXE", "doc.txt", "OUT.EXE"}, dir.string());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "OUT.EXE")) << c.what;
  }
}

}  // namespace
}  // namespace textshow::test
