// The print dialog's paths: the destination question, the printer's status and page length, the
// file name and the existence question, and every way the output can fail.
#include "output/print_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <pty.h>
#include <sys/mount.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/viewer_run.h"

namespace textshow::test {
namespace {

using namespace std::string_literals;

const std::string kDestination = "Send to \"P\"rinter or \"F\"ile";
const std::string kPageLength = "Printing page length:  ";
const std::string kFileName = "Send to file: ";

std::string LastPrompt(const ViewerRun& run) { return run.machine.PromptsAtKeyReads().back(); }
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
// Row 25 with the key help back: More/End, then the offer to print.
bool AtRest(const std::string& row) { return row.compare(8, 17, "\"P\"rint, \"F\"ind, ") == 0; }
// The page-length prompt and what its field shows.
std::string PageLengthField(const std::string& row) {
  if (!StartsWith(row, kPageLength)) return "(no page-length prompt) " + row;
  std::string field = row.substr(kPageLength.size(), 5);
  return field.erase(field.find_last_not_of(' ') + 1);
}

// --- The destination -------------------------------------------------------------------------

TEST(Destination, KeysThatChoose) {
  struct Case {
    const char* name;
    void (*keys)(ScriptedMachine&);
    std::string next;  // row 25 at the next key read
  };
  const Case cases[] = {
      {"UpperP", [](ScriptedMachine& m) { m.Type("P"); }, kPageLength + "66"},
      {"LowerP", [](ScriptedMachine& m) { m.Type("p"); }, kPageLength + "66"},
      {"DownIsScanCodeOfP", [](ScriptedMachine& m) { m.Ext(scan::Down); }, kPageLength + "66"},
      {"LowerF", [](ScriptedMachine& m) { m.Type("f"); }, kFileName + "OUTFILE"},
      {"OtherKeysAreDropped", [](ScriptedMachine& m) { m.Type("x\r ").Ext(scan::Up).Type("F"); }, kFileName + "OUTFILE"},
  };
  for (const Case& c : cases) {
    ViewerRun run("f\rText\r");
    run.machine.Type("P");
    c.keys(run.machine);
    run.Run();
    const auto prompts = run.machine.PromptsAtKeyReads();
    EXPECT_TRUE(StartsWith(prompts[1], kDestination + " ")) << c.name << ": " << prompts[1];
    EXPECT_TRUE(StartsWith(prompts.back(), c.next)) << c.name << ": " << prompts.back();
  }
}

TEST(Destination, EscEndsWithoutOutput) {
  TempDir dir;
  ViewerRun run("f\rText\r");
  run.machine.Type("P").Esc();
  run.Run();
  EXPECT_TRUE(AtRest(LastPrompt(run)));
  EXPECT_EQ(run.machine.printerOpenCount, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Destination, PrinterOnlyDocumentAsksNothing) {
  ViewerRun run("p\rText\r");
  run.machine.Type("P");
  run.Run();
  const auto prompts = run.machine.PromptsAtKeyReads();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(StartsWith(prompts[1], kPageLength + "66")) << prompts[1];
}

TEST(Destination, FileNeverTestsThePrinter) {
  ViewerRun run("f\rText\r");
  run.machine.printerStatus = 0x00;
  run.machine.Type("PF");
  run.Run();
  EXPECT_TRUE(StartsWith(LastPrompt(run), kFileName + "OUTFILE"));
  EXPECT_EQ(run.machine.bells, 0);
}

// --- The printer -----------------------------------------------------------------------------

TEST(Printer, StatusDecidesBeforeAnyQuestion) {
  struct Case {
    uint8_t status;
    bool ready;
  };
  // Ready exactly when not busy, selected, paper, no I/O error; acknowledge, time-out and bits
  // 1-2 do not count.
  const Case cases[] = {{0x90, true}, {0xD0, true}, {0x97, true}, {0xD7, true}, {0x10, false},
                        {0x80, false}, {0xB0, false}, {0x98, false}, {0x00, false}, {0xFF, false}};
  for (const Case& c : cases) {
    ViewerRun run("p\rText\r");
    run.machine.printerStatus = c.status;
    run.machine.Type("P");
    run.Run();
    if (c.ready) {
      EXPECT_TRUE(StartsWith(LastPrompt(run), kPageLength)) << int(c.status);
      EXPECT_EQ(run.machine.bells, 0) << int(c.status);
    } else {
      EXPECT_EQ(run.machine.bells, 1) << int(c.status);
      EXPECT_TRUE(ShowedMessage(run.machine, "   PRINTER NOT READY   ")) << int(c.status);
      EXPECT_EQ(run.machine.waits, std::vector<uint16_t>{2000});
      EXPECT_TRUE(AtRest(LastPrompt(run))) << int(c.status);  // no page-length question
      EXPECT_EQ(run.machine.printerOpenCount, 0);
    }
  }
}

TEST(Printer, PageLengthEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // each typed over the field and ended with Enter
    int accepted;                      // the length the job is started with; -1: refused
    std::string offered;               // what the field offers again after a refusal
    int stored;                        // PageLength afterwards
  };
  const Case cases[] = {
      {"Twelve", {"12"}, -1, "12", 12},
      {"Thirteen", {"13"}, 13, "", 13},
      {"OneNinetyNine", {"199"}, 199, "", 199},
      {"TwoHundred", {"200"}, -1, "200", 200},
      {"LeadingBlanks", {"  70"}, 70, "", 70},
      {"TrailingBlankIsNoNumber", {"70 "}, -1, "66", 66},
      {"Zero", {"0"}, -1, "0", 0},
      {"Hexadecimal", {"$48"}, 72, "", 72},
      {"NoNumberAfterARefusal", {"12", "abc"}, -1, "66", 66},
      {"AboveByteRangeKeepsTheLast", {"12", "300"}, -1, "12", 12},
      {"NegativeKeepsTheLast", {"12", "-1"}, -1, "12", 12},
      {"RefusedThenAccepted", {"5", "14"}, 14, "", 14},
  };
  for (const Case& c : cases) {
    ViewerRun run("p\rText\r");
    run.machine.Type("P");
    for (const std::string& entry : c.entries) run.machine.Type(entry).Enter();
    if (c.accepted >= 0) run.machine.Type("N");
    run.Run();
    EXPECT_EQ(run.program.print.PageLength, c.stored) << c.name;
    if (c.accepted >= 0) {
      ASSERT_GE(run.machine.printed.size(), 3u) << c.name;
      EXPECT_EQ(run.machine.printed[2], c.accepted) << c.name;
    } else {
      EXPECT_EQ(PageLengthField(LastPrompt(run)), c.offered) << c.name;
      EXPECT_EQ(run.machine.printerOpenCount, 0) << c.name;
    }
  }
}

TEST(Printer, PageLengthCarriesOverToTheNextDialog) {
  ViewerRun printed("p\rText\r");
  printed.machine.Type("P72").Enter().Type("N").Pause(1000).Type("P");
  printed.Run();
  EXPECT_EQ(PageLengthField(LastPrompt(printed)), "72");

  // A refused 5 survives the Esc that follows it.
  ViewerRun refused("p\rText\r");
  refused.machine.Type("P5").Enter().Esc().Type("P");
  refused.Run();
  EXPECT_EQ(PageLengthField(LastPrompt(refused)), "5");
  EXPECT_EQ(refused.machine.printerOpenCount, 0);
  for (const std::string& row : refused.machine.PromptsAtKeyReads()) {
    EXPECT_FALSE(StartsWith(row, "Pause after each page")) << row;
  }
}

TEST(Printer, PauseQuestionAndPageLengthCommand) {
  ViewerRun run("p\rText\r");
  run.machine.Type("P").Enter().Esc().Key(13).Type("n");  // Esc and Enter do not answer
  run.Run();
  const auto prompts = run.machine.PromptsAtKeyReads();
  ASSERT_EQ(prompts.size(), 6u);
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(StartsWith(prompts[i], "Pause after each page ? (Y/N) ")) << prompts[i];
  EXPECT_FALSE(run.program.print.PauseEachPage);
  EXPECT_EQ(Printed(run).substr(0, 3), "\x1B" "CB");
}

// Failures of a printer that was ready: each ends the job with the beep and the message.
TEST(Printer, FailuresAfterReady) {
  struct Case {
    const char* name;
    void (*setUp)(ScriptedMachine&);
    size_t printed;  // bytes the printer took
  };
  const size_t whole = 3 + Header(1).size() + 6 + LineEnds(59).size();  // command, header, "Text" line, fill
  const Case cases[] = {
      {"CannotBeOpened", [](ScriptedMachine& m) { m.printerOpens = false; }, 0},
      {"WritesFail", [](ScriptedMachine& m) { m.printerFailAfter = 90; }, 90},
      {"CloseFails", [](ScriptedMachine& m) { m.printerCloseFails = true; }, whole},
  };
  for (const Case& c : cases) {
    ViewerRun run("p\rText\r");
    c.setUp(run.machine);
    run.machine.Type("P").Enter().Type("N");
    run.Run();
    EXPECT_EQ(run.machine.printed.size(), c.printed) << c.name;
    EXPECT_EQ(run.machine.bells, 1) << c.name;
    EXPECT_TRUE(ShowedMessage(run.machine, "   PRINTER NOT READY   ")) << c.name;
    EXPECT_EQ(run.machine.messages.size(), 1u) << c.name;
    EXPECT_FALSE(run.machine.printerIsOpen) << c.name;
    EXPECT_TRUE(AtRest(LastPrompt(run))) << c.name;
  }
}

// A form feed that fails ends the job there, before the question about the next page.
TEST(Printer, AFailedFormFeedIsToldBeforeThePauseQuestion) {
  ViewerRun run("p\rA\rB\r");
  run.machine.printerFailAfter = 3 + Header(1).size() + 3;  // the command, page 1, "A" CR LF
  run.machine.Type("P").Type("13").Enter().Type("Y");
  run.Run();
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "   PRINTER NOT READY   "));
  for (const std::string& prompt : run.machine.PromptsAtKeyReads())
    EXPECT_FALSE(StartsWith(prompt, "Continue with next page")) << prompt;
  EXPECT_TRUE(AtRest(LastPrompt(run)));
}

