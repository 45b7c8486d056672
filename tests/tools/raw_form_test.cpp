// The tool on raw documents: the exact block it writes, what it refuses and how, and the
// programs it reads.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using namespace std::string_literals;
using RawForm = ToolTest;

// Packs raw documents and checks the block that results byte by byte: stored length, text, padding
// and colours. One table holds documents that are packed, the other documents that are refused,
// where an existing output must stay as it was. The tests after them cover the limits, colour
// options, packing into programs that already hold a document, stripped and foreign program files,
// and inputs without an end. Pack writes its result to "out" each time, so a test that needs an
// earlier result renames it or reads it into a string first.
struct RawCase {
  const char* what;
  std::string document;
  std::string text;
  // The defaults let a plain row end after its text. A row that expects messages must still write
  // {} here to reach err.
  std::vector<std::string> options = {};
  // Only what follows the note on a missing header line; the test puts that note in front itself.
  std::string err = "";
};
// Reaches a limit on lines while staying far below the one on bytes: 6999 lines take 6999 bytes. n
// must not be negative, as the cast would make it a huge size.
std::string Lines(int n) { return std::string(static_cast<size_t>(n), '\n'); }

// A document of exactly n bytes (n at least 1), in lines that fit the screen.
std::string Filled(size_t n, char c = 'x') {
  // The loop below adds lines of 80 bytes, LF included, while more than 80 bytes are missing, so 1
  // to 80 are left for the last line.
  std::string text;
  while (n - text.size() > 80) text += std::string(79, c) + "\n";
  return text + std::string(n - text.size() - 1, c) + "\n";
}

using RawDocument = CaseTable<RawCase>;

TEST_P(RawDocument, ExactBlock) {
  const RawCase& c = GetParam();
  const RunResult r = Pack("doc.txt", c.document, c.options);
  ASSERT_EQ(r.status, 0) << r.err;
  // The note is expected by the stored text, whose first line is the header line if there is one.
  EXPECT_EQ(r.err, NoteUnlessHeader("doc.txt", c.text) + c.err);
  const Block b = BlockOf(ReadFile(Path("out")), 20000);
  // The length kept in the block is one more than the number of text bytes: "A\rB\r" is stored
  // with 5.
  EXPECT_EQ(b.storedLength, c.text.size() + 1);
  EXPECT_EQ(b.text, c.text);
  // The rest of the text area is filled with blanks up to the capacity, so nothing of an earlier
  // document can show behind the text.
  EXPECT_EQ(b.padding, std::string(20000 - c.text.size(), ' '));
  // The bare program's delivered colours stay.
  EXPECT_EQ(b.status, 0x3Bu);
  EXPECT_EQ(b.normal, 0x4Cu);
  EXPECT_EQ(b.highlight, 0x40u);
}

// The row with a zero byte needs the s suffix, since a plain literal would end at that zero. An
// empty file is stored as one empty line, a single CR. In the last row the tab counts 8, the x 70
// and "ab" 2, which makes exactly 80; the two codes, the link mark and its four digits add
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RawDocument,
    ::testing::Values(RawCase{"LF ends", "fTitle\nOne\nTwo\n", "fTitle\rOne\rTwo\r", {},
                              "doc.txt:1: note: the first line is the header line: flag \"f\" (printing and saving to a "
                              "file allowed), title \"Title\"; to begin the text with this line, give the header line "
                              "with --title and --allow, put an empty line before it or use the source form\n"},
                      RawCase{"CR LF ends", "A\r\nB\r\n", "A\rB\r"},
                      RawCase{"CR ends stay", "A\rB\r", "A\rB\r"},
                      RawCase{"final CR added", "A\nB", "A\rB\r"},
                      RawCase{"empty file", "", "\r"},
                      RawCase{"empty lines", "\n\n", "\r\r"},
                      RawCase{"bytes unchanged with cp437 and keep tabs", "\0\x01\x03x\x06\x0F" "1\x7F\x80\xFF{}\t\n"s,
                              "\0\x01\x03x\x06\x0F" "1\x7F\x80\xFF{}\t\r"s, {"--cp437", "--keep-tabs"}},
                      RawCase{"a long header line is no document line", "p" + std::string(70, 'T') + "\x06\x06\n",
                              "p" + std::string(70, 'T') + "\x06\x06\r", {},
                              "doc.txt:1: note: the first line is the header line: flag \"p\" (printing allowed, "
                              "saving to a file not), title \"" + std::string(70, 'T') + "\u2660\u2660\"; to begin the "
                              "text with this line, give the header line with --title and --allow, put an empty line "
                              "before it or use the source form\n"},
                      RawCase{"80 columns: codes and link digits take none",
                              "\t" + std::string(70, 'x') + "\x03\x0F" "0001" "ab\x04\n",
                              std::string(8, ' ') + std::string(70, 'x') + "\x03\x0F" "0001" "ab\x04\r"}),
    CaseName());

