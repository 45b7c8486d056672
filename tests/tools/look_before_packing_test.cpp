// What a publisher does before and around packing: --check, --links and --preview, which write
// nothing; the names an extracted source gives its links; the warnings that would otherwise be
// surprises; and what reaches a terminal from the tool.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tool_run.h"

namespace textshow::tooltest {
namespace {

const std::string kMenu =
    "#!textshow f Prices\n"
    "{b}1{/b}{>tea} Tea   {b}2{/b}{>coffee} Coffee   {b}0{/b}{>tea} Tea again   {>coffee}more\n"
    "{@tea}{u}Tea{/u}, per kg\n"
    "{@coffee}  Coffee\t beans\n";

// Each case runs the tool twice with arguments that differ only by --check, and the exit code and
// standard error must agree. Both runs use the same relative names from the same folder, so the
// messages can be compared whole.
TEST_F(ToolTest, CheckTellsWhatPackingTellsAndWritesNothing) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> options;
  } cases[] = {
      {"warnings and notes", "ab\u2014c\n" + kMenu.substr(20), {}},
      {"errors", "{>9}\n" + std::string(81, 'x') + "\n", {}},
      {"a DOS program's colours and name", kMenu, {"-p", Built("dos/TEXTSHOW.EXE"), "-c", "1F,1E,70"}},
  };
  for (const auto& c : cases) {
    WriteFile(Path("doc.tsrc"), c.file);
    std::vector<std::string> pack = c.options, check = c.options;
    // Only the two working copies get the default program. c.options stays empty, which the size
    // test further down relies on to tell a case that names its own program.
    if (pack.empty()) pack = check = {"-p", Built("textshow-bare")};
    check.insert(check.begin(), "--check");
    for (auto* args : {&pack, &check}) args->insert(args->end(), {"doc.tsrc", "long-name.exe"});
    if (c.options.size() > 1 && !std::filesystem::exists(c.options[1])) continue;  // no DOS build here
    const RunResult checked = RunPack(check, dir_);
    // This has to be looked at before the second run, which may write the very file whose absence
    // is tested.
    EXPECT_FALSE(std::filesystem::exists(Path("long-name.exe"))) << c.what;
    const RunResult packed = RunPack(pack, dir_);
    EXPECT_EQ(checked.status, packed.status) << c.what;
    EXPECT_EQ(checked.err, packed.err) << c.what;
    // Without this, a case that draws no message at all would pass by comparing two empty strings.
    EXPECT_NE(checked.err, "") << c.what;
    // The next case's check that nothing was written needs the name free again. Where packing
    // failed there is nothing to remove, which is no error.
    std::filesystem::remove(Path("long-name.exe"));
  }
}