// The real device behind the dialog.
struct DeviceRun : ViewerRun {
  DeviceRun(std::string_view text, std::string printer)
      : ViewerRun(text), setting(std::move(printer)), device(setting.c_str()) {
    machine.device = &device;
  }
  std::string setting;
  PrinterDevice device;
};

TEST(Printer, RealDeviceOnAFileAFifoAndACommand) {
  TempDir dir;
  const std::string out = (dir.path() / "printer").string();
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = "p\r" + NumberedLines(1, 100);

  // A regular file receives exactly what the scripted printer records.
  ViewerRun scripted(text);
  scripted.machine.Type("P").Enter().Type("N");
  scripted.Run();
  WriteFile(out, "");
  {
    auto run = std::make_unique<DeviceRun>(text, out);
    run->machine.Type("P").Enter().Type("N");
    run->Run();
    EXPECT_EQ(ReadFile(out), Printed(scripted));
    EXPECT_EQ(run->machine.bells, 0);
  }
  struct Case {
    const char* name;
    std::string setting;
    std::string message;
  };
  // A command that fails says how, with the last line of its error output.
  const Case failing[] = {
      {"CommandFails", "|false", "Printer command failed, status 1"},
      {"CommandComplains", "|cat >/dev/null; echo first >&2; echo 'out of toner' >&2; exit 3",
       "Printer command failed, status 3: out of toner"},
      {"FifoWithoutReader", fifo, "   PRINTER NOT READY   "},
  };
  for (const Case& c : failing) {
    auto run = std::make_unique<DeviceRun>(text, c.setting);
    run->machine.Type("P").Enter().Type("N");
    run->Run();
    EXPECT_EQ(run->machine.bells, 1) << c.name;
    EXPECT_TRUE(ShowedMessage(run->machine, c.message)) << c.name << ": " << ::testing::PrintToString(run->machine.messages);
    EXPECT_FALSE(run->device.IsOpen()) << c.name;
  }
}