struct RawRefusal {
  const char* what;
  std::string document;
  // Follows the note on the header line, if one is due. There is no field for the status, because
  // each refusal in this table gives 1.
  std::string error;
};
using RawRefused = CaseTable<RawRefusal>;

// A refusal leaves an existing output file as it was, and no temporary file behind.
TEST_P(RawRefused, ExactErrorAndOutputUntouched) {
  const RawRefusal& c = GetParam();
  // Puts an output in place first, so that a tool that empties or deletes it before checking the
  // document is caught.
  WriteFile(Path("out"), "old");
  const RunResult r = Pack("doc.txt", c.document);
  EXPECT_EQ(r.status, 1);
  // Nothing was stored, so the note is worked out from the document itself.
  EXPECT_EQ(r.err, NoteUnlessHeader("doc.txt", c.document) + c.error);
  EXPECT_EQ(ReadFile(Path("out")), "old");
  size_t files = 0;
  // Adds 1 for each entry that exists; a temporary file left in the folder would make a third.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.exists();
  EXPECT_EQ(files, 2u);  // doc.txt and out
}


INSTANTIATE_TEST_SUITE_P(
    Table, RawRefused,
    ::testing::Values(
        RawRefusal{"81 columns", "ok\n" + std::string(81, 'y') + "\n",
                   "doc.txt:2:81: the line is 81 columns wide; the screen shows 80 (a tab counts 8, codes and links 0): "
                   "it passes column 80 here; --wrap folds it\n"},
        RawRefusal{"tabs widened", "\t\t\t\t\t\t\t\t\t\tx\n",
                   "doc.txt:1:11: the line is 81 columns wide; the screen shows 80 (each tab widened to the next tab "
                   "stop, codes and links 0): it passes column 80 here; --wrap folds it\n"},
        // The screen shows digits behind "mark, code", so they count.
        RawRefusal{"digits after a mark and a code count", "\x0F\x06" + std::string(81, '7') + "\n",
                   "doc.txt:1:1: warning: attribute code 06h right behind a link mark: the screen shows the digits "
                   "after it and its menu key finds no target, while the search and the printer skip them\n"
                   "doc.txt:1:83: the line is 81 columns wide; the screen shows 80 (a tab counts 8, codes and links 0): "
                   "it passes column 80 here; --wrap folds it\n"},
        RawRefusal{"7000 lines", Lines(7000),
                   "doc.txt:7000: the document has 7000 lines; at most 6999 fit (document line 7000 starts here)\n"},
        RawRefusal{"7000 lines after a header", "#T\n" + Lines(7000),
                   "doc.txt:1: note: the first line is the header line: flag \"#\" (neither printing nor saving "
                   "allowed), title \"T\"; to begin the text with this line, give the header line with --title and "
                   "--allow, put an empty line before it or use the source form\n"
                   "doc.txt:7001: the document has 7000 lines; at most 6999 fit (document line 7000 starts here)\n"},
        RawRefusal{"the block marker in the text", "ab\x05ZZZZZ\n",
                   "doc.txt:1:3: the text holds the bytes 05h 5Ah 5Ah 5Ah 5Ah 5Ah (\"♣ZZZZZ\"), the block marker, which "
                   "must stand only once in a program\n"},
        RawRefusal{"UTF-8 emoji, its column in characters", "Crème 😀\n",
                   "doc.txt:1:7: U+01F600 \"😀\" is not in code page 437\n"},
        RawRefusal{"the line-end glyph in a line", "a♪b\n",
                   "doc.txt:1:2: ♪ is byte 0Dh, the line end, and cannot stand inside a line\n"},
        RawRefusal{"the line-feed glyph in a line", "é◙\n",
                   "doc.txt:1:2: ◙ is byte 0Ah, a line end in the raw form, and cannot stand inside a line\n"},
        RawRefusal{"too long", Filled(20000) + "y\n",
                   "doc.txt:251: the document is 20002 bytes, more than the 20000 bytes that " + Built("textshow-bare") +
                       " holds\n"}),
    CaseName());

