// The source form: snippets and the exact bytes they become, and bad sources and the exact
// complaint (line, column, what is wrong).
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using SourceForm = ToolTest;

// Packs small source documents with the real textshow-pack program and checks the exact bytes
// stored, or the exact complaints printed. Rows of this type and of the table of refused sources
// each become one test with its own temporary folder. Pack writes the source there, runs the tool
// on a bare program and names the result "out"; BlockOf then cuts the document block out of that
// file without using the tool's code. The remaining tests cover colours, options, warnings, size
// and message limits, and the README's example.
struct Snippet {
  // CaseName turns this into the test's name, with every character but letters and digits made an
  // underscore. googletest needs distinct names in a suite, so two rows may not differ in
  // punctuation alone.
  const char* what;
  std::string source;
  std::string text;  // the block's text
};

using SourceSnippet = CaseTable<Snippet>;

// Runs once for each row. The .tsrc name makes the tool read the file as source form, with no
// option needed.
TEST_P(SourceSnippet, BecomesExactBytes) {
  const Snippet& c = GetParam();
  const RunResult r = Pack("doc.tsrc", c.source);
  // An assertion that stops the test: after a failed run there may be no "out" to take a block
  // from, and the tool's own complaint is the useful message.
  ASSERT_EQ(r.status, 0) << r.err;
  // The capacity must be that of the bare program Pack uses by default, because BlockOf finds the
  // colour bytes by counting it from the start of the text field.
  const Block b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.text, c.text);
  // The block stores the text's length plus one, so "Plain\r", 6 bytes, is stored as 7. BlockOf
  // gives an empty text for a stored 0 as well as for 1; this check tells them apart in the row
  // whose text is empty.
  EXPECT_EQ(b.storedLength, c.text.size() + 1);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, SourceSnippet,
    ::testing::Values(
        Snippet{"plain", "Plain\n", "Plain\r"},
        Snippet{"no final LF", "a\nb", "a\rb\r"},
        Snippet{"CR LF", "a\r\nb\r\n", "a\rb\r"},
        Snippet{"empty lines kept", "a\n\n\n", "a\r\r\r"},
        Snippet{"empty source is one empty line", "", "\r"},
        Snippet{"byte order mark skipped", "\xEF\xBB\xBFx\n", "x\r"},
        Snippet{"header", "#!textshow f Title\nA\n", "fTitle\rA\r"},
        Snippet{"header without title", "#!textshow #\nx\n", "#\rx\r"},
        Snippet{"title keeps its blanks", "#!textshow p  T \n", "p T \r"},
        Snippet{"title shows codes as glyphs", "#!textshow f \xE2\x99\xA5\xE2\x98\xBC{{{x00}\n", "f\x03\x0F{\0\r"s},
        Snippet{"header line may be followed by a line beginning with f", "#!textshow # \nfish\n", "#\rfish\r"},
        Snippet{"attribute pairs", "{b}B{/b}{u}U{/u}{i}I{/i}\n", "\x06" "B\x05\x03U\x04\x10I\x11\r"},
        Snippet{"unpaired codes", "{/b}x{i}\ny{/u}\n", "\x05x\x10\ry\x04\r"},
        Snippet{"literal braces", "{{b}} }\n", "{b}} }\r"},
        Snippet{"bytes by value", "{x00}{x0a}{xFF}{x0F}\n", "\0\n\xFF\x0F\r"s},
        Snippet{"named link", "{b}1{/b}{>two} Two\n{@two}Two\n", "\x06" "1\x05\x0F" "2 Two\rTwo\r"},
        Snippet{"names count without the header line", "#!textshow f T\n{>end}\n\n{@end}E\n", "fT\r\x0F" "3\r\rE\r"},
        Snippet{"name in the middle of a line", "a\nb{@here}c\n{>here}\n", "a\rbc\r\x0F" "2\r"},
        Snippet{"numeric link keeps its digits", "{>002}\nb\n", "\x0F" "002\rb\r"},
        Snippet{"bare link mark", "{>}x\n", "\x0Fx\r"},
        Snippet{"digits after a bare mark are text", "{>}12\n", "\x0F" "12\r"},
        Snippet{"typed tab widened, a tab by value kept", "\tx{x09}y\n", "        x\ty\r"},
        Snippet{"first byte a code is no header", "{b}fish{/b}\n", "\x06" "fish\x05\r"},
        Snippet{"colours directive is no line", "#!colours 07 0E 70\nx\n", "x\r"},
        Snippet{"no final CR", "#!no-final-cr\na\nb\n", "a\rb"},
        Snippet{"no final CR and no text", "#!no-final-cr\n", ""},
        Snippet{"a header line without its CR", "#!textshow f T\n#!no-final-cr\n", "fT"},
        Snippet{"symbols of 01h-1Fh and 7Fh",
                "☺☻•◘◙♂♀♫↕‼¶§▬↨↑↓→←∟↔▲▼⌂\n",
                "\x01\x02\x07\x08\x0A\x0B\x0C\x0E\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F\r"},
        Snippet{"glyphs of the codes, the mark and the tab are their bytes",
                "♥♦♣♠►◄☼○\n", "\x03\x04\x05\x06\x10\x11\x0F\x09\r"},
        Snippet{"look-alike letters", "βμΩ\n", "\xE1\xE6\xEA\r"},
        Snippet{"80 shown columns: markup and links take none",
                "{b}" + std::string(40, 'x') + "{>1}{/b}{@n}" + std::string(40, 'y') + "\n",
                "\x06" + std::string(40, 'x') + "\x0F" "1\x05" + std::string(40, 'y') + "\r"}),
    CaseName());

