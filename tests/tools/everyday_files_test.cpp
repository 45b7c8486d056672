// Files as a publisher writes them in a Linux editor: UTF-8, a byte order mark, columns lined up
// with tabs, a first line that happens to begin like a header, a document piped in.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using namespace std::string_literals;

// One document and what packing it must give. The file is in the encoding under test, while text
// is in code page 437 with CR line ends. err holds only what standard error shows beyond the
// result of NoteUnlessHeader.
struct FileCase {
  const char* what;
  const char* name;  // "-": the file comes on standard input
  std::string file;
  std::vector<std::string> options;
  std::string text;  // the block's text
  std::string err = "";
};
class EverydayFile : public CaseTable<FileCase> {
 public:
  RunResult PackCase(const FileCase& c) {
    if (std::string(c.name) != "-") return Pack(c.name, c.file, c.options);
    // Standard input needs its own command line, with "-" in place of the input file and the
    // document passed to RunPack as the input.
    std::vector<std::string> args{"--program", Built("textshow-bare")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-", "out"});
    return RunPack(args, dir_, c.file);
  }
};

// The block holds code page 437 bytes, and --extract gives them back as stored, CR as LF.
TEST_P(EverydayFile, BlockAndExtract) {
  const FileCase& c = GetParam();
  const RunResult r = PackCase(c);
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard input has no file name ending to tell its form, so the option has to tell
  // NoteUnlessHeader.
  const bool source = std::find(c.options.begin(), c.options.end(), "--source") != c.options.end();
  // The whole of standard error is compared, so a warning that the case does not list fails the
  // test.
  EXPECT_EQ(r.err, NoteUnlessHeader(std::string(c.name) == "-" ? "<stdin>" : c.name, c.text, source) + c.err);
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, c.text);
  const RunResult extracted = RunPack({"--extract", Path("out")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  // The result is compared with the stored bytes, not with the UTF-8 input: "Crème" comes back as
  // "Cr\x8Ame".
  std::string stored = c.text;
  std::replace(stored.begin(), stored.end(), '\r', '\n');
  EXPECT_EQ(extracted.out, stored);
}

// The ending shared by the notes for all flags, so that a case spells out just the flag, what it
// allows and the title.
const std::string kHeaderNoteTail =
    "; to begin the text with this line, give the header line with --title and --allow, put an empty line before it or use the source form\n";

// Tab stops are 8 columns apart: "a" is followed by 7 blanks, "1234567" by 1 and "12345678" by 8.
// Codes and link marks are stored but take no column, so "\x06Tea\x05" is 5 bytes but 3 columns
// and gets 5 blanks. The flag in front of a title takes none either: "Menu" gets 4. Literals such
// as "\x82" "e" are split because a hex escape would otherwise take the e as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, EverydayFile,
    ::testing::Values(
        FileCase{"UTF-8 accents", "doc.txt", "Crème brûlée\n", {}, "Cr\x8Ame br\x96l\x82" "e\r"},
        FileCase{"UTF-8 box drawing", "doc.txt", "┌─┐\n│é│\n└─┘\n", {}, "\xDA\xC4\xBF\r\xB3\x82\xB3\r\xC0\xC4\xD9\r"},
        FileCase{"cp437 takes UTF-8 bytes as they are", "doc.txt", "Crème\n", {"--cp437"}, "Cr\xC3\xA8me\r"},
        FileCase{"Latin-1 as Windows-1252", "doc.txt", "Cr\xE8me br\xFBl\xE9" "e\n", {"--encoding", "cp1252"},
                 "Cr\x8Ame br\x96l\x82" "e\r"},
        FileCase{"code page 437 bytes with cp437, no note", "doc.txt", "\xDA\xC4\xBF\n", {"--cp437"}, "\xDA\xC4\xBF\r"},
        FileCase{"byte order mark dropped before the header flag", "doc.txt", "\xEF\xBB\xBF#Menu\nCrème\n", {},
                 "#Menu\rCr\x8Ame\r",
                 "doc.txt:1: note: the first line is the header line: flag \"#\" (neither printing nor saving "
                 "allowed), title \"Menu\"" + kHeaderNoteTail},
        FileCase{"byte order mark is text with cp437", "doc.txt", "\xEF\xBB\xBFx\n", {"--cp437"}, "\xEF\xBB\xBFx\r"},
        FileCase{"byte order mark dropped in the source form", "doc.tsrc", "\xEF\xBB\xBF#!textshow f Menu\nx\n", {},
                 "fMenu\rx\r"},
        FileCase{"tabs reach the next stop", "doc.txt", "a\tb\n1234567\tc\n12345678\td\n\t\te\n", {},
                 "a       b\r1234567 c\r12345678        d\r                e\r"},
        FileCase{"codes and links take no column before a tab", "doc.txt", "\x06Tea\x05\t4.50\n1\x0F" "2\tTwo\n", {},
                 "\x06Tea\x05     4.50\r1\x0F" "2       Two\r"},
        FileCase{"source markup and links take no column before a tab", "doc.tsrc",
                 "{b}1{/b}{>two}\tTwo\n{@two}Tea\t4.50\n", {}, "\x06" "1\x05\x0F" "2       Two\rTea     4.50\r"},
        FileCase{"a title's tab stops count from the title row's first column", "doc.tsrc",
                 "#!textshow # Menu\tlist\nx\n", {}, "#Menu    list\rx\r"},
        FileCase{"keep tabs", "doc.txt", "a\tb\n", {"--keep-tabs"}, "a\tb\r"},
        FileCase{"CR LF with UTF-8", "doc.txt", "é\r\nà\r\n", {}, "\x82\r\x85\r"},
        FileCase{"a glyph that is a code byte gives a warning", "doc.txt", "I ♥ tea\n", {}, "I \x03 tea\r",
                 "doc.txt:1:3: warning: ♥ is byte 03h, an attribute code, which the screen does not show; it acts "
                 "as underline on\n"},
        FileCase{"standard input in the raw form", "-", "Crème\tbrûlée\n", {}, "Cr\x8Ame   br\x96l\x82" "e\r"},
        FileCase{"standard input in the source form", "-", "{b}é{/b}\n", {"--source"}, "\x06\x82\x05\r"}),
    CaseName());

using EverydayInput = ToolTest;

TEST_F(EverydayInput, StandardInputIsNamedInMessages) {
  const RunResult r = RunPack({"-p", Built("textshow-bare"), "-", "out"}, dir_, "ok\n😀\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, NoHeaderNote("<stdin>") + "<stdin>:2:1: U+01F600 \"😀\" is not in code page 437\n");
  // A failed run must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// An empty note marks a first line that is no header line; the test then expects NoHeaderNote
// instead.
struct HeaderCase {
  const char* what;
  std::string file;
  std::string note;  // the whole of standard error
};
using FirstRawLine = CaseTable<HeaderCase>;

// The first line is packed as the format reads it, whatever the note says.
TEST_P(FirstRawLine, NoteOnlyForAHeaderLine) {
  const HeaderCase& c = GetParam();
  const RunResult r = Pack("doc.txt", c.file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, c.note.empty() ? NoHeaderNote("doc.txt") : c.note);
  std::string text = c.file;
  // No case has a tab or a character outside ASCII, so the stored text differs from the file in
  // its line ends alone. The flag letter stays in it.
  std::replace(text.begin(), text.end(), '\n', '\r');
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, text);
}

// The flag is the very first byte and its case matters: "price list" is read as flag p with the
// title "rice list", while "Price list" is plain text. An empty line or a blank in front also
// keeps the line from being a header.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstRawLine,
    ::testing::Values(
        HeaderCase{"hash", "#Price list\nTea\n",
                   "doc.txt:1: note: the first line is the header line: flag \"#\" (neither printing nor saving "
                   "allowed), title \"Price list\"" + kHeaderNoteTail},
        HeaderCase{"f", "fish and chips\n",
                   "doc.txt:1: note: the first line is the header line: flag \"f\" (printing and saving to a file "
                   "allowed), title \"ish and chips\"" + kHeaderNoteTail},
        HeaderCase{"p", "price list\nTea\n",
                   "doc.txt:1: note: the first line is the header line: flag \"p\" (printing allowed, saving to a "
                   "file not), title \"rice list\"" + kHeaderNoteTail},
        HeaderCase{"p alone", "p\nTea\n",
                   "doc.txt:1: note: the first line is the header line: flag \"p\" (printing allowed, saving to a "
                   "file not), no title" + kHeaderNoteTail},
        HeaderCase{"capital P", "Price list\n", ""},
        HeaderCase{"empty first line", "\nprice list\n", ""},
        HeaderCase{"blank first", " price list\n", ""}),
    CaseName());

}  // namespace
}  // namespace textshow::tooltest