TEST(Printer, FifoReaderThatLeavesEndsTheJob) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string lines = NumberedLines(1, 100);
  auto run = std::make_unique<DeviceRun>("p\r" + lines, fifo);
  run->machine.onPoll = [&](int poll) {
    if (poll == 10) {
      close(reader);
      reader = -1;
    }
  };
  run->machine.Type("P").Enter().Type("N");
  run->Run();
  if (reader >= 0) close(reader);
  EXPECT_EQ(run->machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run->machine, "   PRINTER NOT READY   "));
  EXPECT_LE(run->machine.polls, 11);  // the job did not print on into nothing
}

// --- The file --------------------------------------------------------------------------------

TEST(File, EscInTheNameField) {
  TempDir dir;
  ViewerRun run("f\rText\r");
  run.machine.Type("PFname").Esc();
  run.Run();
  EXPECT_TRUE(AtRest(LastPrompt(run)));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(File, OutfileIsOfferedEveryTime) {
  TempDir dir;
  ViewerRun run("f\rText\r");
  run.machine.Type("PFfirst").Enter().Pause(1000).Type("PF");
  run.Run();
  EXPECT_EQ(ReadFile(dir.path() / "first"), "Text\r\n");
  EXPECT_EQ(LastPrompt(run).substr(0, 21), kFileName + "OUTFILE");
}

TEST(File, ExistingNameIsAskedAbout) {
  const std::string old = "old content, longer than the new one\r\n";
  struct Case {
    const char* name;
    const char* answer;
    std::string content;
  };
  const Case cases[] = {{"NoKeepsIt", "n", old}, {"YesReplacesItFromTheStart", "y", "Text\r\n"}};
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("OUTFILE", old);
    ViewerRun run("f\rText\r");
    run.machine.Type("PF").Enter().Esc().Type(c.answer);  // Esc does not answer
    run.Run();
    const auto prompts = run.machine.PromptsAtKeyReads();
    ASSERT_GE(prompts.size(), 5u) << c.name;
    EXPECT_TRUE(StartsWith(prompts[3], "File already exists.  Overwrite ? (Y/N) ")) << prompts[3];
    EXPECT_TRUE(StartsWith(prompts[4], "File already exists.  Overwrite ? (Y/N) ")) << prompts[4];
    EXPECT_EQ(ReadFile(dir.path() / "OUTFILE"), c.content) << c.name;
    EXPECT_TRUE(AtRest(prompts.back())) << c.name;
  }
}

