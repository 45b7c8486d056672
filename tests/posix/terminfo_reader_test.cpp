// The program's own reader of compiled terminfo entries: every entry installed on this machine
// read as the terminfo library reads it (the library is only the judge here), entries built in
// both formats with the cases the installed ones may lack, and the folders searched in order.
#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/terminfo.h"
#include "support/files.h"

namespace textshow::test {
namespace {

namespace fs = std::filesystem;

// What the library says of an entry, with the padding left out of the keypad strings.
std::string WithoutPadding(const char* s) {
  // A padding mark such as $<5> or $<2/> is a delay meant for the code that sends the string, not
  // bytes for the terminal, so it is dropped before the comparison. A "$<" with no closing '>' is
  // not a mark and is copied as it stands.
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>') != nullptr) {
      // Leaves p on the '>', which the loop's own ++p then steps over.
      p = std::strchr(p, '>');
      continue;
    }
    out += *p;
  }
  return out;
}
// tigetstr has two answers that are not strings: null for a capability absent or cancelled, and
// (char*)-1 for a name that is no string capability. Neither may be dereferenced, so callers test
// this first.
bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1); }

// Walks folder/sub/name and uses only the last part, so the letter and the hex layout are both
// covered without knowing which one a folder has. Each name is then looked up twice, by setupterm
// and by FindTerminfo, and the answers are compared.
TEST(TerminfoReader, EveryInstalledEntryReadsAsTheLibraryReadsIt) {
  int entries = 0;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& sub : fs::directory_iterator(folder)) {
      if (!sub.is_directory()) continue;
      for (const auto& file : fs::directory_iterator(sub.path())) {
        const std::string name = file.path().filename().string();
        // setupterm replaces cur_term, so the terminal that was current is kept here and put back
        // once the entry is compared.
        TERMINAL* saved = cur_term;
        int error = 0;
        // With an error pointer given, setupterm returns ERR instead of ending the process; a file
        // the library cannot load has nothing to be compared with and is skipped.
        if (setupterm(const_cast<char*>(name.c_str()), STDERR_FILENO, &error) != OK) continue;
        SCOPED_TRACE(name);
        const TerminfoEntry entry = FindTerminfo(name.c_str(), TerminfoPlaces{});
        ASSERT_TRUE(entry.found);
        const char* smcup = tigetstr(const_cast<char*>("smcup"));
        // An empty smcup counts as no alternate screen, so being present is not enough.
        EXPECT_EQ(entry.alternateScreen, Present(smcup) && *smcup != '\0');
        EXPECT_EQ(entry.backColourErase, tigetflag(const_cast<char*>("bce")) == 1);
        EXPECT_EQ(entry.eraseChars, Present(tigetstr(const_cast<char*>("ech"))));
        // One flag stands for both directions: an entry with only indn or only rin has no scroll
        // commands.
        EXPECT_EQ(entry.scrollCommands,
                  Present(tigetstr(const_cast<char*>("indn"))) && Present(tigetstr(const_cast<char*>("rin"))));
        const char* rep = tigetstr(const_cast<char*>("rep"));
        EXPECT_EQ(entry.repeatChar, Present(rep) && *rep != '\0');
        // tigetnum gives -1 for an absent number and -2 for a name that is no number; both become
        // the reader's -1.
        EXPECT_EQ(entry.colours, std::max(tigetnum(const_cast<char*>("colors")), -1));
        const char* smkx = tigetstr(const_cast<char*>("smkx"));
        const char* rmkx = tigetstr(const_cast<char*>("rmkx"));
        EXPECT_EQ(std::string(entry.keypadOn.view()), Present(smkx) ? WithoutPadding(smkx) : "");
        EXPECT_EQ(std::string(entry.keypadOff.view()), Present(rmkx) ? WithoutPadding(rmkx) : "");
        // The strings from tigetstr belong to this terminal, so it is freed only after the last
        // comparison.
        del_curterm(cur_term);
        set_curterm(saved);
        ++entries;
      }
    }
  }
  // Keeps the test from passing with nothing compared, as when the folders are missing. A name
  // found in two folders counts twice.
  EXPECT_GE(entries, 8);  // xterm, screen, tmux, linux and their kin
}

