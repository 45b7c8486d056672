// The job's text forms, as the POSIX, Windows and web machines ask for them: a saved file as
// UTF-8 text (codes and link targets left out, a tab as 8 blanks, the platform's line ends) that
// reads as the plain text does, a print system's text pages, the styled pages of a printer that
// draws them, and the file-name field each machine sets.
#include <gtest/gtest.h>

#include <string>

#include "document/cp437.h"
#include "output/plain_text.h"
#include "support/viewer_run.h"

namespace textshow::test {
namespace {

using namespace std::string_literals;

const OutputSettings kPosix{OutputText::Utf8Lf, 66, "OUTFILE", &Utf8Glyph};
const OutputSettings kWindows{OutputText::Utf8CrLf, 66, "OUTFILE.TXT", &Utf8Glyph};

std::string WithLf(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

struct TextCase {
  const char* name;
  std::string text;     // the document after its header line "f"
  std::string file;     // saved as UTF-8 text with LF
  std::string printed;  // the print system's pages: after the header of page 1, before the fill
  int fill;             // the fill's line ends
};

std::vector<TextCase> TextCases() {
  return {
      {"CodesLeftOut", "A\x06" "B\x05 \x03u\x04 \x10i\x11\r", "AB u i\n", "AB u i\n", 59},
      {"GlyphsInUtf8", "Cr\x8Ame \xDA\xC4\xBF \x01\xFF\r", "Crème ┌─┐ ☺\u00A0\n", "Crème ┌─┐ ☺\u00A0\n", 59},
      {"TabAsEightBlanks", "\tX\r", "        X\n", "        X\n", 59},
      {"LinkTargetsDropped", "\x0f" "12Menu \x0f" "3\x06x\x05\r", "Menu x\n", "Menu x\n", 59},
      // A code behind the mark ends the link, as on the screen: the digits show.
      {"CodeBehindTheMarkAsTheScreenShowsIt", "1\x0f\x03" "12X\r", "112X\n", "112X\n", 59},
      // A text file's last line is ended; on the printer the fill ends it.
      {"LastLineWithoutCR", "A\rB", "A\nB\n", "A\nB", 59},
      {"NoDocumentLines", "", "", "", 60},
  };
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, SavedAsText) {
  const TextCase& c = GetParam();
  TempDir dir;
  ViewerRun run("f\r" + c.text);
  run.machine.output = kPosix;
  run.machine.Type("PF").Enter();
  run.Run();
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), c.file);
}

TEST_P(TextTest, PrintedAsTextPages) {
  const TextCase& c = GetParam();
  ViewerRun run("f\r" + c.text);
  run.machine.output = kPosix;
  run.machine.printerText = OutputText::Utf8Lf;
  run.machine.Type("PP").Enter().Type("N");
  run.Run();
  // No page-length command, no printer codes: the pages as laid out.
  EXPECT_EQ(Printed(run), WithLf(Header(1)) + c.printed + std::string(c.fill, '\n'));
}

INSTANTIATE_TEST_SUITE_P(Documents, TextTest, ::testing::ValuesIn(TextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The saved text and the plain text of standard output are one reading of the document.
TEST(TextFile, ReadsAsThePlainText) {
  class Gathered final : public TextSink {
   public:
    std::string text;
    bool Write(const char* bytes, size_t count) override {
      text.append(bytes, count);
      return true;
    }
  };
  const std::string document = "f\rCr\x8Ame\t\x06" "fra\x8C" "che\x05\r\x0f" "12Menu\r\x0f\x03" "3x\r\r" + NumberedLines(1, 700);
  TempDir dir;
  ViewerRun run(document);
  run.machine.output = kPosix;
  run.machine.Type("PF").Enter();
  run.Run();
  Gathered plain;
  TestDocument doc(document);
  LineIndex index;
  BuildLineIndex(doc, index);
  ASSERT_TRUE(WritePlainText(doc, index, true, plain));
  ASSERT_GT(plain.text.size(), OutputStream::kFileBufferBytes);
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), plain.text);
}

TEST(TextFile, WindowsLineEndsAndName) {
  TempDir dir;
  ViewerRun run("f\rA\x06" "B\x05\r\xE1\r\x0f" "1C");
  run.machine.output = kWindows;
  run.machine.Type("PF").Enter();
  run.Run();
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE.TXT"), "AB\r\nß\r\nC\r\n");
}

// A machine without the glyph table (the PC) keeps its bytes whatever form it names.
TEST(TextFile, WithoutGlyphsThePcBytes) {
  TempDir dir;
  ViewerRun run("f\rA\x06" "B\x05\r");
  run.machine.output = {OutputText::Utf8Lf, 66, "OUTFILE", nullptr};
  run.machine.Type("PF").Enter();
  run.Run();
  EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), "A\x06" "B\x05\r\n");
}

// A printer that draws its pages gets the glyphs, the page length and the codes as bytes, and
// never a control byte that the document's glyphs would have been on the PC.
TEST(StyledPrinter, GlyphsCodesAndPageLength) {
  ViewerRun run("p\rA\x06" "B\x05\x1B\x0C\x0A\t\x03u\x04\r");
  run.machine.output = kWindows;
  run.machine.printerText = OutputText::Utf8Styled;
  run.machine.Type("P13").Enter().Type("N");
  run.Run();
  EXPECT_EQ(Printed(run), "\x1B" "C\x0D"s + Header(1) + "A\x06" "B\x05←♀◙        \x03u\x04\r\n" + LineEnds(59));
}

// The file-name field: as wide as the row from column 15, a 66-character path typed in full;
// the PC's 28 characters, the rest of a longer name dropped without a sign.
TEST(FileName, FieldWidthFollowsTheMachine) {
  struct Case {
    const char* name;
    OutputSettings settings;
    size_t kept;
    const char* offered;
  };
  const Case cases[] = {
      {"Posix", kPosix, 66, "OUTFILE"},
      {"Windows", kWindows, 66, "OUTFILE.TXT"},
      {"Pc", OutputSettings{}, 28, "OUTFILE"},
  };
  const std::string typed = "Documents-letters/application-form-2025-for-the-society-of-readers.txt";
  ASSERT_GT(typed.size(), 66u);
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Documents-letters");
    ViewerRun run("f\rText\r");
    run.machine.output = c.settings;
    run.machine.Type("PF");
    run.machine.Type(typed).Enter();
    run.Run();
    const std::string kept = typed.substr(0, c.kept);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kept)) << c.name << ": no file " << kept;
    const auto prompts = run.machine.PromptsAtKeyReads();
    EXPECT_EQ(prompts[2].substr(0, 14 + std::string_view(c.offered).size()), "Send to file: "s + c.offered) << c.name;
    const std::string field = prompts[2 + typed.size()];  // at the Enter
    EXPECT_EQ(field.substr(14, c.kept), kept) << c.name;
    // The field clears its width and no more: the key help stands behind a short field.
    const bool helpBehind = field.size() > 14u + c.settings.fileNameLength;
    EXPECT_EQ(helpBehind, c.kept < 66) << c.name << ": " << field;
  }
}

}  // namespace
}  // namespace textshow::test