// Code page 437 from 80h to FEh, typed in a source, gives each byte once; FFh, whose glyph is the
// no-break space that a source reads as a blank, is written by its value.
TEST_F(SourceForm, EveryUpperCodePage437CharacterBecomesItsByte) {
  // The characters stand in byte order from 80h, since the expected text is built by counting
  // upwards. The last one is written as markup.
  const char* kUpper =
      "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■{xFF}";
  std::string source(kUpper);
  // Two lines, as 128 characters do not fit one.
  const size_t half = source.find("└");
  // The split falls before the character for C0h, giving two lines of 64 columns. find returns a
  // byte offset at the start of that character, so no UTF-8 sequence is cut.
  source = source.substr(0, half) + "\n" + source.substr(half) + "\n";
  const RunResult r = Pack("doc.tsrc", source);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  // The counter is an int because an 8-bit one could never reach 100h and the loop would not end.
  for (int b = 0x80; b < 0x100; ++b) {
    expected += static_cast<char>(b);
    // BFh is the last byte of the first line, so the LF put in above shows up here as a CR.
    if (b == 0xBF) expected += '\r';
  }
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, expected + "\r");
}

// The three values are given as normal, highlight, status, while the block holds status first.
// Three different values in each run would expose a mix-up of that order.
TEST_F(SourceForm, ColoursComeFromDirectiveAndOptionsOverrideIt) {
  // The lower-case 0e checks that hex digits are taken in either case.
  RunResult r = Pack("doc.tsrc", "#!colours 07 0e 70\nx\n");
  ASSERT_EQ(r.status, 0) << r.err;
  Block b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.normal, 0x07u);
  EXPECT_EQ(b.highlight, 0x0Eu);
  EXPECT_EQ(b.status, 0x70u);

  // A scheme number stands in for the three bytes. Each run replaces the same "out", so a status
  // that is not 0 must stop the test before the block of the run before is read again.
  r = Pack("doc.tsrc", "#!colours scheme 16\nx\n");
  ASSERT_EQ(r.status, 0) << r.err;
  b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.normal, 0x5Eu);
  EXPECT_EQ(b.highlight, 0x5Fu);
  EXPECT_EQ(b.status, 0x40u);

  // The directive and the option disagree in all three values, so each check shows which one won.
  // The option separates its values with commas, the directive with blanks.
  r = Pack("doc.tsrc", "#!colours 07 0E 70\nx\n", {"--colours", "1f,1E,90"});
  ASSERT_EQ(r.status, 0) << r.err;
  b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.normal, 0x1Fu);
  EXPECT_EQ(b.highlight, 0x1Eu);
  EXPECT_EQ(b.status, 0x90u);
}

