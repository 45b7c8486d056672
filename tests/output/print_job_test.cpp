// The byte streams of the print job: each document to the printer (after the dialog's
// page-length command) and to a file, and the job's keys: Esc, the pause question, keys typed
// while it runs.
#include <gtest/gtest.h>

#include <string>

#include "support/viewer_run.h"

namespace textshow::test {
namespace {

using namespace std::string_literals;

const std::string kFF = "\f";
const std::string kCommand66 = "\x1B" "CB";  // the page-length command for 66 lines

struct StreamCase {
  const char* name;
  std::string text;  // the document after its header line "f"
  int pageLength;
  std::string printer;  // after 1Bh 43h n
  std::string file;
};

std::vector<StreamCase> StreamCases() {
  return {
      {"HundredLinesAtSixtySix", NumberedLines(1, 100), 66,
       Header(1) + NumberedLines(1, 54, "\r\n") + kFF + Header(2) + NumberedLines(55, 100, "\r\n") + LineEnds(14),
       NumberedLines(1, 100, "\r\n")},
      // The second page ends with the last line: no form feed, no third header.
      {"HundredEightLinesAtSixtySix", NumberedLines(1, 108), 66,
       Header(1) + NumberedLines(1, 54, "\r\n") + kFF + Header(2) + NumberedLines(55, 108, "\r\n") + LineEnds(6),
       NumberedLines(1, 108, "\r\n")},
      {"OneLinePerPageAtThirteen", NumberedLines(1, 3), 13,
       Header(1) + NumberedLines(1, 1, "\r\n") + kFF + Header(2) + NumberedLines(2, 2, "\r\n") + kFF + Header(3) +
           NumberedLines(3, 3, "\r\n") + LineEnds(59),
       NumberedLines(1, 3, "\r\n")},
      // The fill counts to 60 whatever the page length: a full last page of 60 gets none.
      {"SixtyLinesAtSeventyTwo", NumberedLines(1, 60), 72, Header(1) + NumberedLines(1, 60, "\r\n"),
       NumberedLines(1, 60, "\r\n")},
      {"BoldInALine", "A\x06" "B\x05\r", 66, Header(1) + "A\x1B" "EB\x1B" "F\r\n" + LineEnds(59), "A\x06" "B\x05\r\n"},
      {"EveryAttributeCode", "\x03u\x04\x06" "b\x05\x10i\x11\r", 66,
       Header(1) + "\x1B-\x01u\x1B-\x00"s "\x1B" "Eb\x1B" "F\x1B" "4i\x1B" "5\r\n" + LineEnds(59),
       "\x03u\x04\x06" "b\x05\x10i\x11\r\n"},
      {"TabStaysOnThePrinterBlanksInAFile", "\tX\r", 66, Header(1) + "\tX\r\n" + LineEnds(59), "        X\r\n"},
      // The mark and the digits vanish, the code behind the mark stays.
      {"LinkWithACodeBehindTheMark", "1\x0f\x03" "12X\r", 66, Header(1) + "1\x1B-\x01X\r\n" + LineEnds(59), "1\x03X\r\n"},
      {"LinkRightBehindALink", "\x0f" "12\x0f" "34X\r", 66, Header(1) + "X\r\n" + LineEnds(59), "X\r\n"},
      {"LinkBehindALinkWithACode", "\x0f\x03\x0f" "12X\r", 66, Header(1) + "\x1B-\x01X\r\n" + LineEnds(59), "\x03X\r\n"},
      // The padding blank behind TextEnd is never output.
      {"LinkAtTheEndOfTheText", "A\r\x0f\x03" "12", 66, Header(1) + "A\r\n\x1B-\x01" + LineEnds(59), "A\r\n\x03"},
      // The last line is not counted; the first fill line end ends it.
      {"LastLineWithoutCR", "A\rB", 66, Header(1) + "A\r\nB" + LineEnds(59), "A\r\nB"},
      {"NoDocumentLines", "", 66, Header(1) + LineEnds(60), ""},
  };
}

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, ToThePrinter) {
  const StreamCase& c = GetParam();
  ViewerRun run("f\r" + c.text);
  run.machine.Type("PP");
  if (c.pageLength != 66) run.machine.Type(std::to_string(c.pageLength));
  run.machine.Enter().Type("N");
  run.Run();
  const std::string command = "\x1B" "C"s + static_cast<char>(c.pageLength);
  EXPECT_EQ(std::string(run.machine.printed.begin(), run.machine.printed.end()), command + c.printer);
  EXPECT_FALSE(run.machine.printerIsOpen);
  EXPECT_EQ(run.machine.bells, 0);
}

TEST_P(StreamTest, ToAFile) {
  const StreamCase& c = GetParam();
  TempDir dir;
  ViewerRun run("f\r" + c.text);
  run.machine.Type("PF").Enter();
  run.Run();
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), c.file);
  EXPECT_EQ(run.machine.printerOpenCount, 0);
  EXPECT_EQ(run.machine.bells, 0);
  EXPECT_FALSE(run.program.print.PrintOutput.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Documents, StreamTest, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileStream, OutputLargerThanTheBufferArrivesWhole) {
  TempDir dir;
  ViewerRun run("f\r" + NumberedLines(1, 1800));
  run.machine.Type("PF").Enter();
  run.Run();
  const std::string expected = NumberedLines(1, 1800, "\r\n");
  ASSERT_GT(expected.size(), 3 * OutputStream::kFileBufferBytes);
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), expected);
}