TEST(File, NamesThatExistWithoutBeingReadable) {
  TempDir dir;
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  for (const char* name : {"dangling", "fifo", "/dev/null"}) {
    ViewerRun run("f\rText\r");
    run.machine.Type("PF").Type(name).Enter().Type("n");
    run.Run();
    EXPECT_TRUE(StartsWith(run.machine.PromptsAtKeyReads().at(3 + std::string(name).size()), "File already exists."))
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}

TEST(File, NamesThatCannotBeCreated) {
  struct Case {
    const char* name;
    void (*keys)(ScriptedMachine&);
  };
  const Case cases[] = {
      {"Empty", [](ScriptedMachine& m) { m.Key(8).Key(8).Key(8).Key(8).Key(8).Key(8).Key(8).Enter(); }},
      {"MissingDirectory", [](ScriptedMachine& m) { m.Type("missing/x").Enter(); }},
      {"Directory", [](ScriptedMachine& m) { m.Type("sub").Enter().Type("y"); }},
      // A FIFO without a reader exists, and then cannot be opened without waiting.
      {"FifoWithoutReader", [](ScriptedMachine& m) { m.Type("fifo").Enter().Type("y"); }},
      // A name under a plain file does not exist: nothing is asked.
      {"UnderAPlainFile", [](ScriptedMachine& m) { m.Type("plain/x").Enter(); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("sub");
    std::ofstream("plain") << "content";
    ViewerRun run("f\rText\r");
    run.machine.Type("PF");
    c.keys(run.machine);
    run.Run();
    EXPECT_TRUE(ShowedMessage(run.machine, "File not found")) << c.name;
    EXPECT_EQ(run.machine.waits, std::vector<uint16_t>{2000}) << c.name;
    EXPECT_EQ(run.machine.bells, 0) << c.name;
    EXPECT_TRUE(AtRest(LastPrompt(run))) << c.name;
  }
}

TEST(File, FullDiskAtTheClose) {
  ViewerRun run("f\rText\r");
  run.machine.Type("PF/dev/full").Enter().Type("y");
  run.Run();
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "Out of disk space"));
  EXPECT_EQ(run.machine.messages.size(), 1u);
  EXPECT_FALSE(run.program.print.PrintOutput.IsOpen());
}

// A filesystem of 8 KB that fills up while the job runs.
class SmallFilesystem : public ::testing::Test {
 protected:
  void SetUp() override {
    mountPoint_ = dir_.path() / "small";
    std::filesystem::create_directory(mountPoint_);
    if (mount("textshow-test", mountPoint_.c_str(), "tmpfs", 0, "size=8k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  }

  TempDir dir_;
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

TEST_F(SmallFilesystem, FillsUpInTheMiddleOfTheJob) {
  const std::string lines = NumberedLines(1, 1800);
  ViewerRun run("f\r" + lines);
  run.machine.Type("PFsmall/OUTFILE").Enter();
  run.Run();
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "Out of disk space"));
  EXPECT_EQ(run.machine.messages.size(), 1u);
  // Found at a flush, more than a buffer before the end of the text.
  EXPECT_LT(run.machine.polls, static_cast<int>(lines.size() - OutputStream::kFileBufferBytes));
  // A new file that failed never gets its name: nothing is left.
  EXPECT_TRUE(std::filesystem::is_empty(mountPoint_));
}

TEST_F(SmallFilesystem, AFullDiskLeavesAReplacedFileWhole) {
  const std::string old(3000, 'o');
  WriteFile(mountPoint_ / "OUTFILE", old);
  ViewerRun run("f\r" + NumberedLines(1, 1800));
  run.machine.Type("PFsmall/OUTFILE").Enter().Type("y");
  run.Run();
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "Out of disk space"));
  EXPECT_EQ(ReadFile(mountPoint_ / "OUTFILE"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint_), std::filesystem::directory_iterator{}), 1);
}

