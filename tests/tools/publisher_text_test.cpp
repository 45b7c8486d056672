// The publisher's text as written: files in other encodings, everyday typography, long lines, the
// header line by option, and the warnings that matter, each through the tool and back out.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using namespace std::string_literals;

// Runs the packing tool on one small document after another and compares its exit status, its
// whole standard error and the text stored in the resulting program with exact expected values.
// Each table row gives the input file, the options and the three results; PackAndExtract runs the
// row, and for a packed document goes on to extract it and to pack the extracted source again,
// which must give the same block. The expected messages are partly put together by small helpers,
// so a change in the tool's wording shows up here in many rows at once. Two further tests stand
// outside the table: one bounds the time that folding a very long line takes, the other checks the
// exit status for wrong options.
struct TextCase {
  const char* what;
  // The file is written under this name, and the expected messages begin with it. In the table
  // doc.tsrc goes with the source form, whose first line is #!textshow, and doc.txt with the raw
  // form, whose codes are single bytes. The two have to be changed together with the text in err.
  const char* name;
  // The bytes of the file in whatever encoding the row is about, so they need not be valid UTF-8.
  // A hex escape takes in every hex digit that follows it, which is why literals are split where a
  // letter a to f or a digit comes next: "\xE9" "e" is two characters, while "\xE9e" would be one
  // escape too large for a char.
  std::string file;
  // One element for each argument, so an option and its value stand apart: {"--encoding",
  // "cp1252"}. These options go to the first packing only, not to the later steps of the round
  // trip.
  std::vector<std::string> options;
  // 0 for a packed document, even one with warnings, and 1 for a refused one. A wrong command line
  // gives 2, which UsageOfTheNewOptions covers. With 1 the test ends before the text is compared,
  // so those rows leave text empty.
  int status;
  // Written in code page 437 with a carriage return after each line, so an e with an acute accent
  // is \x82 here whatever it was in the file. A header line, where there is one, comes first, its
  // flag joined to the title: "fTea - and more\r" is flag f and the title "Tea - and more".
  std::string text;  // the block's text, when packed
  std::string err;   // the whole of standard error
};
using PublisherText = CaseTable<TextCase>;

// A packed document comes back out as it is stored, and its source packs into the same block.
TEST_P(PublisherText, PackAndExtract) {
  const TextCase& c = GetParam();
  const RunResult r = Pack(c.name, c.file, c.options);
  // Checked before the status and without ending the test, so a row that fails on both shows the
  // difference in the messages as well.
  EXPECT_EQ(r.err, c.err);
  // This has to end the test on failure: the steps below depend on whether a program was written.
  ASSERT_EQ(r.status, c.status) << r.err;
  // A refusal must leave no output file behind, not even a partial one. There is then nothing to
  // extract, so the round trip is skipped.
  if (c.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
    return;
  }
  // The whole program is kept, because its block is needed twice: for the text now and for the
  // comparison with the repacked block at the end.
  const std::string program = ReadFile(Path("out"));
  EXPECT_EQ(BlockOf(program, 20000).text, c.text);

  // With no output name after the program, the extracted text comes on standard output, where it
  // can be compared directly.
  RunResult back = RunPack({"--extract", Path("out")});
  std::string stored = c.text;
  // The line ends are the one difference allowed between the block and the extracted text:
  // "#T\rx\r" must come out as "#T\nx\n". Other bytes stay as stored, so accented letters are
  // still code page 437 here and are not turned back into UTF-8.
  std::replace(stored.begin(), stored.end(), '\r', '\n');
  EXPECT_EQ(back.out, stored);

  back = RunPack({"--extract", "--source", Path("out"), Path("back.tsrc")});
  ASSERT_EQ(back.status, 0) << back.err;
  // The row's options are not given again. Whatever they changed in the block, such as a title, a
  // permission or folded lines, has to be in back.tsrc already, or the blocks below differ.
  back = RunPack({"-p", Built("textshow-bare"), Path("back.tsrc"), Path("again")});
  ASSERT_EQ(back.status, 0) << back.err;
  // The raw blocks are compared rather than the texts alone, which is stricter than the check
  // after the first packing. The comparison stands inside EXPECT_TRUE, so a failure prints the
  // extracted source, where the cause can be read, instead of two long blocks.
  EXPECT_TRUE(BlockOf(ReadFile(Path("again")), 20000).raw == BlockOf(program, 20000).raw)
      << ReadFile(Path("back.tsrc"));
}