TEST_F(RawForm, LimitsAreInclusive) {
  // The header line does not count towards the 6999.
  RunResult r = Pack("doc.txt", "#T\n" + Lines(6999));
  EXPECT_EQ(r.status, 0) << r.err;
  r = Pack("doc.txt", Filled(20000));  // exactly the capacity, with no blank left
  ASSERT_EQ(r.status, 0) << r.err;
  const Block b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.storedLength, 20001u);
  EXPECT_EQ(b.padding, "");
  // The status colour comes right after the text area, so a text written one byte too far would
  // change it.
  EXPECT_EQ(b.status, 0x3Bu);
}

TEST_F(RawForm, TitleWiderThanTheTitleRowIsPackedWithAWarning) {
  // The flag f is not part of the title. 72 letters end at a tab stop, so the tab takes 8 columns
  // and the x is column 81.
  const RunResult r = Pack("doc.txt", "f" + std::string(72, 'T') + "\tx\n", {"--keep-tabs"});
  EXPECT_EQ(r.status, 0);
  // Skips the first line, which is the note on the header line, and compares the rest.
  EXPECT_EQ(r.err.substr(r.err.find('\n') + 1),
            "doc.txt:1: warning: the title is 81 columns wide; the title row shows only the first 79\n");
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "f" + std::string(72, 'T') + "\tx\r");
}

TEST_F(RawForm, ColourOptions) {
  // The order is normal, highlight, status, and lower-case hex digits are taken too.
  RunResult r = Pack("doc.txt", "x\n", {"--colours", "07,0e,F0"});
  ASSERT_EQ(r.status, 0) << r.err;
  Block b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.normal, 0x07u);
  EXPECT_EQ(b.highlight, 0x0Eu);
  EXPECT_EQ(b.status, 0xF0u);

  r = Pack("doc.txt", "x\n", {"--scheme", "18"});
  ASSERT_EQ(r.status, 0) << r.err;
  b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.normal, 0x6Eu);
  EXPECT_EQ(b.highlight, 0x6Fu);
  EXPECT_EQ(b.status, 0x40u);

  // A scheme past either end, two colours instead of three, a value over one byte and a digit that
  // is not hex.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--scheme", "19"}, {"--scheme", "-1"},
                                             {"--colours", "07,0E"}, {"--colours", "07,0E,100"}, {"--colours", "g7,0E,70"}}) {
    // The runs above left an output, which would make the check below fail.
    std::filesystem::remove(Path("out"));
    r = Pack("doc.txt", "x\n", bad);
    EXPECT_EQ(r.status, 2) << bad[0] << " " << bad[1];
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
  }
}