// Saving over an existing file: the old one stays whole until the new one is complete.
TEST(File, ReplacingAnExistingFile) {
  const std::string old = "the old file\r\n";
  const std::string lines = NumberedLines(1, 100);
  struct Case {
    const char* name;
    void (*keys)(ScriptedMachine&);
    bool replaced;
    int code;  // the exit code of the run: -1 when the script ran out
  };
  const Case cases[] = {
      {"EndsWell", [](ScriptedMachine& m) { m.Type("PF").Enter().Type("y"); }, true, -1},
      {"EscInTheMiddle", [](ScriptedMachine& m) { m.Type("PF").Enter().Type("y").Pause(20).Esc(); }, false, -1},
      {"BreakInTheMiddle", [](ScriptedMachine& m) { m.Type("PF").Enter().Type("y").Pause(20).Break(); }, false, 255},
      {"EndingSignalInTheMiddle", [](ScriptedMachine& m) { m.Type("PF").Enter().Type("y").Pause(20).EndingSignal(SIGTERM); },
       false, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Through a link: the link stays, the file it leads to is replaced, its mode kept.
    WriteFile("real", old);
    ASSERT_EQ(chmod("real", 0640), 0);
    ASSERT_EQ(symlink("real", "OUTFILE"), 0);
    ViewerRun run("f\r" + lines);
    c.keys(run.machine);
    EXPECT_EQ(run.Run(), c.code) << c.name;
    EXPECT_EQ(ReadFile("real"), c.replaced ? NumberedLines(1, 100, "\r\n") : old) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink("OUTFILE")) << c.name;
    struct stat st;
    ASSERT_EQ(stat("real", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator{}), 2)
        << c.name;
    EXPECT_FALSE(ShowedMessage(run.machine, "Out of disk space")) << c.name;
  }
}