// Starts the expected messages of rows whose raw text has no header line. Rows whose first line
// begins with p, f or # get another note, which names the flag and title read from it, unless
// --title or --allow is given. The two rows refused for bytes that are not UTF-8 expect no such
// note at all.
const std::string kNoHeader = NoHeaderNote("doc.txt");
const std::string kNoHeaderSource = NoHeaderNote("doc.tsrc", true);

// Builds the expected warning for characters replaced by a near form. The place is line and
// column, as in "1:6". The file name is fixed, so rows for doc.tsrc, and the one whose warning is
// about --title, spell their warnings out in full.
std::string Warning(const std::string& place, const std::string& what) {
  return "doc.txt:" + place + ": warning: " + what + ", the nearest that code page 437 has (--strict refuses " +
         (what.rfind("1 ", 0) == 0 ? "it" : "them") + ")\n";
}

// Item by item: the characters of everyday typing that code page 437 lacks, and what each becomes.
const std::string kTypography =
    "a\u2013b\u2014c \u2018d\u2019 \u201Ce\u201D f\u2026 g\u00A0h \u20AC1 \u2122 \u00A9 \u00AE\n"
    "\u2010\u2011\u2012\u2015\u2212 \u201A\u201B\u201E\u201F \u2039\u203A \u2032\u2033 \u2024\u2025 "
    "\u2002\u2003\u2009\u202F|\u00AD\u200B\u2060\uFEFF| \u00A6 \u00B4\u00A8\u00B8\u00AF\u02C6\u02DC "
    "\u00D7 \u00BE \u2044\n";
// Has to match kTypography item by item. In the second line the four wide and thin spaces become
// four blanks, and the four invisible characters between the bars vanish, leaving "||".
// Replacements can be longer than the original, so columns in the warnings follow the source: the
// euro sign is reported at 1:22, although EUR starts in column 24 here, after the ellipsis has
// become three dots. Warnings come once for each kind over both lines, so 2 dashes above and 5
// below give "7 dashes" at 1:2.
const std::string kTypographyText =
    "a-b-c 'd' \"e\" f... g h EUR1 TM (c) (R)\r"
    "----- ''\"\" <> '\" ... "
    "    || | '\",-^~ "
    "x 3/4 /\r";