// Printer dialog keys for a printer-only document: P, the page length offered, no pause.
ViewerRun& PrintWithoutPause(ViewerRun& run) {
  run.machine.Type("P").Enter().Type("N");
  return run;
}


TEST(JobKeys, EscBetweenTwoBytesEndsTheJobWithoutFill) {
  ViewerRun run("p\r" + NumberedLines(1, 100));
  PrintWithoutPause(run).machine.Pause(10).Esc();
  run.Run();
  // Ten steps print ten document bytes, then the eleventh step reads the Esc.
  EXPECT_EQ(Printed(run), kCommand66 + Header(1) + "Line 1\r\nLin");
  EXPECT_FALSE(run.machine.printerIsOpen);
  EXPECT_EQ(run.machine.bells, 0);
  EXPECT_TRUE(run.machine.messages.empty());
}

TEST(JobKeys, OtherKeysDuringTheJobAreDropped) {
  ViewerRun run("p\r" + NumberedLines(1, 3));
  PrintWithoutPause(run).machine.Pause(4).Type("x").Ext(scan::PgDn).Pause(3).Ext(scan::Down);
  run.Run();
  EXPECT_EQ(Printed(run), kCommand66 + Header(1) + NumberedLines(1, 3, "\r\n") + LineEnds(57));
}

// The job's last step reads the first half of Down; the held scan code 80 must not come back
// to the key loop as a "P" that opens the dialog again.
TEST(JobKeys, HalfReadKeyIsDroppedWhenTheJobEnds) {
  ViewerRun run("p\r\r");
  PrintWithoutPause(run).machine.Ext(scan::Down).Pause(1000).Esc();
  EXPECT_EQ(run.Run(), 0);  // the Esc reached the key loop and ended the program
  EXPECT_EQ(run.machine.printerOpenCount, 1);
  EXPECT_EQ(run.console.PendingScanCode, 0);
}

TEST(JobKeys, PauseQuestionTakesOnlyYesOrNo) {
  ViewerRun run("p\r" + NumberedLines(1, 3));
  // Page length 13, pause after each page. The pauses keep the answers from the job's Esc test
  // until the questions read them.
  run.machine.Type("P").Type("13").Enter().Type("Y");
  run.machine.Pause(8).Esc().Key('\r').Type("y");  // Esc and Enter do nothing, y goes on
  run.machine.Pause(8).Type("n");                  // no third page
  run.Run();
  EXPECT_EQ(Printed(run), "\x1B" "C\x0D"s + Header(1) + "Line 1\r\n" + kFF + Header(2) + "Line 2\r\n" + kFF);
  EXPECT_FALSE(run.machine.printerIsOpen);

  const auto prompts = run.machine.PromptsAtKeyReads();
  int questions = 0;
  for (const std::string& row : prompts) {
    if (row.rfind("Continue with next page ? (Y/N) ", 0) == 0) ++questions;
  }
  EXPECT_EQ(questions, 4);  // Esc, Enter and y at the first; n at the second
  // After No the key help is back on row 25.
  EXPECT_EQ(prompts.back().substr(8, 9), "\"P\"rint, ");
}

TEST(JobKeys, BannersStandWhileTheJobRuns) {
  {
    ViewerRun run("p\r" + NumberedLines(1, 2));
    run.machine.recordPolls = true;
    run.machine.Type("P").Type("13").Enter().Type("Y").Pause(8).Type("Y");
    run.Run();
    ASSERT_EQ(run.machine.atPolls.size(), 14u);  // one poll per byte of the two lines
    // Before and after the question the banner is back on row 25.
    for (const std::string& row : run.machine.atPolls) EXPECT_EQ(row.substr(0, 34), "  PRINTING (press Esc to cancel)  ");
  }
  {
    TempDir dir;
    ViewerRun run("f\r" + NumberedLines(1, 2));
    run.machine.recordPolls = true;
    run.machine.Type("PF").Enter();
    run.Run();
    ASSERT_EQ(run.machine.atPolls.size(), 14u);
    for (const std::string& row : run.machine.atPolls) EXPECT_EQ(row.substr(0, 18), "  SENDING TO FILE ");
  }
}

}  // namespace
}  // namespace textshow::test
