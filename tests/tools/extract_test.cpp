// Taking documents back out of programs: the raw form, and the source form that packs again
// into the same block byte for byte.
#include <string>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

using namespace std::string_literals;
using Extract = ToolTest;

// Every byte a line may hold (all but CR and LF), cut into lines the screen can show.
std::string EveryLineByte() {
  std::string lines, line;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    line += static_cast<char>(b);
    if (line.size() == 40) {
      lines += line + "\n";
      line.clear();
    }
  }
  return lines + line + "\n";
}

// A raw document with everything the source form must write back exactly.
std::string EveryFeature() {
  std::string title;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') title += static_cast<char>(b);
  return "f" + title + "\n" +
         "#!textshow x looks like a directive\n" +  // the first document line
         EveryLineByte() +
         "\x06" "bold never closed\n"
         "\x05" "closed, never opened\x11\x04\n"
         "a link mark with no digits: \x0F and at the end\x0F\n"
         "1\x05\x0F" "3 a link to line 3, \x0F" "003 with zeros\n"
         "links in a row: \x0F" "2\x0F" "3\n"
         "a mark before a code: \x0F\x06" "12\n"
         "braces {b} {{ }} {x0F} {>1} {@a}\n"
         "\ttab, trailing blanks   \n"
         "\n"
         "last line\n"s;
}

// Packs doc (in the form its name says) into the bare program with extra options, extracts it
// as source, packs that again, and expects the same block.
void ExpectSourceRoundTrip(ToolTest& t, const std::string& name, const std::string& doc,
                           const std::vector<std::string>& extra, size_t capacity, const std::string& program) {
  RunResult r = t.Pack(name, doc, extra, program);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = ReadFile(t.Path("out"));

  r = RunPack({"--extract", "--source", t.Path("out"), t.Path("again.tsrc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string source = ReadFile(t.Path("again.tsrc"));
  r = RunPack({"-p", program, t.Path("again.tsrc"), t.Path("second")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string second = ReadFile(t.Path("second"));
  EXPECT_TRUE(BlockOf(first, capacity).raw == BlockOf(second, capacity).raw) << "source:\n" << source;
  EXPECT_TRUE(first == second);

  // And the source written from the second program is the same again.
  r = RunPack({"--extract", "--source", t.Path("second")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, source);
}

TEST_F(Extract, RawFormWithLineFeeds) {
  ASSERT_EQ(Pack("doc.txt", "fT\r\nA\tb\x06\n\nend", {"--keep-tabs"}).status, 0);
  RunResult r = RunPack({"--extract", Path("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "fT\nA\tb\x06\n\nend\n");
  r = RunPack({"--extract", Path("out"), Path("text")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(Path("text")), "fT\nA\tb\x06\n\nend\n");
}

TEST_F(Extract, SourceFormReadsWell) {
  ASSERT_EQ(Pack("doc.tsrc", "#!textshow p Menu\n{b}1{/b}{>end} To the end ╔═╗\n{@end}{u}é{/u}{{\n").status, 0);
  const RunResult r = RunPack({"--extract", "--source", Path("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "#!textshow p Menu\n#!colours 4C 40 3B\n{b}1{/b}{>line-2} To the end ╔═╗\n{@line-2}{u}é{/u}{{\n");
}

TEST_F(Extract, RoundTripOfEveryFeature) {
  ExpectSourceRoundTrip(*this, "doc.txt", EveryFeature(), {"--cp437", "--keep-tabs", "--colours", "12,34,56"}, 20000,
                        Built("textshow-bare"));
  // The raw form back out gives the document itself.
  const RunResult r = RunPack({"--extract", Path("second")});
  EXPECT_TRUE(r.out == EveryFeature());
}

TEST_F(Extract, RoundTripOfASourceWithLineFeedBytesAndNames) {
  const std::string source =
      "#!textshow # \xE2\x97\x99 title {x00}\n"
      "#!colours scheme 7\n"
      "{i}1{/i}{>b} to b, {b}2{/b}{>3} to line 3\n"
      "\xE2\x97\x99 and {x0A} are line feed bytes inside a line\n"
      "{@b}here{>}{u}7\n";
  ExpectSourceRoundTrip(*this, "doc.tsrc", source, {}, 10000, Built("textshow-10k-bare"));
}

TEST_F(Extract, RoundTripOfTheManual) {
  ExpectSourceRoundTrip(*this, "manual.tsrc", ManualSource(), {}, 20000,
                        Built("textshow-bare"));
}

// A copy of the bare program whose block holds text.
std::string WithText(const std::string& text) {
  std::string program = ReadFile(Built("textshow-bare"));
  const size_t block = program.find("\x05ZZZZZ") - 2;
  program[block] = static_cast<char>((text.size() + 1) & 0xFF);
  program[block + 1] = static_cast<char>((text.size() + 1) >> 8);
  program.replace(block + 8, text.size(), text);
  return program;
}

// Blocks the tool itself never writes come back from their source as they were: the bare
// program's empty text, and texts that lack the final CR.
TEST_F(Extract, RoundTripOfEveryBlockEnd) {
  for (const std::string& text : {std::string(), "abc"s, "fTitle"s, "#T\rone\r\rlast"s, "\r"s,
                                  "out of range: \x0F" "9999 \x0F" "0 \x0F" "12345\r"s}) {
    WriteFile(Path("program"), WithText(text));
    RunResult r = RunPack({"--extract", "--source", Path("program"), Path("again.tsrc")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunPack({"-p", Path("program"), Path("again.tsrc"), Path("second")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(Path("second")) == ReadFile(Path("program")))
        << "text \"" << text << "\", source:\n" << ReadFile(Path("again.tsrc"));
  }
  EXPECT_TRUE(WithText("") == ReadFile(Built("textshow-bare")));
}

TEST_F(Extract, FromAFileWithoutABlock) {
  WriteFile(Path("none"), "nothing here");
  const RunResult r = RunPack({"--extract", Path("none"), Path("text")});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("text")));
}

}  // namespace
}  // namespace textshow::tooltest