// Each option is set against the file's name: --source makes a .txt file source form, and --raw
// keeps the braces of a .tsrc file as text. The raw form still turns the LF into a CR.
TEST_F(SourceForm, SourceOptionAndRawOptionChooseTheForm) {
  RunResult r = Pack("doc.txt", "{b}x\n", {"--source"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "\x06x\r");
  r = Pack("doc.tsrc", "{b}x\n", {"--raw"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "{b}x\r");
}

// A source that must be refused. The error holds the complaints alone; the test itself puts the
// note about a lacking header line in front where one is due.
struct BadSource {
  const char* what;
  std::string source;
  std::string error;  // the whole of standard error
};

using SourceRefused = CaseTable<BadSource>;

// Compares standard error as a whole, so an extra, lost or reordered message fails the row as much
// as a wrong column does.
TEST_P(SourceRefused, ExactErrorAndNoOutput) {
  const BadSource& c = GetParam();
  const RunResult r = Pack("doc.tsrc", c.source);
  EXPECT_EQ(r.status, 1);
  // The row "bad flag" has the directive but gets no header from it, as its flag is refused, so it
  // still expects the note. It is picked out by its name: renaming that row means changing this
  // line. The std::string makes this a comparison of text, not of pointers.
  const bool header = c.source.find("#!textshow ") == 0 && c.what != std::string("bad flag");
  EXPECT_EQ(r.err, (header ? "" : NoHeaderNote("doc.tsrc", true)) + c.error);
  // The folder is new for each test, so a file here could only come from this run.
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// Positions count characters of the source as typed, from 1, while widths count screen columns. In
// the row of 81 shown columns, 40 x and the three characters of {b} put the 41st y at 84. A typed
// tab runs to the next tab stop: 76 x and a tab make 80 columns, and yz makes 82. A tab by value
// counts 8 wherever it stands: nine of them and xxxx make 76, and the tenth makes 84, not 80.
INSTANTIATE_TEST_SUITE_P(
    Table, SourceRefused,
    ::testing::Values(
        BadSource{"unknown name", "a\n{>nowhere}\n", "doc.tsrc:2:1: no line is named \"nowhere\"\n"},
        BadSource{"name given twice", "{@a}x\ny{@a}\n", "doc.tsrc:2:2: the name \"a\" is already given to line 1\n"},
        BadSource{"target beyond the lines", "{>3}\nb\n", "doc.tsrc:1:1: there is no line 3; the document has 2 lines\n"},
        BadSource{"target beyond the lines with a header", "#!textshow f T\n{>2}\n",
                  "doc.tsrc:2:1: there is no line 2; the document has 1 line\n"},
        BadSource{"target 0", "ab{>0}\n", "doc.tsrc:1:3: there is no line 0; the document has 1 line\n"},
        BadSource{"five digits", "{>00001}\n",
                  "doc.tsrc:1:1: a link target has at most 4 digits; the viewer reads no more\n"},
        BadSource{"digit after a link", "{>1}2\n",
                  "doc.tsrc:1:5: a digit right after a link would join its target; put something else between them\n"},
        BadSource{"not in code page 437", "x✓\n", "doc.tsrc:1:2: U+2713 \"✓\" is not in code page 437\n"},
        BadSource{"columns count characters", "éé─✓\n", "doc.tsrc:1:4: U+2713 \"✓\" is not in code page 437\n"},
        BadSource{"broken UTF-8", "ok\nab\xFF\n", "doc.tsrc:2:3: this is not valid UTF-8; name the file's encoding: --encoding cp1252 "
                  "(Windows, Latin-1) or --encoding cp437 (DOS)\n"},
        BadSource{"overlong UTF-8", "\xC0\xAF\n", "doc.tsrc:1:1: this is not valid UTF-8; name the file's encoding: --encoding cp1252 "
                  "(Windows, Latin-1) or --encoding cp437 (DOS)\n"},
        BadSource{"control character", "a\x01\n",
                  "doc.tsrc:1:2: the control character U+0001 cannot stand as itself; write {x01} or its glyph ☺\n"},
        BadSource{"lone CR", "a\rb\n", "doc.tsrc:1:2: a CR inside a line; lines end with LF or CR LF\n"},
        BadSource{"line-end glyph", "a♪\n", "doc.tsrc:1:2: ♪ is byte 0Dh, the line end, and cannot stand inside a line\n"},
        BadSource{"CR by value", "{x0d}\n", "doc.tsrc:1:1: {x0D} is the line end; begin a new line instead\n"},
        BadSource{"bad byte value", "{x4}\n", "doc.tsrc:1:1: unknown markup {x4}; write {{ for a literal {\n"},
        BadSource{"hex digits", "{xZZ}\n", "doc.tsrc:1:1: {x..} takes two hex digits, for example {x0F}\n"},
        BadSource{"unclosed markup", "ab{b\n", "doc.tsrc:1:3: a { with no } after it; write {{ for a literal {\n"},
        BadSource{"unknown markup", "{q}\n", "doc.tsrc:1:1: unknown markup {q}; write {{ for a literal {\n"},
        BadSource{"bad link target", "{>a b}\n", "doc.tsrc:1:1: \"a b\" is neither a line number nor a name\n"},
        BadSource{"first line looks like a header", "fish\n",
                  "doc.tsrc:1:1: the first line begins with \"f\", which the viewer would take for a header line; "
                  "add a header directive first (for example \"#!textshow #\" for no title) or begin the line "
                  "otherwise\n"},
        BadSource{"first line after colours looks like a header", "#!colours 07 0E 70\n{@top}p\n",
                  "doc.tsrc:2:7: the first line begins with \"p\", which the viewer would take for a header line; "
                  "add a header directive first (for example \"#!textshow #\" for no title) or begin the line "
                  "otherwise\n"},
        BadSource{"markup in the title", "#!textshow f {b}T\n",
                  "doc.tsrc:1:14: markup has no meaning in the title, which shows every byte as its glyph; write {{ "
                  "for a literal {\n"},
        BadSource{"bad flag", "#!textshow x T\n",
                  "doc.tsrc:1:12: the header directive needs a flag: # (no printing), f (printer or file) or p "
                  "(printer only)\n"},
        BadSource{"unknown directive", "#!textshw f\n",
                  "doc.tsrc:1:1: unknown directive \"#!textshw\"; the directives are #!textshow, #!colours and "
                  "#!no-final-cr (a first document line that begins with \"#!\" is written {x23}!)\n"},
        BadSource{"bad colour", "#!colours 07 0E 7G\n", "doc.tsrc:1:17: \"7G\" is not a hex byte (00 to FF)\n"},
        BadSource{"no-final-cr takes nothing", "#!no-final-cr yes\nx\n",
                  "doc.tsrc:1:14: the no-final-cr directive takes nothing after it\n"},
        BadSource{"a second no-final-cr", "#!no-final-cr\n#!no-final-cr\nx\n",
                  "doc.tsrc:2:1: a second no-final-cr directive\n"},
        BadSource{"81 shown columns", std::string(40, 'x') + "{b}" + std::string(41, 'y') + "{/b}\n",
                  "doc.tsrc:1:84: the line is 81 columns wide; the screen shows 80 (a tab counts 8, codes and links "
                  "0): it passes column 80 here; --wrap folds it\n"},
        BadSource{"a tab by value counts 8", "{x09}{x09}{x09}{x09}{x09}{x09}{x09}{x09}{x09}{x09}x\n",
                  "doc.tsrc:1:51: the line is 81 columns wide; the screen shows 80 (a tab counts 8, codes and links "
                  "0): it passes column 80 here; --wrap folds it\n"},
        // The tab that runs past column 80 is where the line is too wide.
        BadSource{"a tab by value across column 80", "{x09}{x09}{x09}{x09}{x09}{x09}{x09}{x09}{x09}xxxx{x09}\n",
                  "doc.tsrc:1:50: the line is 84 columns wide; the screen shows 80 (a tab counts 8, codes and links "
                  "0): it passes column 80 here; --wrap folds it\n"},
        // 79 characters in the editor, 82 columns on the screen.
        BadSource{"too wide once its tab is widened", std::string(76, 'x') + "\tyz\n",
                  "doc.tsrc:1:78: the line is 82 columns wide; the screen shows 80 (each tab widened to the next tab "
                  "stop, codes and links 0): it passes column 80 here; --wrap folds it\n"},
        BadSource{"errors in line order", "{>x}\n✓\n",
                  "doc.tsrc:1:1: no line is named \"x\"\ndoc.tsrc:2:1: U+2713 \"✓\" is not in code page 437\n"}),
    CaseName());

// A warning does not refuse the document: the status stays 0 and the text is packed unchanged,
// which is why each run checks the block as well as the message.
TEST_F(SourceForm, SourceWarningsPackTheDocument) {
  // This source has a header directive, so the warning stands alone; the two sources below have
  // none and get the note first.
  RunResult r = Pack("doc.tsrc", "#!textshow f " + std::string(80, 'T') + "\nx\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "doc.tsrc:1: warning: the title is 80 columns wide; the title row shows only the first 79\n");
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "f" + std::string(80, 'T') + "\rx\r");

  // The code 06h lies between the mark and the digits 12. The viewer's link tests hold the same
  // bytes and find no target there.
  r = Pack("doc.tsrc", "1{>}{b}12{/b}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            NoHeaderNote("doc.tsrc", true) + "doc.tsrc:1:2: warning: attribute code 06h right behind a link mark: the screen shows the digits after it "
            "and its menu key finds no target, while the search and the printer skip them\n");
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "1\x0F\x06" "12\x05\r");

  // Here the glyph starts the attribute that {/u} ends, and the warning tells that the character
  // was taken as a code.
  r = Pack("doc.tsrc", "a♥{/u}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            NoHeaderNote("doc.tsrc", true) + "doc.tsrc:1:2: warning: ♥ is byte 03h, an attribute code, which the screen does not show; it acts as "
            "{u}\n");
}

// Tests both sides of the limit: a text of exactly 10000 bytes fits, and the same text with one
// short line more is refused.
TEST_F(SourceForm, SourceTooLongForTheProgramNamesBothSizes) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += std::string(49, 'x') + "\n";  // 50 bytes a line
  const std::string program = Built("textshow-10k-bare");
  const RunResult r = Pack("doc.tsrc", source + "z\n", {}, program);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, NoHeaderNote("doc.tsrc", true) + "doc.tsrc:201: the document is 10002 bytes, more than the 10000 bytes that " + program + " holds\n");
  // This has to come before the next run, which succeeds and creates "out".
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  EXPECT_EQ(Pack("doc.tsrc", source, {}, program).status, 0);
}