// --- Endings during a job: Ctrl-Break and the ending signals ---------------------------------

struct Ending {
  const char* name;
  void (*script)(ScriptedMachine&);
  int code;
};
const Ending kEndings[] = {
    {"CtrlBreak", [](ScriptedMachine& m) { m.Break(); }, 255},
    {"Sigterm", [](ScriptedMachine& m) { m.EndingSignal(SIGTERM); }, 128 + SIGTERM},
    {"Sighup", [](ScriptedMachine& m) { m.EndingSignal(SIGHUP); }, 128 + SIGHUP},
};

TEST(Ending, ClosesTheOutputFirst) {
  const std::string lines = NumberedLines(1, 100);
  for (const Ending& e : kEndings) {
    {
      TempDir dir;
      ViewerRun run("f\r" + lines);
      run.machine.Type("PF").Enter().Pause(20);
      e.script(run.machine);
      EXPECT_EQ(run.Run(), e.code) << e.name;
      // A new file that an ending cut short is not left under its name, nor anything beside it.
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << e.name;
    }
    {
      // Past the first buffer, which reached the file before the ending.
      TempDir dir;
      ViewerRun run("f\r" + NumberedLines(1, 1000));
      run.machine.Type("PF").Enter().Pause(6000);
      e.script(run.machine);
      EXPECT_EQ(run.Run(), e.code) << e.name;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << e.name;
    }
    {
      TempDir dir;
      const std::string out = (dir.path() / "out").string();
      auto run = std::make_unique<DeviceRun>("p\r" + lines, "|cat > '" + out + "'");
      run->machine.Type("P").Enter().Type("N").Pause(20);
      e.script(run->machine);
      EXPECT_EQ(run->Run(), e.code) << e.name;
      // The command has been waited for: everything is there when the program ends.
      EXPECT_EQ(ReadFile(out), "\x1B" "CB" + Header(1) + "Line 1\r\nLine 2\r\nLine 3") << e.name;
      EXPECT_FALSE(run->device.IsOpen()) << e.name;
    }
  }
}

// Esc is the reader's own end of the job: a new file keeps what was written, past the first
// buffer too.
TEST(File, EscInTheMiddleKeepsWhatWasWritten) {
  for (const uint32_t steps : {20u, 6000u}) {
    TempDir dir;
    ViewerRun run("f\r" + NumberedLines(1, 1000));
    run.machine.Type("PF").Enter().Pause(steps).Esc();
    run.Run();
    const std::string whole = NumberedLines(1, 1000, "\r\n");
    const std::string saved = ReadFile("OUTFILE");
    EXPECT_GT(saved.size(), steps / 2) << steps;
    EXPECT_LT(saved.size(), whole.size()) << steps;
    EXPECT_EQ(saved, whole.substr(0, saved.size())) << steps;
  }
}

TEST(Ending, NoCleanupLeftAfterTheJob) {
  TempDir dir;
  ViewerRun run("f\rText\r");
  run.machine.Type("PF").Enter();
  run.Run();
  EXPECT_FALSE(run.machine.endingCleanup.Armed());
}