INSTANTIATE_TEST_SUITE_P(
    Table, PublisherText,
    ::testing::Values(
        TextCase{"Latin-1 without an encoding is refused with a hint", "doc.txt",
                 "Caf\xE9 cr\xE8me br\xFBl\xE9" "e \xA3 \xBD\n", {}, 1, "",
                 "doc.txt:1:4: byte E9h is not UTF-8; name the file's encoding: --encoding cp1252 (Windows, "
                 "Latin-1) or --encoding cp437 (DOS, the bytes as they are; short: --cp437); it looks like "
                 "Windows-1252 (accented letters among letters)\n"},
        TextCase{"box drawing without an encoding looks like code page 437", "doc.txt", "ok\n\xC9\xCD\xCD\xBB\n", {},
                 1, "",
                 "doc.txt:2:1: byte C9h is not UTF-8; name the file's encoding: --encoding cp1252 (Windows, "
                 "Latin-1) or --encoding cp437 (DOS, the bytes as they are; short: --cp437); it looks like code page "
                 "437 (box-drawing runs)\n"},
        TextCase{"Latin-1 as Windows-1252", "doc.txt", "Caf\xE9 cr\xE8me br\xFBl\xE9" "e \xA3 \xBD\n",
                 {"--encoding", "cp1252"}, 0, "Caf\x82 cr\x8Ame br\x96l\x82" "e \x9C \xAB\r", kNoHeader},
        TextCase{"Windows-1252 with curly quotes", "doc.txt", "\x93Hi\x94 \x96 it\x92s\x85 \x80" "5 \x95 x\n",
                 {"--encoding", "cp1252"}, 0, "\"Hi\" - it's... EUR5 \x07 x\r",
                 kNoHeader + Warning("1:1", "3 curly quotes, the first here (U+201C \"\u201C\"), become straight "
                                            "quotes (' and \")") +
                     Warning("1:6", "1 dash, here (U+2013 \"\u2013\"), becomes \"-\"") +
                     Warning("1:12", "1 ellipsis, here (U+2026 \"\u2026\"), becomes \"...\"") +
                     Warning("1:14", "1 euro sign, here (U+20AC \"\u20AC\"), becomes \"EUR\"")},
        TextCase{"Windows-1252: a sign code page 437 lacks, and a byte that is no character", "doc.txt",
                 "\x86" "a\n\x81\n", {"--encoding", "cp1252"}, 1, "",
                 kNoHeader + "doc.txt:1:1: U+2020 \"\u2020\" is not in code page 437\n"
                             "doc.txt:2:1: byte 81h is no character in Windows-1252\n"},
        TextCase{"Latin letters code page 437 lacks, one warning for all", "doc.txt",
                 "Smørrebrød, Þór, Œuvre, Łódź, ő\n", {}, 0, "Smorrebrod, Th\xA2r, OEuvre, L\xA2" "dz, \x94\r",
                 kNoHeader + Warning("1:3", "7 letters that code page 437 lacks, the first here (U+00F8 \"ø\"), "
                                            "become plain letters (ø o, Ã A, Þ Th, Œ OE, ő ö)")},
        TextCase{"the same letters in Windows-1252, and in a source", "doc.tsrc", "#!textshow # \xD8\n\xDEor \x8C\n",
                 {"--encoding", "windows-1252"}, 0, "#O\rThor OE\r",
                 "doc.tsrc:1:14: warning: 3 letters that code page 437 lacks, the first here (U+00D8 \"Ø\"), become "
                 "plain letters (ø o, Ã A, Þ Th, Œ OE, ő ö), the nearest that code page 437 has (--strict refuses "
                 "them)\n"},
        TextCase{"signs: a warning for each kind", "doc.txt", "x¹ ³ ¤ ₹ ‰ № ₂\n", {}, 0, "x1 3 (curr.) Rs o/oo No. 2\r",
                 kNoHeader + Warning("1:2", "3 superscript or subscript digits, the first here (U+00B9 \"¹\"), become "
                                            "the digit") +
                     Warning("1:6", "2 currency signs, the first here (U+00A4 \"¤\"), become letters (¤ (curr.), ₹ Rs, "
                                    "₽ RUB, ₩ W)") +
                     Warning("1:10", "1 per mille sign, here (U+2030 \"‰\"), becomes \"o/oo\"") +
                     Warning("1:12", "1 numero sign, here (U+2116 \"№\"), becomes \"No.\"")},
        TextCase{"--strict refuses a letter with its nearest form", "doc.txt", "ø\n", {"--strict"}, 1, "",
                 kNoHeader + "doc.txt:1:1: U+00F8 \"ø\" would become \"o\", the nearest that code page 437 has; "
                             "--strict refuses it\n"},
        TextCase{"a nearest form in code page 437's own letters is shown as such under --strict", "doc.txt", "ő\n",
                 {"--strict"}, 1, "",
                 kNoHeader + "doc.txt:1:1: U+0151 \"ő\" would become \"ö\", the nearest that code page 437 has; "
                             "--strict refuses it\n"},
        TextCase{"UTF-8 typography", "doc.txt", kTypography, {}, 0, kTypographyText,
                 kNoHeader + Warning("1:2", "7 dashes, the first here (U+2013 \"\u2013\"), become \"-\"") +
                     Warning("1:7", "8 curly quotes, the first here (U+2018 \"\u2018\"), become straight quotes (' "
                                    "and \")") +
                     Warning("1:16", "1 ellipsis, here (U+2026 \"\u2026\"), becomes \"...\"") +
                     Warning("1:19", "5 special spaces (no-break, thin, en, em, ...), the first here (U+00A0 "
                                     "\"\u00A0\"), become the blank \" \"") +
                     Warning("1:22", "1 euro sign, here (U+20AC \"\u20AC\"), becomes \"EUR\"") +
                     Warning("1:25", "1 trade mark sign, here (U+2122 \"\u2122\"), becomes \"TM\"") +
                     Warning("1:27", "1 copyright sign, here (U+00A9 \"\u00A9\"), becomes \"(c)\"") +
                     Warning("1:29", "1 registered sign, here (U+00AE \"\u00AE\"), becomes \"(R)\"") +
                     Warning("2:12", "2 single angle quotes, the first here (U+2039 \"\u2039\"), become \"<\" and "
                                     "\">\"") +
                     Warning("2:15", "2 primes, the first here (U+2032 \"\u2032\"), become straight quotes (' and "
                                     "\")") +
                     Warning("2:18", "2 dot leaders, the first here (U+2024 \"\u2024\"), become dots") +
                     Warning("2:26", "4 invisible characters (soft hyphen, zero-width space, word joiner), the first "
                                     "here (U+00AD \"\u00AD\"), become nothing") +
                     Warning("2:32", "1 broken bar, here (U+00A6 \"\u00A6\"), becomes \"|\"") +
                     Warning("2:34", "6 spacing accents, the first here (U+00B4 \"\u00B4\"), become the ASCII marks ' "
                                     "\" , - ^ ~") +
                     Warning("2:41", "1 multiplication sign, here (U+00D7 \"\u00D7\"), becomes \"x\"") +
                     Warning("2:43", "1 three quarters sign, here (U+00BE \"\u00BE\"), becomes \"3/4\"") +
                     Warning("2:45", "1 fraction slash, here (U+2044 \"\u2044\"), becomes \"/\"")},
        TextCase{"UTF-8 typography in the source form and its title", "doc.tsrc",
                 "#!textshow f Tea \u2013 and more\n{b}1{/b}{>tea} \u201CTea\u201D\n{@tea}Tea\u2026\n", {}, 0,
                 "fTea - and more\r\x06" "1\x05\x0F" "2 \"Tea\"\rTea...\r",
                 "doc.tsrc:1:18: warning: 1 dash, here (U+2013 \"\u2013\"), becomes \"-\", the nearest that code page "
                 "437 has (--strict refuses it)\n"
                 "doc.tsrc:2:16: warning: 2 curly quotes, the first here (U+201C \"\u201C\"), become straight quotes "
                 "(' and \"), the nearest that code page 437 has (--strict refuses them)\n"
                 "doc.tsrc:3:10: warning: 1 ellipsis, here (U+2026 \"\u2026\"), becomes \"...\", the nearest that "
                 "code page 437 has (--strict refuses it)\n"},
        TextCase{"strict refuses typography, and an emoji is refused either way", "doc.txt",
                 "a\u2014b \u00A0\n\U0001F600 \u2026\n", {"--strict"}, 1, "",
                 kNoHeader +
                     "doc.txt:1:2: U+2014 \"\u2014\" would become \"-\", the nearest that code page 437 has; --strict "
                     "refuses it\n"
                     "doc.txt:1:5: U+00A0 \"\u00A0\" would become \" \", the nearest that code page 437 has; --strict "
                     "refuses it\n"
                     "doc.txt:2:1: U+01F600 \"\U0001F600\" is not in code page 437\n"
                     "doc.txt:2:3: U+2026 \"\u2026\" would become \"...\", the nearest that code page 437 has; --strict "
                     "refuses it\n"},
        // The fold at the blank in column 80, which leaves 79 columns; bold goes on across both folds, the
        // link stays with its menu key and leads to its line's new number.
        TextCase{"wrap with a code and a link across the fold", "doc.tsrc",
                 "#!textshow f T\n" + std::string(70, 'x') + " {b}bold and 9{>end} more " + std::string(85, 'y') +
                     " tail{/b}\n{@end}End\n",
                 {"--wrap"}, 0,
                 "fT\r" + std::string(70, 'x') + " \x06" "bold and\r\x06" "9\x0F" "5 more\r\x06" +
                     std::string(80, 'y') + "\r\x06" + std::string(5, 'y') + " tail\x05\rEnd\r",
                 "doc.tsrc:2: note: 1 line wider than 80 columns folded (the first here) into 4 lines that fit; links "
                 "lead to the same text as before\n"},
        TextCase{"wrap in the raw form: a word over 80 columns cut, a fold at the blanks in column 81, a raw link "
                 "renumbered", "doc.txt",
                 "\x0F" "4 to the end\n" + std::string(100, 'w') + "\n" + std::string(80, 'v') + "  next\nend\n",
                 {"--wrap", "--allow", "none"}, 0,
                 "#\r\x0F" "6 to the end\r" + std::string(80, 'w') + "\r" + std::string(20, 'w') + "\r" +
                     std::string(80, 'v') + "\rnext\rend\r",
                 "doc.txt:2: note: 2 lines wider than 80 columns folded (the first here) into 4 lines that fit; "
                 "links lead to the same text as before\n"},
        TextCase{"without wrap the refusal names the column and suggests it", "doc.txt",
                 "\t" + std::string(80, 'z') + "\n", {"--title", "T"}, 1, "",
                 "doc.txt:1:74: the line is 88 columns wide; the screen shows 80 (each tab widened to the next tab "
                 "stop, codes and links 0): it passes column 80 here; --wrap folds it\n"},
        TextCase{"title and allow on a first line that begins with p", "doc.txt", "prices for 2026\nTea 4.50\n",
                 {"--title", "Price list \u2013 2026", "--allow", "both"}, 0,
                 "fPrice list - 2026\rprices for 2026\rTea 4.50\r",
                 "doc.txt: --title:12: warning: 1 dash, here (U+2013 \"\u2013\"), becomes \"-\", the nearest that "
                 "code page 437 has (--strict refuses it)\n"},
        TextCase{"allow alone gives an empty title", "doc.txt", "#1 of 3\n", {"--allow", "printer"}, 0,
                 "p\r#1 of 3\r", ""},
        TextCase{"a raw first line is the header without the options, and its note names them", "doc.txt",
                 "prices for 2026\nTea\n", {}, 0, "prices for 2026\rTea\r",
                 "doc.txt:1: note: the first line is the header line: flag \"p\" (printing allowed, saving to a file "
                 "not), title \"rices for 2026\"; to begin the text with this line, give the header line with --title "
                 "and --allow, put an empty line before it or use the source form\n"},
        TextCase{"the options replace a source's header line in part", "doc.tsrc", "#!textshow # Menu\nx\n",
                 {"--allow", "both"}, 0, "fMenu\rx\r", "doc.tsrc:1: note: --allow replaces what this line gives\n"},
        TextCase{"colours a reader cannot read", "doc.txt", "#\nx\n", {"-c", "11,11,11"}, 0, "#\rx\r",
                 "doc.txt: warning: the normal colour 11 (blue on blue) has a contrast of 1.0:1 on the VGA palette, "
                 "below 3:1: hard to read\n"
                 "doc.txt: warning: the highlight colour 11 (blue on blue) has a contrast of 1.0:1 on the VGA "
                 "palette, below 3:1: hard to read\n"
                 "doc.txt: warning: the status colour 11 (blue on blue) has a contrast of 1.0:1 on the VGA palette, "
                 "below 3:1: hard to read\n"
                 "doc.txt:1: note: the first line is the header line: flag \"#\" (neither printing nor saving "
                 "allowed), no title; to begin the text with this line, give the header line with --title and "
                 "--allow, put an empty line before it or use the source form\n"},
        TextCase{"a source's colours at their line: just below 3:1, not rounded up", "doc.tsrc",
                 "#!textshow # T\n#!colours 07 4D 3B\nx\n", {}, 0, "#T\rx\r",
                 "doc.tsrc:2: warning: the highlight colour 4D (light magenta on red) has a contrast of 2.9:1 on the "
                 "VGA palette, below 3:1: hard to read\n"
                 "doc.tsrc:2: warning: the status colour 3B (light cyan on cyan) has a contrast of 2.3:1 on the VGA "
                 "palette, below 3:1: hard to read\n"},
        TextCase{"raw links to line 0 and past the last line", "doc.txt",
                 "#\n1\x06\x0F" "0 none\nsee \x0F" "3 and \x0F" "2 and \x0F" "00031\n", {}, 1, "",
                 "doc.txt:1: note: the first line is the header line: flag \"#\" (neither printing nor saving "
                 "allowed), no title; to begin the text with this line, give the header line with --title and "
                 "--allow, put an empty line before it or use the source form\n"
                 "doc.txt:2:3: there is no line 0; the document has 2 lines\n"
                 "doc.txt:3:5: there is no line 3; the document has 2 lines\n"
                 "doc.txt:3:19: there is no line 3; the document has 2 lines\n"},
        TextCase{"a style left on at the end of its line", "doc.tsrc",
                 "#!textshow # T\n{b}bold{/u} {i}it{/i}\n{u}under\n", {}, 0, "#T\r\x06" "bold\x04 \x10it\x11\r\x03under\r",
                 "doc.tsrc:2:1: note: {b} is not switched off on its line: the highlight goes on into the lines after "
                 "it on the screen, and so does the style on paper\n"
                 "doc.tsrc:3:1: note: {u} is not switched off on its line: the highlight goes on into the lines after "
                 "it on the screen, and so does the style on paper\n"},
        TextCase{"every problem of a file in one run, in line order", "doc.txt",
                 "fish\n\u2713 " + std::string(90, 'q') + "\nsee \x0F" "9\n\x05ZZZZZ \u2014\n", {}, 1, "",
                 "doc.txt:1: note: the first line is the header line: flag \"f\" (printing and saving to a file "
                 "allowed), title \"ish\"; to begin the text with this line, give the header line with --title and "
                 "--allow, put an empty line before it or use the source form\n"
                 "doc.txt:2:1: U+2713 \"\u2713\" is not in code page 437\n"
                 "doc.txt:2:82: the line is 91 columns wide; the screen shows 80 (a tab counts 8, codes and links 0): "
                 "it passes column 80 here; --wrap folds it\n"
                 "doc.txt:3:5: there is no line 9; the document has 3 lines\n"
                 "doc.txt:4:1: the text holds the bytes 05h 5Ah 5Ah 5Ah 5Ah 5Ah (\"\u2663ZZZZZ\"), the block marker, "
                 "which must stand only once in a program\n"
                 "doc.txt:4:8: warning: 1 dash, here (U+2014 \"\u2014\"), becomes \"-\", the nearest that code page "
                 "437 has (--strict refuses it)\n"}),
    CaseName());