// A compiled entry: the legacy format's 16-bit numbers or the extended one's 32-bit numbers.
// Strings given as nullptr are cancelled.
std::string Compiled(bool extended, const std::map<int, bool>& flags, const std::map<int, int>& numbers,
                     const std::map<int, const char*>& strings) {
  // Low byte first. Negative marks come out in two's complement: -1 as FF FF, -2 as FE FF.
  const auto put16 = [](std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  // The closing NUL is part of the names section and of its size: 31 characters and the NUL make
  // 32 bytes.
  const std::string names = std::string("test|an entry built by the test") + '\0';
  // Capabilities are known by position alone, so each section runs to the highest index used: flag
  // 28 alone makes 29 flags.
  const int flagCount = flags.empty() ? 0 : flags.rbegin()->first + 1;
  const int numCount = numbers.empty() ? 0 : numbers.rbegin()->first + 1;
  const int strCount = strings.empty() ? 0 : strings.rbegin()->first + 1;
  std::string table, offsets;
  for (int i = 0; i < strCount; ++i) {
    const auto it = strings.find(i);
    if (it == strings.end()) {
      // -1 marks a string as absent, -2 as cancelled; neither has bytes in the table.
      put16(offsets, -1);
    } else if (it->second == nullptr) {
      put16(offsets, -2);
    } else {
      // The offset is taken before the string is appended, so it points at its first byte.
      put16(offsets, static_cast<int>(table.size()));
      table += it->second;
      table += '\0';
    }
  }
  std::string s;
  put16(s, extended ? 01036 : 0432);
  // With the magic number these five make a 12-byte header. The names and the string table are
  // sized in bytes, the other three in items.
  for (int v : {static_cast<int>(names.size()), flagCount, numCount, strCount, static_cast<int>(table.size())}) put16(s, v);
  s += names;
  for (int i = 0; i < flagCount; ++i) s += static_cast<char>(flags.count(i) && flags.at(i) ? 1 : 0);
  // The numbers must start at an even byte. With 29 flags the size is 12 + 32 + 29 = 73, so one
  // NUL is added.
  if (s.size() % 2) s += '\0';
  for (int i = 0; i < numCount; ++i) {
    const int v = numbers.count(i) ? numbers.at(i) : -1;
    put16(s, v);
    // The high half follows the low one: 0x1000000 is written as 0 and then 0x0100, the bytes 00
    // 00 00 01. An absent number stays -1 over all 32 bits.
    if (extended) put16(s, v < 0 ? -1 : v >> 16);
  }
  return s + offsets + table;
}

TEST(TerminfoReader, BuiltEntriesInBothFormats) {
  // Positions within the three separate sections, which is why bce and smcup can both be 28.
  constexpr int kBce = 28, kColours = 13, kSmcup = 28, kEch = 37, kRmkx = 88, kSmkx = 89, kIndn = 109, kRin = 113;
  struct Case {
    const char* name;
    std::string bytes;
    bool found, alternate, bce, ech, scroll;
    int colours;
    const char *on, *off;
  };
  // The numbers in the last cases follow from the layout. Cutting at 30 bytes ends inside the
  // names, which run from 12 to 44. With no flags or numbers the offsets start at 44, so smcup's,
  // the 28th from zero, is at 44 + 56; it is set to 64, past a table of 3 bytes, and the entry
  // still reads, only without that string.
  const Case cases[] = {
      {"everything, padding left out", Compiled(false, {{kBce, true}}, {{kColours, 256}},
                                                {{kSmcup, "\x1b[?1049h"}, {kEch, "\x1b[%p1%dX"}, {kRmkx, "\x1b[?1l$<5>\x1b>"},
                                                 {kSmkx, "\x1b[?1h$<2/>\x1b="}, {kIndn, "\x1b[%p1%dS"}, {kRin, "\x1b[%p1%dT"}}),
       true, true, true, true, true, 256, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"32-bit numbers: direct colour", Compiled(true, {}, {{kColours, 0x1000000}}, {{kSmcup, "\x1b[?1049h"}}), true, true,
       false, false, false, 0x1000000, "", ""},
      {"cancelled and absent strings are none", Compiled(false, {{kBce, false}}, {}, {{kSmcup, nullptr}, {kSmkx, nullptr}, {kIndn, "x"}}),
       true, false, false, false, false, -1, "", ""},
      {"an empty smcup is no alternate screen", Compiled(false, {}, {}, {{kSmcup, ""}}), true, false, false, false, false, -1, "", ""},
      {"a keypad string longer than kept is cut", Compiled(false, {}, {}, {{kSmkx, "0123456789012345678901234567890123456789"}}),
       true, false, false, false, false, -1, "01234567890123456789012345678901", ""},
      {"cut short", Compiled(false, {}, {}, {{kSmcup, "\x1b[?1049h"}}).substr(0, 30), false, false, false, false, false, -1, "", ""},
      {"another magic", "\x1f\x02" + Compiled(false, {}, {}, {}).substr(2), false, false, false, false, false, -1, "", ""},
      {"an offset outside the table", Compiled(false, {}, {}, {{kSmcup, "ab"}}).replace(12 + 32 + 56, 2, "\x40\x00", 2), true,
       false, false, false, false, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminfoEntry e;
    // A refused entry must also leave the fields at their "none" values, which the checks below
    // compare in those cases too.
    EXPECT_EQ(ParseTerminfo(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), e), c.found);
    EXPECT_EQ(e.found, c.found);
    EXPECT_EQ(e.alternateScreen, c.alternate);
    EXPECT_EQ(e.backColourErase, c.bce);
    EXPECT_EQ(e.eraseChars, c.ech);
    EXPECT_EQ(e.scrollCommands, c.scroll);
    EXPECT_EQ(e.colours, c.colours);
    EXPECT_EQ(std::string(e.keypadOn.view()), c.on);
    EXPECT_EQ(std::string(e.keypadOff.view()), c.off);
  }
}

// TERMINFO, then HOME's .terminfo, then TERMINFO_DIRS, under the letter or its hex digits; an
// entry that does not read is passed over.
TEST(TerminfoReader, FoldersInOrderAndBothLayouts) {
  // The process id keeps runs at the same time apart; the removal that follows clears what an
  // earlier run with that id may have left.
  const fs::path root = fs::temp_directory_path() / ("textshow-terminfo-" + std::to_string(getpid()));
  fs::remove_all(root);
  // The colour count serves as a marker: it tells which folder's entry was read.
  const auto entry = [&](const std::string& folder, const std::string& sub, int colours) {
    fs::create_directories(root / folder / sub);
    WriteFile(root / folder / sub / "zterm", Compiled(false, {}, {{13, colours}}, {}));
  };
  entry("own", "z", 1);
  entry("home/.terminfo", "7a", 2);  // the hex layout
  entry("dirs", "z", 3);
  fs::create_directories(root / "broken/z");
  WriteFile(root / "broken/z/zterm", "not an entry");
  // Named strings that live to the end of the test, so the c_str() pointers in the cases stay
  // valid through the loop.
  const std::string own = (root / "own").string(), home = (root / "home").string(), dirs = (root / "dirs").string(),
                    broken = (root / "broken").string(), none = (root / "none").string();
  // The empty item between the two colons stands for the system folder, so the search must get
  // past an unreadable entry and a folder without zterm before it reaches dirs.
  const std::string dirList = broken + "::" + dirs;
  struct Case {
    const char* name;
    TerminfoPlaces places;
    const char* term;
    int colours;  // which entry was read; 0: none
  };
  const Case cases[] = {
      {"TERMINFO first", {own.c_str(), home.c_str(), dirs.c_str()}, "zterm", 1},
      {"then HOME, in the hex layout", {none.c_str(), home.c_str(), dirs.c_str()}, "zterm", 2},
      {"then TERMINFO_DIRS, past an entry that does not read and the system folder", {nullptr, nullptr, dirList.c_str()}, "zterm", 3},
      {"nowhere", {none.c_str(), none.c_str(), none.c_str()}, "zterm", 0},
      {"a name with a slash is not looked for", {own.c_str(), nullptr, nullptr}, "z/../z/zterm", 0},
      {"an empty name", {own.c_str(), nullptr, nullptr}, "", 0},
  };
  for (const Case& c : cases) {
    const TerminfoEntry e = FindTerminfo(c.term, c.places);
    EXPECT_EQ(e.found, c.colours != 0) << c.name;
    // An entry not found reports -1 colours, not the 0 that marks such a case in the table.
    EXPECT_EQ(e.colours, c.colours != 0 ? c.colours : -1) << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace textshow::test
