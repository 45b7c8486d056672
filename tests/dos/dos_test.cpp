// The DOS programs in DOSBox, against the scripted machine: the same document, command line
// and keys give the same 2000 cells, cursor and blink switch at every key read, at every wait
// and at the end; on the four kinds of adapter; with the file job's bytes, the break, the
// printer that is not ready and the rejected colour argument; the vectors as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox_run.h"
#include "machine/scan_codes.h"
#include "support/files.h"

namespace textshow::test {
namespace {

namespace fs = std::filesystem;
using namespace scan;

constexpr DosKey Ext(uint8_t scanCode) { return DosKey{0, scanCode}; }
constexpr DosKey kEsc{27, Esc};
constexpr DosKey kEnter{13, Enter};
DosKey Char(char c) { return DosKey{static_cast<uint8_t>(c), 0}; }
std::vector<DosKey> Typed(std::string_view text) {
  std::vector<DosKey> keys;
  for (char c : text) keys.push_back(Char(c));
  return keys;
}
std::vector<DosKey> operator+(std::vector<DosKey> a, const std::vector<DosKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// Runs the case on both machines and compares every screen; returns the DOS run.
DosResult Compare(const DosCase& c) {
  DosResult dos = RunInDosBox(c);
  EXPECT_TRUE(dos.ran) << dos.failure;
  const ScriptedResult scripted = RunScriptedCase(c, fs::path(TEXTSHOW_DOS_RUNS) / (c.name + "-scripted"));
  if (!dos.ran) return dos;
  EXPECT_FALSE(dos.exhausted) << "the program read more keys than the script has";
  EXPECT_EQ(dos.code, scripted.run.code);
  EXPECT_EQ(dos.changedVectors, std::vector<int>{}) << "interrupt vectors left changed";
  const std::vector<VideoFrame> reads = dos.Of(1), waits = dos.Of(2), ends = dos.Of(3);
  // The EGA's blink switch cannot be read back (its attribute controller is write-only, and its
  // BIOS keeps no copy of it): there the switch is left out of the comparison.
  const bool blinkKnown = c.adapter != "ega";
  EXPECT_EQ(reads.size(), scripted.atKeyReads.size()) << "key reads";
  for (size_t i = 0; i < std::min(reads.size(), scripted.atKeyReads.size()); ++i) {
    EXPECT_EQ(FrameDifference(reads[i], scripted.atKeyReads[i], blinkKnown), "") << "at key read " << i + 1;
  }
  EXPECT_EQ(waits.size(), scripted.atWaits.size()) << "waits";
  for (size_t i = 0; i < std::min(waits.size(), scripted.atWaits.size()); ++i) {
    EXPECT_EQ(FrameDifference(waits[i], scripted.atWaits[i], blinkKnown), "") << "at wait " << i + 1;
  }
  EXPECT_EQ(ends.size(), 1u);
  if (!ends.empty()) {
    VideoFrame expected = scripted.run.screen;
    // Every way out leaves blinking as the program found it.
    expected.blinkEnabled = dos.before.frame.blinkEnabled;
    if (scripted.run.afterBreak) {
      // After a break the PC's console is given back, the screen as it stands: the cursor in
      // its shape from the start.
      expected.cursorStartLine = ends[0].cursorStartLine;
      expected.cursorEndLine = ends[0].cursorEndLine;
      EXPECT_TRUE(ends[0].CursorVisible());
    }
    EXPECT_EQ(FrameDifference(ends[0], expected, blinkKnown), "") << "at the end";
  }
  // The program's own stack (found at its key reads) stays well inside the room the data leave
  // it (16 KB at least).
  if (!reads.empty()) {
    EXPECT_GT(dos.stackUsed, 0);
  }
  EXPECT_LT(dos.stackUsed, 8 * 1024);
  std::cout << c.name << ": DOSBox ran " << dos.seconds << " s; the program's stack went " << dos.stackUsed
            << " bytes deep\n";
  return dos;
}

namespace {

std::string Lines(std::string_view header, int count) { return NumberedLines(header, count); }

// Row 25 during the run's one wait: a message's two seconds.
std::string RowAtTheOnlyWait(const DosResult& dos) {
  const std::vector<VideoFrame> waits = dos.Of(2);
  EXPECT_EQ(waits.size(), 1u);
  return waits.empty() ? std::string() : RowText(waits[0], 25);
}

TEST(Navigation, EveryKeyFromStartToEsc) {
  DosCase c;
  c.name = "navigation";
  c.text = Lines("#A title with a tab\there\r", 100);
  c.keys = {Ext(Down), Ext(Down), Ext(Up),   Ext(PgDn),     Ext(PgDn),     Char(' '),    Ext(PgUp),
            Ext(End),  Ext(Down), Ext(Home), Ext(CtrlPgDn), Ext(CtrlPgUp), Ext(Up),      DosKey{0xE0, Down},
            Ext(F1),   kEsc};
  Compare(c);
}

// The adapter classes: monochrome at B000h with its own cursor lines and no blink switch, CGA
// with the retrace wait and the mode register, EGA and VGA through the BIOS.
class Adapters : public testing::TestWithParam<const char*> {};

TEST_P(Adapters, StartScrollFindAndEnd) {
  DosCase c;
  c.name = std::string("adapter-") + GetParam();
  c.adapter = GetParam();
  c.text = "fOn every adapter\r\x06" "Bold\x05 and \x03underlined\x04\r" + Lines("", 40).substr(1);
  c.arguments = "1";  // a status colour with bit 7: a light background, or blinking on monochrome
  c.keys = std::vector<DosKey>{Ext(Down), Ext(PgDn), Ext(Up), Char('f')} + Typed("line 3") +
           std::vector<DosKey>{kEnter, kEsc};
  const DosResult dos = Compare(c);
  ASSERT_FALSE(dos.screens.empty());
  const bool mono = c.adapter == "hercules";
  EXPECT_EQ(dos.screens.front().mode, mono ? 7 : 3);
  // The cursor shown again at the end: lines 12-13 on monochrome, 6-7 on colour.
  const VideoFrame& end = dos.screens.back().frame;
  EXPECT_EQ(end.cursorStartLine, mono ? 12 : 6);
  EXPECT_EQ(end.cursorEndLine, mono ? 13 : 7);
}

INSTANTIATE_TEST_SUITE_P(Dos, Adapters, testing::Values("vgaonly", "ega", "cga", "hercules"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Links, AnEntryAndABadTarget) {
  DosCase c;
  c.name = "links";
  std::string text = "#Menu\r1\x0F" "30 Thirty\r2\x0F" "900 Nowhere\r";
  for (int n = 3; n <= 60; ++n) text += "Line " + std::to_string(n) + "\r";
  c.text = text;
  c.keys = {Char('1'), Ext(Home), Char('2'), Char('3'), kEsc};
  // The bad target's message stood on row 25 during its wait.
  EXPECT_EQ(RowAtTheOnlyWait(Compare(c)).substr(0, 20), "Invalid line number ");
}

TEST(Search, FindRepeatAndTheEditorsKeys) {
  DosCase c;
  c.name = "search";
  std::string text = "#Search\r";
  for (int n = 1; n <= 80; ++n) text += (n % 20 == 0 ? "Needle at " : "Hay ") + std::to_string(n) + "\r";
  c.text = text;
  // Typed over, then edited: Home, Del, End, Backspace, Left, Ins (overwrite), Right.
  c.keys = std::vector<DosKey>{Char('F')} + Typed("xneedlq") +
           std::vector<DosKey>{Ext(Home), Ext(scan::Del), Ext(End), DosKey{8, Backspace}, Ext(Left),
                               Ext(Ins), Char('l'), Ext(Right), Char('e'), Ext(Ins), kEnter} +
           std::vector<DosKey>{Char('R'), Char('r'), Char('R'), Char('R'), Char('f')} + Typed("absent") +
           std::vector<DosKey>{kEnter, Char('F'), kEsc, kEsc};
  Compare(c);
}

std::string SavedDocument() {
  std::string text = "fSave me\r";
  for (int n = 1; n <= 30; ++n) text += "Line\t" + std::to_string(n) + " \x06" "bold\x05\r";
  return text;
}

TEST(Files, SavingWritesTheFileJobsBytes) {
  DosCase c;
  c.name = "save";
  c.text = SavedDocument();
  c.keys = std::vector<DosKey>{Char('p'), Char('f'), kEnter} + std::vector<DosKey>{kEsc};
  const DosResult dos = Compare(c);
  const std::string scripted = ReadFile(fs::path(TEXTSHOW_DOS_RUNS) / "save-scripted" / "OUTFILE");
  ASSERT_FALSE(scripted.empty());
  EXPECT_EQ(ReadFile(dos.folder / "OUTFILE"), scripted);
}

// The PC keeps its bytes (code page 437, the codes as they are, CR LF) and its 28-character
// field: of ".\" 13 times and "ABCDEF.TXT" the field keeps ".\...\AB".
TEST(Files, ThePcsBytesUnderANameCutAt28) {
  DosCase c;
  c.name = "pcbytes";
  c.text = "fSaving\r" "Cr\x8Ame fra\x8C" "che\tand \x06" "bold\x05, \x03under\x04, \x10italic\x11\r"
           "\x0f" "3Menu entry \x0f" "1\x06x\x05\r\xDA\xC4\xBF \x9C" "5 \xE1\r";
  std::string name;
  for (int i = 0; i < 13; ++i) name += ".\\";
  name += "ABCDEF.TXT";
  c.keys = std::vector<DosKey>{Char('P'), Char('F')} + Typed(name) + std::vector<DosKey>{kEnter, kEsc};
  const DosResult dos = Compare(c);
  EXPECT_EQ(ReadFile(dos.folder / "AB"),
            "Cr\x8Ame fra\x8C" "che        and \x06" "bold\x05, \x03under\x04, \x10italic\x11\r\n"
            "Menu entry \x06x\x05\r\n\xDA\xC4\xBF \x9C" "5 \xE1\r\n");
  EXPECT_FALSE(fs::exists(dos.folder / "ABCDEF.TXT"));
}

// An existing file: No keeps it, Yes replaces it whole, with nothing left beside it.
TEST(Files, AnExistingFileIsKeptOnNoAndReplacedOnYes) {
  DosCase c;
  c.name = "replace";
  c.text = SavedDocument();
  c.files = {{"OLD.TXT", "the old text\r\n"}};
  c.keys = std::vector<DosKey>{Char('P'), Char('F')} + Typed("OLD.TXT") + std::vector<DosKey>{kEnter, Char('n')} +
           std::vector<DosKey>{Char('P'), Char('F')} + Typed("OLD.TXT") + std::vector<DosKey>{kEnter, Char('y'), kEsc};
  const DosResult dos = Compare(c);
  const std::string scripted = ReadFile(fs::path(TEXTSHOW_DOS_RUNS) / "replace-scripted" / "OLD.TXT");
  ASSERT_FALSE(scripted.empty());
  EXPECT_EQ(ReadFile(dos.folder / "OLD.TXT"), scripted);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dos.folder)) files += entry.is_regular_file();
  // DOC.EXE, HARNESS.COM, KEYS, dosbox.conf, dosbox.log, RESULT, OLD.TXT
  EXPECT_EQ(files, 7);
}

// A key in the middle of a save, at the job's first write to its file (a document of several
// buffers): the break leaves no new file under its name and an old one as it was; Esc, the
// reader's own end of the job, keeps what was written. Only DOSBox can stop the job there.
TEST(Files, TheBreakInTheMiddleLeavesNoCutFileAndEscKeepsWhatWasWritten) {
  struct Case {
    const char* name;
    bool existing;
    DosKey key;
    int code;
  };
  const Case cases[] = {
      {"break-new", false, kBreakKey, 255},
      {"break-old", true, kBreakKey, 255},
      {"esc-new", false, kEsc, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DosCase c;
    c.name = std::string("mid-save-") + k.name;
    c.text = Lines("fSave me\r", 700);
    if (k.existing) c.files = {{"OUTFILE", "the old text\r\n"}};
    c.keys = std::vector<DosKey>{Char('P'), Char('F'), kEnter} + std::vector<DosKey>{Char('y'), kAtNextWrite, k.key};
    if (!k.existing) c.keys.erase(c.keys.begin() + 3);  // no question
    if (k.code == 0) c.keys.push_back(kEsc);
    const DosResult dos = RunInDosBox(c);
    ASSERT_TRUE(dos.ran) << dos.failure;
    EXPECT_FALSE(dos.exhausted);
    EXPECT_EQ(dos.code, k.code);
    EXPECT_EQ(dos.changedVectors, std::vector<int>{});
    const fs::path saved = dos.folder / "OUTFILE";
    if (k.existing) {
      EXPECT_EQ(ReadFile(saved), "the old text\r\n");
    } else if (k.code == 0) {
      const std::string text = ReadFile(saved);
      EXPECT_EQ(text.size(), 4096u);  // one buffer
      EXPECT_EQ(text.substr(0, 16), "Line 1\r\nLine 2\r\n");
    } else {
      EXPECT_FALSE(fs::exists(saved));
    }
    // DOC.EXE, HARNESS.COM, KEYS, dosbox.conf, dosbox.log, RESULT, and OUTFILE where it stays.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dos.folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, fs::exists(saved) ? 7 : 6);
  }
}

// The device CON as the file: DOS writes the text over the screen, and the screen is whole
// again when the job has ended. (A name DOS alone knows, so only the DOS side runs.)
TEST(Files, TheConsoleAsTheFileLeavesTheScreenWhole) {
  DosCase c;
  c.name = "console";
  c.text = SavedDocument();
  c.keys = std::vector<DosKey>{Char('P'), Char('F')} + Typed("CON") + std::vector<DosKey>{kEnter, Char('y'), kEsc};
  const DosResult dos = RunInDosBox(c);
  ASSERT_TRUE(dos.ran) << dos.failure;
  const std::vector<VideoFrame> reads = dos.Of(1);
  ASSERT_EQ(reads.size(), c.keys.size());
  EXPECT_EQ(RowText(reads[reads.size() - 2], 25).substr(0, 31), "File already exists.  Overwrite");
  EXPECT_EQ(FrameDifference(reads.back(), reads.front()), "");
  EXPECT_EQ(dos.code, 0);
}

TEST(Printer, NotReadyShowsTheMessage) {
  DosCase c;
  c.name = "printer";
  c.text = "pPrinter only\rText\r";
  c.keys = {Char('P'), kEsc};
  EXPECT_EQ(RowAtTheOnlyWait(Compare(c)).substr(0, 24), "   PRINTER NOT READY    ");
}

// A printer the BIOS reports ready: the page length refused and taken, the pause question, the
// question between pages answered Yes and then No.
TEST(Printer, TheDialogAndThePausesBetweenPages) {
  DosCase c;
  c.name = "printer-ready";
  c.printerStatus = 0x90;
  c.text = Lines("pPrinted\r", 100);
  c.keys = std::vector<DosKey>{Char('P'), Char('7'), kEnter, DosKey{8, Backspace}} + Typed("60") +
           std::vector<DosKey>{kEnter, Char('y'), Char('y'), Char('n'), kEsc};
  const DosResult dos = Compare(c);
  int pauses = 0;
  for (const VideoFrame& f : dos.Of(1)) pauses += RowText(f, 25).rfind("Continue with next page", 0) == 0;
  EXPECT_EQ(pauses, 2);
}

TEST(Endings, CtrlBreakEndsWith255AndGivesTheVectorsAndTheCursorBack) {
  DosCase c;
  c.name = "break";
  c.text = Lines("fBreak\r", 50);
  c.keys = {Ext(PgDn), kBreakKey};
  const DosResult dos = Compare(c);
  EXPECT_EQ(dos.code, 255);
  ASSERT_FALSE(dos.screens.empty());
  const VideoFrame& end = dos.screens.back().frame;
  EXPECT_EQ(end.Char(1, 24), 'C');
  // The shape DOSBox's VGA BIOS starts with, not the viewer's hidden one.
  EXPECT_EQ(end.cursorStartLine, 6);
  EXPECT_EQ(end.cursorEndLine, 7);
  EXPECT_TRUE(end.blinkEnabled);
}

TEST(Endings, ARejectedColourPrintsTheValidOnesAndEndsWith0) {
  DosCase c;
  c.name = "colours";
  c.text = Lines("fColours\r", 5);
  c.arguments = "19";
  const DosResult dos = Compare(c);
  EXPECT_EQ(dos.code, 0);
  ASSERT_FALSE(dos.screens.empty());
  EXPECT_EQ(Trimmed(RowText(dos.screens.back().frame, 2)), "Valid colours 0..18");
}

// The program's own options: /?, -h and --help print the usage where the command was typed and
// --version the version, with exit code 0 and every vector given back.
TEST(Endings, TheUsageAndTheVersion) {
  const struct {
    const char* arguments;
    const char* line;  // a whole row of the screen after the run
  } cases[] = {{"/?", "Usage: DOC [SCHEME | --help | /? | --version]"},
               {"--help", "Usage: DOC [SCHEME | --help | /? | --version]"},
               {"--version", "textshow 1.0.0"}};
  for (const auto& c : cases) {
    DosCase run;
    run.name = "options";
    run.text = Lines("fOptions\r", 5);
    run.arguments = c.arguments;
    const DosResult dos = RunInDosBox(run);
    ASSERT_TRUE(dos.ran) << dos.failure;
    EXPECT_EQ(dos.code, 0) << c.arguments;
    EXPECT_EQ(dos.changedVectors, std::vector<int>{}) << c.arguments;
    ASSERT_FALSE(dos.screens.empty()) << c.arguments;
    const VideoFrame& end = dos.screens.back().frame;
    bool found = false;
    for (int row = 1; row <= kScreenRows; ++row) found = found || Trimmed(RowText(end, row)) == c.line;
    EXPECT_TRUE(found) << c.arguments << ": no row reads \"" << c.line << "\"";
  }
}

// Every way out leaves blinking as it was found: on with the adapters' BIOS defaults, off where
// a program before switched it off (and where the PCjr starts). The program switches it off
// for its light backgrounds meanwhile.
class Blinking : public testing::TestWithParam<const char*> {};

TEST_P(Blinking, EveryWayOutLeavesItAsItWasFound) {
  const std::string adapter = GetParam();
  struct Ending {
    const char* name;
    const char* arguments;
    std::vector<DosKey> keys;
    int code;
  };
  const Ending endings[] = {
      {"esc", "", {kEsc}, 0},
      {"break", "", {kBreakKey}, 255},
      {"rejected", "19", {}, 0},
      {"rejected-long", "", {}, 0},
  };
  {
    for (const bool startOff : {false, true}) {
      for (const Ending& e : endings) {
        SCOPED_TRACE(std::string(startOff ? "started off, " : "") + e.name);
        DosCase c;
        c.name = "blink-" + adapter + (startOff ? "-off-" : "-") + e.name;
        c.adapter = adapter;
        c.text = Lines("fBlink\r", 5);
        c.arguments = std::string(e.name) == "rejected-long" ? std::string(120, 'x') : e.arguments;
        c.keys = e.keys;
        c.blinkOff = startOff;
        const DosResult dos = RunInDosBox(c);
        ASSERT_TRUE(dos.ran) << dos.failure;
        EXPECT_EQ(dos.code, e.code);
        const std::vector<VideoFrame> ends = dos.Of(3);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(dos.before.mode, 3) << "no screen recorded before the program";
        EXPECT_EQ(dos.before.frame.blinkEnabled, !startOff && adapter != "pcjr");  // the PCjr starts with it off
        EXPECT_EQ(ends[0].blinkEnabled, dos.before.frame.blinkEnabled);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dos, Blinking, testing::Values("vgaonly", "cga", "tandy", "pcjr"));

TEST(Endings, TheTenThousandProgramAndAScheme) {
  DosCase c;
  c.name = "tenk";
  c.program = "TSHOW10K";
  c.text = Lines("fSmall\r", 300);
  c.arguments = "$0A";
  c.keys = {Ext(End), kEsc};
  Compare(c);
}

}  // namespace
}  // namespace textshow::test
