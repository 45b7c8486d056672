/*
 * Builds line indexes and checks them against expected positions, which count from 1. Line n runs
 * from LineStart[n] up to the byte before LineStart[n + 1], its CR included, so the index holds
 * one entry more than lines. The table covers header letters, titles and CRs; the single tests set
 * the stored length against the block's capacity and the line count against the limit of 6999.
 */
#include "document/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace textshow {
namespace {

using test::TestDocument;

struct IndexCase {
  // Becomes part of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  std::string text;
  std::vector<uint16_t> lineStarts;  // LineStart[1] .. LineStart[LineCount + 1]
  uint16_t textStart;
  // Last byte of the title: 6 for "pTitle", 1 when only the header letter stands there, 0 without
  // a header.
  uint16_t titleEnd;
  bool printer;
  bool file;
};
// Googletest finds this overload by argument-dependent lookup; without it a failure would show the
// struct's raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class LineIndexTable : public testing::TestWithParam<IndexCase> {};

TEST_P(LineIndexTable, BuildsTheIndex) {
  const IndexCase& c = GetParam();
  TestDocument doc(c.text);
  LineIndex index;
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.TextEnd, c.text.size());
  EXPECT_EQ(index.TextStart, c.textStart);
  EXPECT_EQ(index.TitleEnd, c.titleEnd);
  EXPECT_EQ(index.PrinterAllowed, c.printer);
  EXPECT_EQ(index.FileAllowed, c.file);
  // Stops before the loop would compare entries of differing counts. The closing entry is TextEnd
  // + 1: NoFinalCr ends at byte 14 and closes with 15.
  ASSERT_EQ(index.LineCount + 1u, c.lineStarts.size());
  for (size_t n = 1; n <= c.lineStarts.size(); ++n) EXPECT_EQ(index.LineStart[n], c.lineStarts[n - 1]) << "line " << n;
}

// A text of no bytes still has one empty line, {1, 1}, while a header alone has none and leaves
// just the closing entry.
INSTANTIATE_TEST_SUITE_P(
    Documents, LineIndexTable,
    testing::Values(
        IndexCase{"PrinterHeader", "pTitle\rOne\rTwo\r", {8, 12, 16}, 8, 6, true, false},
        IndexCase{"NoFinalCr", "pTitle\rOne\rTwo", {8, 12, 15}, 8, 6, true, false},
        IndexCase{"FileHeader", "fT\rA\r", {4, 6}, 4, 2, false, true},
        IndexCase{"HashHeaderSetsNeitherFlag", "#T\rA\r", {4, 6}, 4, 2, false, false},
        IndexCase{"CapitalPIsNoHeader", "PT\rA\r", {1, 4, 6}, 1, 0, false, false},
        IndexCase{"BlankIsNoHeader", " T\r", {1, 4}, 1, 0, false, false},
        IndexCase{"EmptyTitle", "p\rA\r", {3, 5}, 3, 1, true, false},
        IndexCase{"TwoCrsMakeAnEmptyLine", "A\r\rB\r", {1, 3, 4, 6}, 1, 0, false, false},
        IndexCase{"OnlyAHeader", "fTitle\r", {8}, 8, 6, false, true},
        IndexCase{"EmptyText", "", {1, 1}, 1, 0, false, false},
        IndexCase{"LineFeedIsACharacter", "A\nB\r", {1, 5}, 1, 0, false, false},
        // A header without its CR takes the whole text: the title keeps its last byte.
        IndexCase{"HeaderWithoutCr", "pTitle", {7}, 7, 6, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored length rules, not the bytes in the block: the p must not count as a header here.
TEST(LineIndex, StoredLengthZeroIsAnEmptyText) {
  TestDocument doc("pTitle\r", 100);
  doc.StoredLength(0);
  LineIndex index;
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.TextEnd, 0);
  EXPECT_EQ(index.TextStart, 1);
  EXPECT_EQ(index.LineCount, 1);
  EXPECT_FALSE(index.PrinterAllowed);
}

TEST(LineIndex, StoredLengthBeyondTheBlockStopsAtTheCapacity) {
  // The padding holds a CR at the last position; the colour bytes beyond must not be read.
  std::string text(99, 'x');
  text += '\r';
  TestDocument doc(text, 100);
  doc.StoredLength(60000);
  LineIndex index;
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.TextEnd, 100);
  EXPECT_EQ(index.LineCount, 1);
  EXPECT_EQ(index.LineStart[2], 101);
}

TEST(LineIndex, HeaderWithoutCrInAFullBlockReadsNothingBeyondIt) {
  std::string text(100, 'T');
  text[0] = 'f';
  TestDocument doc(text, 100);
  LineIndex index;
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.TextStart, 101);
  EXPECT_EQ(index.TitleEnd, 100);
  EXPECT_EQ(index.LineCount, 0);
}

TEST(LineIndex, TheTextEndsWithTheCrOfLine6999) {
  // 8000 empty lines: the index holds 6999 and the text ends with the CR of the last one.
  TestDocument doc(std::string(8000, '\r'));
  LineIndex index;
  // With this filler in place, the right values at 6999 and 7000 can come only from
  // BuildLineIndex.
  index.LineStart.fill(0xBEEF);
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.LineCount, 6999);
  EXPECT_EQ(index.TextEnd, 6999);
  EXPECT_EQ(index.LineStart[6999], 6999);
  EXPECT_EQ(index.LineStart[7000], 7000);
}

// 6998 lines of two bytes and one of four make 14000 bytes; nothing is cut, and the closing entry
// is 14001.
TEST(LineIndex, ExactlyMaximalLinesWithoutFinalCr) {
  std::string text;
  for (int i = 0; i < 6998; ++i) text += "a\r";
  text += "last";
  TestDocument doc(text);
  LineIndex index;
  BuildLineIndex(doc, index);
  EXPECT_EQ(index.LineCount, 6999);
  EXPECT_EQ(index.TextEnd, text.size());
  EXPECT_EQ(index.LineStart[7000], text.size() + 1);
}

}  // namespace
}  // namespace textshow