TEST_F(RawForm, OutputIsExecutable) {
  ASSERT_EQ(Pack("doc.txt", "x\n").status, 0);
  struct stat st;
  ASSERT_EQ(stat(Path("out").c_str(), &st), 0);
  // The output has to carry the owner's right to execute, as it is a program and not a data file.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// Packing into a program that already holds a document replaces the document and keeps the
// program's colours; nothing else in the file changes, and the program read stays as it was.
TEST_F(RawForm, RepackingAProgramThatHoldsADocument) {
  // Fills the whole text area with a letter that the second document lacks, so any remains of the
  // first would show.
  ASSERT_EQ(Pack("first.txt", Filled(20000, 'a'), {"--scheme", "5"}).status, 0);
  // The next run writes "out" again, and the full program is needed as its input.
  std::filesystem::rename(Path("out"), Path("full"));
  const std::string full = ReadFile(Path("full"));

  // No scheme is given, so the colours can only come from the program that is read.
  RunResult r = Pack("second.txt", "fNew\nshort\n", {}, Path("full"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(Path("full")), full);
  const std::string repacked = ReadFile(Path("out"));

  // The same document in the bare program with the same scheme must give the same file, which
  // compares all bytes outside the block as well.
  r = Pack("second.txt", "fNew\nshort\n", {"--scheme", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(Path("out")) == repacked) << "the repacked program differs from a fresh one";
  const Block b = BlockOf(repacked, 20000);
  EXPECT_EQ(b.text, "fNew\rshort\r");
  // "fNew\r" and "short\r" are 5 and 6 bytes; the other 19989 must be blanks again.
  EXPECT_EQ(b.padding, std::string(20000 - 11, ' '));
  EXPECT_EQ(b.normal, 0x0Fu);
}

TEST_F(RawForm, TenThousandByteProgram) {
  const std::string program = Built("textshow-10k-bare");
  RunResult r = Pack("doc.txt", Filled(10000), {}, program);
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::rename(Path("out"), Path("full10k"));
  Block b = BlockOf(ReadFile(Path("full10k")), 10000);
  EXPECT_EQ(b.storedLength, 10001u);
  EXPECT_EQ(b.highlight, 0x40u);

  // The full 10k program still shows its capacity: 10001 bytes are refused, a short text fits.
  r = Pack("doc.txt", Filled(10001), {}, Path("full10k"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, NoHeaderNote("doc.txt") + "doc.txt:126: the document is 10001 bytes, more than the 10000 bytes that " + Path("full10k") + " holds\n");
  r = Pack("doc.txt", "small\n", {}, Path("full10k"));
  ASSERT_EQ(r.status, 0) << r.err;
  b = BlockOf(ReadFile(Path("out")), 10000);
  EXPECT_EQ(b.text, "small\r");
  EXPECT_EQ(b.padding, std::string(9994, ' '));
}

// Without a symbol table the tool recognises the block by its contents.
TEST_F(RawForm, StrippedAndForeignProgramFiles) {
  // The shell finds out whether strip is installed; without it only the foreign file below is
  // tested.
  if (std::system("command -v strip >/dev/null 2>&1") == 0) {
    for (const auto& [program, capacity] : {std::pair{"textshow-bare", 20000u}, {"textshow-10k-bare", 10000u}}) {
      // A full text area has no blanks at its end that would show how large it is, which makes
      // this the hardest case for finding the capacity.
      const std::string fill = Filled(capacity);
      ASSERT_EQ(Pack("doc.txt", fill, {}, Built(program)).status, 0);
      ASSERT_EQ(std::system(("strip -o " + Path("stripped") + " " + Path("out")).c_str()), 0);
      // Two bytes too many, so that the message has to name the capacity the tool found.
      RunResult r = Pack("doc.txt", fill + "y\n", {}, Path("stripped"));
      EXPECT_EQ(r.status, 1) << program;
      EXPECT_NE(r.err.find("more than the " + std::to_string(capacity) + " bytes"), std::string::npos) << r.err;
      r = Pack("doc.txt", "z\n", {}, Path("stripped"));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(BlockOf(ReadFile(Path("out")), capacity).padding, std::string(capacity - 2, ' '));
    }
  }

  // A file that is no ELF program at all, holding one block of the small size.
  std::string block = "\x03\x00"s + "\x05ZZZZZ" + "A\r" + std::string(9998, ' ') + "\x11\x22\x33";
  // The block holds its stored length 3 with the low byte first, the marker, 10000 bytes of text
  // area ("A\r" and 9998 blanks) and three colours, the status colour first. The bytes around it
  // must come through unchanged.
  const std::string foreign = std::string(300, '\xEE') + block + std::string(300, '\xEE');
  WriteFile(Path("foreign"), foreign);
  RunResult r = Pack("doc.txt", "B\nC\n", {}, Path("foreign"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = ReadFile(Path("out"));
  EXPECT_EQ(out.substr(0, 300), foreign.substr(0, 300));
  EXPECT_EQ(out.substr(out.size() - 300), foreign.substr(foreign.size() - 300));
  const Block b = BlockOf(out, 10000);
  EXPECT_EQ(b.text, "B\rC\r");
  EXPECT_EQ(b.status, 0x11u);
}

TEST_F(RawForm, ProgramsWithoutOneMarkerAreRefused) {
  WriteFile(Path("none"), std::string(50000, 'x'));
  RunResult r = Pack("doc.txt", "x\n", {}, Path("none"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: " + Path("none") + ": no document block in it (its marker is missing): not a textshow program\n");

  // The real program has its own marker, so one more at the end makes two.
  std::string twice = ReadFile(Built("textshow-bare")) + "\x05ZZZZZ";
  WriteFile(Path("twice"), twice);
  r = Pack("doc.txt", "x\n", {}, Path("twice"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: " + Path("twice") + ": its block marker stands 2 times, so the document block cannot be told\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// No program holds more than 65534 bytes of text; a document file may spend 16 bytes on each.
// Larger inputs are refused without being read to their end, and so are endless ones.
TEST_F(RawForm, InputsBeyondAnyProgramAreRefused) {
  constexpr size_t kBound = 16 * 65536;
  RunResult r = Pack("doc.txt", std::string(kBound, 'x'));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("doc.txt:1: the document is 1048577 bytes"), NoHeaderNote("doc.txt").size()) << "a file at the bound is read: " << r.err;

  const std::string tooLarge = ": it is larger than 1048576 bytes, far more than any textshow program holds (65534 "
                               "bytes of text at most)\n";
  r = Pack("doc.txt", std::string(kBound + 1, 'x'));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: doc.txt" + tooLarge);

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(pipeFds[0]);
    const std::string block(65536, '\0');
    while (write(pipeFds[1], block.data(), block.size()) > 0) {
    }
    _exit(0);
  }
  close(pipeFds[1]);
  r = RunPackFrom(pipeFds[0], {"-p", Built("textshow-bare"), "-", "out"}, dir_);
  close(pipeFds[0]);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: <stdin>" + tooLarge);

  r = Pack("doc.txt", "x\n", {}, "/dev/zero");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: /dev/zero: it is a character device, not a program file\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

TEST_F(RawForm, TheProgramReadIsNeverTheOutput) {
  ASSERT_EQ(Pack("doc.txt", "x\n").status, 0);
  const std::string before = ReadFile(Path("out"));
  // The same file is named in two ways, by its path and by its bare name in the current folder, so
  // comparing the names as text would not be enough.
  RunResult r = RunPack({"-p", Path("out"), "doc.txt", "out"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(Path("out")), before);
  // Extraction must not write over the program it reads either.
  r = RunPack({"--extract", Path("out"), Path("out")}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(Path("out")), before);
}

// By default the tool copies the textshow beside itself, whatever the current folder; a bare
// program name is found there too.
TEST_F(RawForm, ProgramsBesideTheTool) {
  WriteFile(Path("doc.txt"), "x\n");
  ASSERT_EQ(RunPack({"doc.txt", "a"}, dir_).status, 0);
  ASSERT_EQ(RunPack({"-p", Built("textshow"), "doc.txt", "b"}, dir_).status, 0);
  // Equal files show that the run without -p took the textshow beside the tool.
  EXPECT_TRUE(ReadFile(Path("a")) == ReadFile(Path("b")));
  // The test folder holds no file of this name, so the tool has to look beside itself.
  ASSERT_EQ(RunPack({"-p", "textshow-10k", "doc.txt", "c"}, dir_).status, 0);
  EXPECT_EQ(BlockOf(ReadFile(Path("c")), 10000).text, "x\r");
}

TEST_F(RawForm, UsageErrors) {
  EXPECT_EQ(RunPack({"only-one"}, dir_).status, 2);
  EXPECT_EQ(RunPack({"--frobnicate", "a", "b"}, dir_).status, 2);
  // A missing file is no usage error: the command line is right, so the status is 1.
  EXPECT_EQ(RunPack({"missing.txt", "out"}, dir_).status, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  const RunResult v = RunPack({"--version"});
  EXPECT_EQ(v.status, 0);
  // Only the start is compared, so a new version number does not break the test.
  EXPECT_EQ(v.out.rfind("textshow-pack ", 0), 0u);
}

}  // namespace
}  // namespace textshow::tooltest