// However many there are, 20 messages are told, errors first, in the order of the file.
TEST_F(SourceForm, AtMostTwentyMessages) {
  std::string source;
  // Each line gives one error, so the errors alone pass the limit many times over.
  for (int n = 1; n <= 1000; ++n) source += "{q}\n";
  RunResult r = Pack("doc.tsrc", source);
  EXPECT_EQ(r.status, 1);
  std::string expected;
  for (int n = 1; n <= 20; ++n)
    expected += "doc.tsrc:" + std::to_string(n) + ":1: unknown markup {q}; write {{ for a literal {\n";
  // The note that the document has no header line is one more, after the errors.
  EXPECT_EQ(r.err, expected + "doc.tsrc: too many errors; 981 more not shown\n");

  source.clear();
  // The glyph is written as its UTF-8 bytes. Each of these lines gives one warning and no error.
  for (int n = 1; n <= 30; ++n) source += "a\xE2\x99\xA5{/u}\n";  // warnings
  // The single error comes last in the file, behind more warnings than the limit lets through, so
  // it is shown only if errors are chosen before warnings.
  r = Pack("doc.tsrc", source + "{q}\n");
  EXPECT_EQ(r.status, 1);
  // 20 messages and the closing line that counts the rest.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 21);
  EXPECT_EQ(r.err.find(NoHeaderNote("doc.tsrc", true)), 0u) << r.err;
  EXPECT_NE(r.err.find("doc.tsrc:18:2: warning: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("doc.tsrc:19:2: warning: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("doc.tsrc:31:1: unknown markup {q}"), std::string::npos) << r.err;
  // Searching back from the second-last character skips the final line end, so this compares the
  // last line alone. There are 30 warnings, the error and the note, 32 in all, and 20 shown leave
  // 12.
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "doc.tsrc: too many errors; 12 more not shown\n");
}