// A line as long as a document file may be is folded in one pass: in well under a second, where
// folding it piece by piece from the start again took 20.
TEST_F(ToolTest, WrapFoldsALongLineAtOnce) {
  // A steady clock cannot be set back or forward during the run. The time covers the whole of
  // Pack, starting the tool included, not the folding alone.
  const auto start = std::chrono::steady_clock::now();
  // One word without a blank, so each fold is a cut at column 80: 1000000 / 80 gives 12500 lines.
  const RunResult r = Pack("doc.txt", std::string(1000000, 'x') + "\n", {"--wrap"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Folding succeeds, but its 12500 lines are over the limit of 6999, so the document is refused
  // after the work being timed is done.
  EXPECT_EQ(r.status, 1);
  // Only this message is looked for, since others may stand beside it on standard error.
  EXPECT_NE(r.err.find("doc.txt:1: the document has 12500 lines; at most 6999 fit"), std::string::npos) << r.err;
  // Far above the time expected, so that a slow or busy machine does not fail the test, yet well
  // below the 20 seconds of folding piece by piece.
  EXPECT_LT(seconds, 5.0);
}

// Covers a value that --encoding does not know, one that --allow does not know, --title with no
// value of its own, and --check together with --links.
TEST_F(ToolTest, UsageOfTheNewOptions) {
  // The first list names its type because the element type of the outer list is deduced from it;
  // the bare braces after it could not supply one.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--encoding", "latin2"}, {"--allow", "all"}, {"--title"}, {"--check", "--links"}}) {
    // The document is a harmless single line, so a failure must come from the options and not from
    // the text.
    const RunResult r = Pack("doc.txt", "x\n", bad);
    // 2 tells a wrong command line from a refused document, which gives 1. The first option is
    // enough to name the failing command, as the four differ in it.
    EXPECT_EQ(r.status, 2) << bad[0];
    // The commands share one directory, so an output file left by one of them would make the later
    // ones fail here as well.
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
  }
}

}  // namespace
}  // namespace textshow::tooltest