// A FIFO whose reader takes nothing: the job waits for it through the machine. Esc gives the
// output up with the file's failure message and the viewer goes on; Ctrl-Break and an ending
// signal end the program. What the reader has is exactly what fitted.
class StuckFifo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    reader_ = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
    // One buffer of the stream fills the pipe; the next flush finds no room.
    ASSERT_EQ(fcntl(reader_, F_SETPIPE_SZ, static_cast<int>(OutputStream::kFileBufferBytes)),
              static_cast<int>(OutputStream::kFileBufferBytes));
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
  }
  std::string Drain(size_t most = SIZE_MAX) {
    std::string got;
    char chunk[1024];
    ssize_t n;
    while (got.size() < most && (n = read(reader_, chunk, std::min(sizeof chunk, most - got.size()))) > 0) {
      got.append(chunk, static_cast<size_t>(n));
    }
    return got;
  }

  TempDir dir_;
  int reader_ = -1;
  const std::string lines_ = NumberedLines(1, 1800);
  const std::string expected_ = NumberedLines(1, 1800, "\r\n");
};

TEST_F(StuckFifo, EscGivesTheOutputUp) {
  ViewerRun run("f\r" + lines_);
  // The pause lasts until the job waits for the reader.
  run.machine.Type("PFfifo").Enter().Type("y").Pause(1 << 20).Esc();
  EXPECT_EQ(run.Run(), -1);
  EXPECT_GE(run.machine.roomWaits, 1);
  EXPECT_EQ(run.machine.bells, 1);
  EXPECT_TRUE(ShowedMessage(run.machine, "Out of disk space"));
  EXPECT_TRUE(AtRest(LastPrompt(run)));
  EXPECT_FALSE(run.program.print.PrintOutput.IsOpen());
  EXPECT_EQ(Drain(), expected_.substr(0, OutputStream::kFileBufferBytes));
}

TEST_F(StuckFifo, EndingsEndTheProgram) {
  for (const Ending& e : kEndings) {
    ViewerRun run("f\r" + lines_);
    run.machine.Type("PFfifo").Enter().Type("y").Pause(1 << 20);
    e.script(run.machine);
    EXPECT_EQ(run.Run(), e.code) << e.name;
    EXPECT_FALSE(run.program.print.PrintOutput.IsOpen()) << e.name;
    EXPECT_EQ(Drain(), expected_.substr(0, OutputStream::kFileBufferBytes)) << e.name;
  }
}

// An ending signal while a flush waits on a terminal saved to: the close it runs writes on from
// where the flush stood (a terminal takes part of a write), neither losing nor repeating a byte.
TEST(File, AnEndingFinishesTheFlushItInterrupted) {
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  fcntl(master, F_SETFL, O_NONBLOCK);
  const auto drain = [&] {
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = read(master, chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<size_t>(n));
    return got;
  };
  // Wide lines of tabs: more than the terminal holds.
  std::string text = "f\r";
  for (int i = 0; i < 1000; ++i) text += std::string(9, '\t') + "\r";
  const std::string line = std::string(72, ' ') + "\r\n";
  ViewerRun run(text);
  run.machine.Type("PF");
  for (int i = 0; i < 7; ++i) run.machine.Key(8, scan::Backspace);
  run.machine.Type(name).Enter().Type("y");
  std::string got;
  run.machine.onRoomWait = [&](int wait) {
    if (wait != 1) return;
    got = drain();
    // The flush that waits had the terminal take part of its buffer.
    EXPECT_NE(got.size() % OutputStream::kFileBufferBytes, 0u) << got.size();
    run.machine.EndBySignal(SIGTERM);
  };
  EXPECT_EQ(run.Run(), 128 + SIGTERM);
  got += drain();
  close(master);
  close(slave);
  ASSERT_EQ(got.size() % OutputStream::kFileBufferBytes, 0u) << got.size();
  ASSERT_GT(got.size(), 0u);
  std::string expected;
  while (expected.size() < got.size()) expected += line;
  EXPECT_EQ(got, expected.substr(0, got.size()));
}

}  // namespace
}  // namespace textshow::test