// The README's example, copied into a file as it stands, packs.
TEST_F(SourceForm, TheReadmeExamplePacks) {
  // Read from the source tree, so an edit to the README's example can fail this test; the bytes
  // expected below must then change with it.
  const std::string readme = ReadFile(SourceDir() + "/README.md");
  const size_t section = readme.find("<!-- publishing:begin -->");
  // Searches in steps: the publishing mark, the words "Source form" after it, then the next bare
  // fence. A search that starts from npos finds nothing, so a failure at any step ends in npos
  // here and the one assertion below covers all three. The opening fence must have no language
  // word after it, or this would match a later fence.
  const size_t open = readme.find("```\n", readme.find("Source form", section));
  ASSERT_NE(open, std::string::npos) << "no source example in the README's publishing section";
  const size_t close = readme.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  // The 4 is the length of the fence with its LF. The piece runs up to the closing fence, so the
  // example keeps its own last LF.
  const RunResult r = Pack("example.tsrc", readme.substr(open + 4, close - open - 4));
  ASSERT_EQ(r.status, 0) << r.err;
  const Block b = BlockOf(ReadFile(Path("out")), 20000);
  EXPECT_EQ(b.text, "fPrice list\r\x06" "1\x05\x0F" "2 Tea\r\x03Tea\x04, \x10per kg\x11\r");
  EXPECT_EQ(b.normal, 0x1Fu);
}

}  // namespace
}  // namespace textshow::tooltest