TEST_F(ToolTest, LinksListsEachEntryAndWhereItLeads) {
  WriteFile(Path("menu.tsrc"), kMenu);
  RunResult r = RunPack({"--links", "menu.tsrc"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  // Entries come in the order they stand on the menu line, each with the document line and, in
  // brackets, the file line. The quoted text loses its leading blanks only after the tab is
  // widened: two blanks and "Coffee" fill 8 columns, the tab reaches column 16, and one more blank
  // makes the 9 between the words.
  EXPECT_EQ(r.out,
            "menu.tsrc:2: key 1 -> line 2 (menu.tsrc:3) \"Tea, per kg\"\n"
            "menu.tsrc:2: key 2 -> line 3 (menu.tsrc:4) \"Coffee         beans\"\n"
            "menu.tsrc:2: key 0 (it cannot be pressed) -> line 2 (menu.tsrc:3) \"Tea, per kg\"\n"
            "menu.tsrc:2: a link without a key -> line 3 (menu.tsrc:4) \"Coffee         beans\"\n");
  EXPECT_EQ(r.err,
            "menu.tsrc:2:57: warning: this menu entry's key is 0, which cannot be pressed: only the keys 1 to 9 "
            "follow a link\n");

  // The raw form refuses a link to no line; the list still shows it.
  WriteFile(Path("raw.txt"), "#T\n1\x0F" "7 Seven\n2\x0F" "1 One\n");
  r = RunPack({"--links", "raw.txt"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "raw.txt:2: key 1 leads nowhere: there is no line 7\n"
            "raw.txt:3: key 2 -> line 1 (raw.txt:2) \"1 Seven\"\n");
  // Column 2 is the link mark itself, the byte after the key.
  EXPECT_NE(r.err.find("raw.txt:2:2: there is no line 7; the document has 2 lines"), std::string::npos) << r.err;
}

TEST_F(ToolTest, ExtractedSourceNamesItsLinksAndPacksBackTheSame) {
  const std::string source =
      "{>5}{>2} {>002} {>3}x{>4}\n"
      "Tea & Coffee\n"
      "  tea, coffee!\n"
      "\u2500\u2500\u2500\n"
      "Tea & coffee\n";
  ASSERT_EQ(Pack("doc.tsrc", source).status, 0);
  RunResult r = RunPack({"--extract", "--source", Path("out"), Path("back.tsrc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string back = ReadFile(Path("back.tsrc"));
  // Names from the first words, made unique; a line without words by its number; digits that a
  // name would change (002) stay digits.
  EXPECT_NE(back.find("{>tea-coffee-3}{>tea-coffee} {>}002 {>tea-coffee-2}x{>line-4}\n"
                      "{@tea-coffee}Tea & Coffee\n{@tea-coffee-2}  tea, coffee!\n{@line-4}───\n"
                      "{@tea-coffee-3}Tea & coffee\n"),
            std::string::npos)
      << back;
  r = RunPack({"-p", Built("textshow-bare"), Path("back.tsrc"), Path("again")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The names are only a matter of the source text, so the stored blocks must be equal byte for
  // byte, the digits 002 included.
  EXPECT_TRUE(BlockOf(ReadFile(Path("again")), 20000).raw == BlockOf(ReadFile(Path("out")), 20000).raw) << back;

  // The manual, every link named, comes back the same.
  ASSERT_EQ(RunPack({"--extract", "--source", Built("textshow"), Path("manual.tsrc")}).status, 0);
  const std::string manual = ReadFile(Path("manual.tsrc"));
  // One name known to be in the manual shows that the links were written as names; the loop below
  // alone would also pass on a text without links.
  EXPECT_NE(manual.find("{>what-textshow-is}"), std::string::npos) << manual.substr(0, 2000);
  // The search resumes one byte on, so each "{>" is met once. The test for at == 0 comes first
  // because there is no byte before the start to look at.
  for (size_t at = manual.find("{>"); at != std::string::npos; at = manual.find("{>", at + 1))
    if (at == 0 || manual[at - 1] != '{') {  // {{>42} is the text "{>42}"
      EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(manual[at + 2]))) << manual.substr(at, 20);
    }
  // The full program carries the manual in its own block, so packing the extracted source into the
  // bare program must give that same block.
  ASSERT_EQ(RunPack({"-p", Built("textshow-bare"), Path("manual.tsrc"), Path("manual")}).status, 0);
  EXPECT_TRUE(BlockOf(ReadFile(Path("manual")), 20000).raw == BlockOf(ReadFile(Built("textshow")), 20000).raw);
}

TEST_F(ToolTest, EncodingNamesAndAliasesInBothForms) {
  const struct {
    const char* encoding;
    std::string text;  // of "Caf\xE9" in that encoding
  } cases[] = {
      {"cp1252", "Caf\x82"},     {"windows-1252", "Caf\x82"}, {"latin1", "Caf\x82"}, {"ISO-8859-1", "Caf\x82"},
      {"cp437", "Caf\xE9"},      {"ibm437", "Caf\xE9"},
  };
  // The same input byte E9h is packed under each name. In the Windows-1252 and Latin-1 cases it is
  // é, which code page 437 holds as 82h, so the block has 82h; in the two 437 cases the byte is
  // stored unchanged. The line feed is stored as CR.
  for (const auto& c : cases) {
    for (const char* name : {"doc.txt", "doc.tsrc"}) {
      const RunResult r = Pack(name, "Caf\xE9\n", {"--encoding", c.encoding});
      ASSERT_EQ(r.status, 0) << c.encoding << " " << name << ": " << r.err;
      EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, c.text + "\r") << c.encoding << " " << name;
    }
  }
  for (const char* utf8 : {"utf-8", "utf8", "UTF-8"}) {
    const RunResult r = Pack("doc.tsrc", "Caf\xC3\xA9\n", {"--encoding", utf8});
    ASSERT_EQ(r.status, 0) << utf8 << ": " << r.err;
    EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "Caf\x82\r");
  }
  // Windows-1252 assigns no character to 81h. The column counts the markup too: {b} takes columns
  // 1 to 3, so the byte is at 4.
  const RunResult r = Pack("doc.tsrc", "{b}\x81{/b}\n", {"--encoding", "cp1252"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "doc.tsrc:1:4: byte 81h is no character in Windows-1252\n");
}

// The warnings of what a program's system would do with the output and its colours.
TEST_F(ToolTest, WarningsWherePublishersWouldBeSurprised) {
  // Colours are given as normal, highlight, status, each with the background in the high digit and
  // the foreground in the low one. With 17,1E,70 a monochrome adapter shows normal, bright and
  // reverse text, so no warning is due; with 1F,1E,70 the first two are both bright and look
  // alike.
  const std::string dos = Built("dos/TEXTSHOW.EXE"), windows = Built("windows/textshow.exe");
  const std::string dosName = "DOS starts a program by a name of at most 8 letters";
  const std::string windowsName = "Windows starts a program by a name that ends in .exe";
  const std::string mono = "on a monochrome adapter (MDA, Hercules) the colours are not told apart";
  const struct {
    std::string program;
    std::string output;
    std::string colours;
    std::string warning;  // empty: none
  } cases[] = {
      {dos, "PRICES.EXE", "17,1E,70", ""},
      {dos, "prices.exe", "07,0F,70", ""},
      {dos, "pricelist-spring.exe", "17,1E,70", dosName},
      {dos, "PRICES.TXT", "17,1E,70", dosName},
      {dos, "PRI CE.EXE", "17,1E,70", dosName},
      {dos, "PRICES.EXE", "1F,1E,70", mono + ": normal 1F as bright text, like highlight 1E as bright text"},
      {dos, "PRICES.EXE", "07,0E,07", mono + ": normal 07 as normal text, like status 07 as normal text"},
      {dos, "PRICES.EXE", "07,01,00", mono + ": status 00 as nothing"},
      {windows, "prices", "17,1E,70", windowsName},
      {windows, "Prices.EXE", "1F,1E,70", ""},
      {Built("textshow-bare"), "prices.exe", "1F,1E,70", ""},
  };
  WriteFile(Path("doc.tsrc"), "#!textshow # T\nx\n");
  for (const auto& c : cases) {
    // A DOS or Windows program that was not built is passed over, so the remaining cases still
    // run.
    if (!std::filesystem::exists(c.program)) continue;
    const RunResult r = RunPack({"-p", c.program, "-c", c.colours, "doc.tsrc", c.output}, dir_);
    // These are warnings only: the program is written and the exit code stays 0 in every case.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& err = r.err;
    // A case without a warning demands an empty standard error, so any other message fails it too.
    // The others only look for their text among whatever is told.
    if (c.warning.empty()) EXPECT_EQ(err, "") << c.output << " " << c.colours;
    else EXPECT_NE(err.find(c.warning), std::string::npos) << c.output << " " << c.colours << ": " << err;
    std::filesystem::remove(Path(c.output));
  }
}

// The umask is inherited by the tool's process. 0177 leaves a new file at most 0600, so the output
// cannot be executed by anyone.
TEST_F(ToolTest, ALinuxProgramLeftWithoutExecutePermissionIsTold) {
  const mode_t old = umask(0177);
  const RunResult r = Pack("doc.txt", "#T\nx\n");
  // The umask belongs to the whole test process, so it is put back before any check; files made
  // later would otherwise lose their permissions as well.
  umask(old);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("out: warning: it has no execute permission (the umask took it away): chmod +x out makes it "
                       "a program"),
            std::string::npos)
      << r.err;
  // Packed again under the umask the test began with, the program must draw no such warning.
  const RunResult fine = Pack("doc.txt", "#T\nx\n");
  EXPECT_EQ(fine.err.find("execute"), std::string::npos) << fine.err;
}

// A FIFO with no writer as --program: refused at once, not waited on. As DOCUMENT it is a pipe
// the publisher may mean, and is read.
TEST_F(ToolTest, AFifoIsNoProgramButMayBeADocument) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  // Should the tool wait on the FIFO after all, a writer lets it go after a while: the test fails
  // instead of hanging.
  std::atomic<bool> ended = false;
  // The thread wakes every 50 ms, at most 100 times, which makes 5 s, and stops early once ended
  // is set. O_NONBLOCK makes the open fail at once when nobody reads the FIFO, so the thread
  // itself cannot hang; if the tool does wait there, the open and close give it an end of file.
  std::thread release([this, &ended] {
    for (int k = 0; k < 100 && !ended; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fd = open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  WriteFile(Path("doc.txt"), "#T\nx\n");
  const RunResult r = RunPack({"--program", "fifo", "doc.txt", "out"}, dir_);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Set before the join so that the thread leaves its loop within one sleep instead of the full 5
  // s. The join must come before ended goes out of scope, as the thread holds a reference to it.
  ended = true;
  release.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "textshow-pack: fifo: it is a FIFO, not a program file\n");
  EXPECT_LT(seconds, 4.0);  // the writer comes at 5 s

  // This open blocks until the tool opens the FIFO for reading, so the writer needs its own thread
  // beside RunPack. Closing after the 15 bytes gives the tool its end of file.
  std::thread writer([this] {
    const int fd = open(Path("fifo").c_str(), O_WRONLY);
    if (fd >= 0 && write(fd, "#T\nfrom a pipe\n", 15) == 15) close(fd);
  });
  const RunResult piped = RunPack({"--program", Built("textshow-bare"), "fifo", "out"}, dir_);
  writer.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(BlockOf(ReadFile(Path("out")), 20000).text, "#T\rfrom a pipe\r");
}

TEST_F(ToolTest, NamesInMessagesSendNoControlSequence) {
  // The name holds an escape sequence ended by BEL, the single byte 9Bh, which is the 8-bit form
  // of ESC [, and the same control character in UTF-8 as C2h 9Bh. The literal is split before b
  // because b would be read as another hex digit.
  const std::string name = "a\x1B]0;title\x07\x9B" "b\xC2\x9B.txt";
  WriteFile(Path(name), "x\n");
  // The file serves as program and document alike. It has no document block, so the message must
  // quote its name.
  const RunResult r = RunPack({"--program", Path(name), Path(name), Path("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a\\x1B]0;title\\x07\\x9Bb\\xC2\\x9B.txt: no document block in it"), std::string::npos) << r.err;
  // The bytes are checked over the whole of standard error, so a raw control byte in any other
  // message fails the test as well.
  for (char c : r.err) EXPECT_FALSE(c == '\x1B' || c == '\x07' || c == '\x9B') << r.err;

  // Nor do the document's characters that a message quotes.
  const RunResult quoted = Pack("doc.tsrc", "{\x1B]0;x\x07} \xC2\x9B\n");
  EXPECT_EQ(quoted.status, 1);
  EXPECT_NE(quoted.err.find("unknown markup {\\x1B]0;x\\x07}"), std::string::npos) << quoted.err;
  EXPECT_NE(quoted.err.find("U+009B \"\\xC2\\x9B\""), std::string::npos) << quoted.err;
  for (char c : quoted.err) EXPECT_FALSE(c == '\x1B' || c == '\x07' || c == '\x9B') << quoted.err;
}

// Runs the tool with its standard input and output a terminal of 80 x 25; keys are typed once
// `until` has shown. Returns what the terminal got and the exit code.
std::pair<std::string, int> RunInTerminal(const std::vector<std::string>& args, const std::string& cwd,
                                          const std::string& until = "", const std::string& keys = "") {
  int master = -1;
  winsize size{25, 80, 0, 0};
  const std::string tool = Built("textshow-pack");
  // forkpty makes the terminal's other end the child's controlling terminal and its standard
  // input, output and error, so the tool's messages arrive in screen too.
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // Changing folder in the child alone lets args use relative names and leaves the test process
    // where it is. _exit ends the child without running the exit handlers it copied from the test
    // program.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    // The pointers refer to tool and args, which live until execv replaces the process. The list
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  std::string screen;
  // With nothing to wait for, the keys count as typed already and none are sent.
  bool typed = until.empty();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // The short wait lets the loop look at the deadline even while the terminal is silent.
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      // On Linux, reading the master fails with EIO once the last process has closed the terminal,
      // so an error here is the usual end of the output and not a fault.
      if (n <= 0) break;
      screen.append(buffer, static_cast<size_t>(n));
    }
    // The search covers all that has arrived so far, so a word split over two reads is still
    // found.
    if (!typed && screen.find(until) != std::string::npos) {
      typed = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) usleep(10000);
  // If the loop above has already collected the child, this call returns -1 and leaves status
  // alone. It returns 0 only for a child that is still running at the deadline, which is then
  // killed and collected so that no process is left behind.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    ADD_FAILURE() << "textshow-pack did not end; the terminal got:\n" << screen;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  // An exit by signal is returned as -1, which no exit code can equal.
  return {screen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(ToolTest, ExtractToATerminalWritesTheTextAsItShows) {
  ASSERT_EQ(Pack("doc.txt", "#T\x1B]0;x\x07\nA\x1B]52;c;ZXZpbA==\x07 \x06" "bold\x05\x9B" "2J\n", {"--cp437"}).status,
            0);
  const auto [screen, status] = RunInTerminal({"--extract", "out"}, dir_);
  EXPECT_EQ(status, 0);
  // None of the document's control bytes may reach the terminal: 1Bh, 07h and 9Bh show as their
  // code page 437 characters ←, • and ¢, while the marks 06h and 05h around "bold" are left out.
  // The terminal itself turns each line feed into CR LF.
  for (char c : screen) ASSERT_FALSE(c == '\x1B' || c == '\x07' || c == '\x06' || c == '\x05') << screen;
  EXPECT_NE(screen.find("#T←]0;x•\r\nA←]52;c;ZXZpbA==• bold¢2J\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("name a FILE"), std::string::npos) << screen;
  // To a file, the stored bytes.
  const RunResult r = RunPack({"--extract", Path("out")});
  EXPECT_EQ(r.out, "#T\x1B]0;x\x07\nA\x1B]52;c;ZXZpbA==\x07 \x06" "bold\x05\x9B" "2J\n");
}

TEST_F(ToolTest, PreviewShowsTheDocumentAndWritesNothing) {
  WriteFile(Path("menu.tsrc"), kMenu);
  // "beans" is the last word of the document, so Esc is typed only after that line has shown. Esc
  // ends the program, and the tool then exits with 0.
  const auto [screen, status] = RunInTerminal({"--preview", "-p", Built("textshow-bare"), "menu.tsrc"}, dir_, "beans", "\x1B");
  EXPECT_EQ(status, 0) << screen;
  EXPECT_NE(screen.find("Prices"), std::string::npos) << screen;
  EXPECT_NE(screen.find("per kg"), std::string::npos) << screen;
  // The folder must hold the source and nothing else, so any file the preview put there has to be
  // gone again.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"menu.tsrc"});

  const std::string dos = Built("dos/TEXTSHOW.EXE");
  if (!std::filesystem::exists(dos)) return;
  const RunResult r = RunPack({"--preview", "-p", dos, "menu.tsrc"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--preview runs the program here, and this is a DOS program"), std::string::npos) << r.err;
}

// Every option --help names is one the tool reads, and the other way round: the help's options
// are the table's.
TEST_F(ToolTest, HelpNamesTheOptionsTheToolReads) {
  const RunResult help = RunPack({"--help"});
  ASSERT_EQ(help.status, 0);
  // The list ends at the first empty line. Should there be none, to is npos and substr simply runs
  // to the end of the help.
  const size_t from = help.out.find("Options:\n"), to = help.out.find("\n\n", from);
  ASSERT_NE(from, std::string::npos);
  std::vector<std::string> named;
  std::istringstream options(help.out.substr(from, to - from));
  for (std::string line; std::getline(options, line);) {
    // An option's line begins at column 3 or, a long option alone, 7; its text goes on at 26.
    const size_t indent = line.find_first_not_of(' ');
    // Continuation lines are indented further and drop out here, as does a line of blanks only,
    // for which indent is npos.
    if ((indent != 2 && indent != 6) || line[indent] != '-') continue;
    std::istringstream words(line);
    // Reading stops at the first word without a leading dash, so a line may give both a short and
    // a long option; the comma after the short one is cut off.
    for (std::string word; words >> word && word[0] == '-';) named.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
  }
  // A change in the help's layout could leave the list empty and the loop below with nothing to
  // test; this minimum catches that.
  EXPECT_GE(named.size(), 20u) << help.out;
  WriteFile(Path("doc.txt"), "#T\nx\n");
  for (const std::string& option : named) {
    // The x stands in for the value that some options take. The run may well fail for other
    // reasons, so only the words "unknown option" are looked for and the exit code is ignored.
    const RunResult r = RunPack({option, "x", "doc.txt", "out"}, dir_);
    EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << option << ": " << r.err;
  }
  // This shows that the tool does use those words for an option it does not know; without it, a
  // reworded message would let the loop pass for any name.
  EXPECT_NE(RunPack({"--no-such-option"}).err.find("unknown option --no-such-option"), std::string::npos);
}

}  // namespace
}  // namespace textshow::tooltest
