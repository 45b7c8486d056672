// Whole sessions of random keys on a set of documents, each key checked against a model written
// apart from the viewer (tests/support/session_model.h): the rows, the status row, the cursor,
// BottomLine, the messages and the bell, the printer stream and the files written. And the rule
// that the viewer allocates nothing once it runs: every session here runs with an allocation
// counter armed from its first key read to its end, and one long scripted session with printing
// and saving shows it on a machine that keeps no frames either.
//
// A failing session prints its seed; TEXTSHOW_SESSION_SEED=<seed> replays that one session of the
// same test. TEXTSHOW_SESSION_KEYS sets the keys per document.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "document/block.h"
#include "screen/console.h"
#include "support/fixed_machine.h"
#include "support/oracle_machine.h"
#include "support/scripted_machine.h"
#include "support/viewer_run.h"
#include "viewer/program.h"
#include "viewer/startup.h"

// ---- Counting allocator ----------------------------------------------------------------------

namespace {
std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};
inline void CountAllocation() {
  if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void Arm() {
  gAllocations = 0;
  gArmed = true;
}
void Disarm() { gArmed = false; }
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; its hooks see every allocation, operator new included.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void MallocHook(const volatile void*, size_t) { CountAllocation(); }
void FreeHook(const volatile void*) {}
const bool kHooksInstalled = (__sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook), true);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) noexcept {
  CountAllocation();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  CountAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
  CountAllocation();
  return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
}

// The replacements pair the C allocator with delete on purpose; GCC takes that for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  CountAllocation();
  if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  CountAllocation();
  if (void* p = __libc_memalign(static_cast<size_t>(align), size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
#endif

namespace textshow {
namespace {

using namespace test;
using Context = SessionModel::Context;

// ---- Documents -------------------------------------------------------------------------------

std::string Numbered(int count, const std::string& prefix = "Line ") {
  std::string s;
  for (int n = 1; n <= count; ++n) s += prefix + std::to_string(n) + "\r";
  return s;
}

// 6999 lines in a block of 20000 bytes: most are one letter, every tenth carries its number.
std::string MaximalLines() {
  std::string s = "fSix thousand nine hundred and ninety-nine lines\r";
  s += "1\x0f" "6990 to the end, 2\x0f" "3500 to the middle\r";
  for (int n = 2; n <= 6999; ++n) s += n % 10 == 0 ? "L" + std::to_string(n) + "\r" : std::string(1, 'a' + n % 26) + "\r";
  return s;
}

std::string WideLines() {
  std::string s = "pWide lines\r";
  for (int n = 1; n <= 40; ++n) {
    switch (n % 5) {
      case 0: s += std::string(79 + n % 4, 'w') + "\x03" "zz\r"; break;  // a code beyond the cut
      case 1: s += std::string(11, '\t') + "t" + std::to_string(n) + "\r"; break;
      case 2: s += "\tx\x06y\x05" + std::string(90, '-') + "\x0f" "12 end" + std::to_string(n) + "\r"; break;
      case 3: s += std::string(75, '.') + "\tafter tab " + std::to_string(n) + "\r"; break;
      default: s += "short " + std::to_string(n) + "\r"; break;
    }
  }
  return s;
}

// Menus at several places: codes between the key digit and the mark, bad targets, long targets,
// an ordinary digit before an entry, entries on the line below the page.
std::string Links() {
  std::string s = "fMenus\r";
  const std::string menu[] = {
      "\t\x06" "1\x05\x0f" "30. Second menu",
      "\t2\x0f" "60. Third menu, and version 2.0",
      "\t3\x0f" "0. Line zero",
      "\t4\x0f" "121. Past the end",
      "\t5\x0f" "x. No digits",
      "\t6\x0f" "00007. Line seven with zeros",
      "\t7\x0f" "12345. Five digits: 1234",
      "\t8\x03\x04\x0f" "99. Codes before the mark",
      "33\x0f" "9. Two threes",
      "\t9\x0f" "120. The last line",
  };
  for (int n = 1; n <= 120; ++n) {
    const int block = n - 1;
    if (block % 30 < 10 && n % 30 != 0) {
      s += menu[block % 30] + " (" + std::to_string(n) + ")\r";
    } else if (n % 30 == 24) {
      s += "\t1\x0f" "100. Below the page (" + std::to_string(n) + ")\r";
    } else {
      s += "Text line " + std::to_string(n) + " 1 2 3\r";
    }
  }
  return s;
}

// Every byte that means something, in random lines (a fixed seed).
std::string CodesEverywhere(uint16_t capacity) {
  static const uint8_t alphabet[] = {3, 4, 5, 6, 16, 17, 15, 15, 9, 10, 0, 0xB3, 0xDB, 0xFF, 0x7F, 0x7E,
                                     '0', '1', '5', '9', 'a', 'b', 'A', 'B', 'z', ' ', ' ', '.', 'x', 'y'};
  std::mt19937 random(4242);
  std::string s = "fCodes\x03 everywhere\x0f" "12\r";
  while (s.size() + 120 < capacity) {
    const int length = static_cast<int>(random() % 110);
    for (int i = 0; i < length; ++i) s += static_cast<char>(alphabet[random() % sizeof alphabet]);
    s += '\r';
  }
  return s;
}

std::string NoFinalCr() { return "pNo final CR\r" + Numbered(29) + "The last line, without its CR"; }

// No header line; words that search finds many times, overlapping ones among them.
std::string Searchable() {
  std::string s;
  for (int n = 1; n <= 200; ++n) {
    s += "Plain " + std::to_string(n) + ": aaab abab aa";
    if (n % 7 == 0) s += " hel\x06lo wor\x0f" "5ld";
    if (n % 11 == 0) s += "\tAAAB\x03" "aab";
    s += "\r";
  }
  return s;
}

struct DocumentCase {
  const char* name;
  std::string text;
  uint16_t capacity = 20000;
  ColourSet colours = {0x4C, 0x40, 0x3B};
};

const std::vector<DocumentCase>& Documents() {
  static const std::vector<DocumentCase> documents = {
      {"empty", ""},
      {"header_only", "fOnly a header\r", 20000, {0x07, 0x0E, 0x70}},
      {"one_line", "pOne line\rThe only line of the document\r"},
      {"lines_23", "#Twenty-three lines\r" + Numbered(23)},
      {"lines_24", "fTwenty-four lines\r" + Numbered(24), 20000, {0x1F, 0x1E, 0x90}},
      {"lines_6999", MaximalLines()},
      {"wide_lines", WideLines()},
      {"links", Links(), 20000, {0x03, 0x0F, 0x30}},
      {"codes_everywhere", CodesEverywhere(20000)},
      {"no_final_cr", NoFinalCr()},
      {"no_header", Searchable(), 20000, {0x5E, 0x5F, 0x40}},
      {"capacity_10000", CodesEverywhere(10000), 10000},
  };
  return documents;
}

// ---- Random keys -----------------------------------------------------------------------------

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Keys weighted toward the viewer's own: navigation, digits, Find with a text taken from the
// document, Repeat, and the print dialog answered at random. Esc ends the session, Ctrl-Break
// now and then.
class RandomDriver : public KeyDriver {
 public:
  RandomDriver(uint64_t seed, uint64_t keys) : random_(seed), budget_(keys) {
    if (random_() % 25 == 0) breakAt_ = 1 + random_() % keys;
  }

  Keystroke NextKey(OracleMachine& m, bool& isBreak) override {
    if (m.keys == 0) Arm();
    if (m.keys + 1 == breakAt_) {
      isBreak = true;
      return {};
    }
    const Context ctx = m.model.context();
    if (plannedFor_ == ctx && planned_ < planLength_) return plan_[planned_++];
    planLength_ = planned_ = 0;
    plannedFor_ = ctx;
    if (m.keys >= budget_) return Finish(ctx);
    switch (ctx) {
      case Context::Loop: return LoopKey(m);
      case Context::FindField: PlanFind(m); break;
      case Context::PageLengthField: PlanPageLength(m); break;
      case Context::FileNameField: PlanFileName(); break;
      // Among the answers, extended keys whose codes are the answers' bytes (Down 'P', Scroll
      // Lock 'F', Shift+F6 'Y', Keypad + 'N', ] Esc's 27), which answer nothing.
      case Context::DestinationQuestion:
        return Pick({Plain('P'), Plain('p'), Plain('F'), Plain('f'), Ext(scan::Down), Ext(scan::ScrollLock), kEsc,
                     Plain('x'), kEnter, Ext(scan::F1)});
      case Context::PauseQuestion:
        return Pick({Plain('N'), Plain('n'), Plain('N'), Plain('Y'), Plain('y'), kEsc, kEnter, Ext(scan::ShiftF6),
                     Ext(scan::KeypadPlus)});
      case Context::OverwriteQuestion:
        return Pick({Plain('Y'), Plain('y'), Plain('Y'), Plain('N'), Plain('x'), Ext(scan::KeypadPlus)});
      case Context::ContinueQuestion:
        return Pick({Plain('Y'), Plain('Y'), Plain('y'), Plain('Y'), Plain('N'), kEsc, Ext(scan::ShiftF6)});
      case Context::JobKeyRead:
        if (lastStep_) {
          lastStep_ = false;
          return Pick({Ext(scan::Down), Ext(scan::RightBracket), Ext(scan::ShiftF6), Plain('x'), kEsc});
        }
        return Pick({kEsc, kEsc, kEsc, Plain('x'), Ext(scan::Down), Ext(scan::RightBracket)});
      default: return kEsc;
    }
    return planLength_ > 0 ? plan_[planned_++] : kEsc;
  }

  // Now and then a key waits during a job: mostly Esc, which cancels it; and at a job's last
  // bytes, where a key's second half may outlive the job.
  bool KeyWaiting(OracleMachine& m) override {
    if (m.jobs != job_) {
      job_ = m.jobs;
      waitIn_ = random_() % 3 == 0 ? 1 + random_() % 3000 : 0;
    }
    if (m.model.JobBytesLeft() <= 2 && Below(4) == 0) {
      lastStep_ = true;
      return true;
    }
    if (waitIn_ == 0 || --waitIn_ != 0) return false;
    waitIn_ = random_() % 2 == 0 ? 1 + random_() % 500 : 0;
    return true;
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  Keystroke Pick(std::initializer_list<Keystroke> keys) { return keys.begin()[Below(static_cast<uint32_t>(keys.size()))]; }
  void Add(Keystroke k) {
    if (planLength_ < kPlan) plan_[planLength_++] = k;
  }
  void AddText(std::string_view text) {
    for (char ch : text) Add(Plain(static_cast<uint8_t>(ch)));
  }

  // Whatever ends the session soonest from where it stands.
  Keystroke Finish(Context ctx) {
    switch (ctx) {
      case Context::PauseQuestion:
      case Context::OverwriteQuestion:
      case Context::ContinueQuestion: return Plain('N');
      default: return kEsc;
    }
  }

  Keystroke LoopKey(OracleMachine& m) {
    const uint32_t r = Below(100);
    if (r < 14) return Ext(scan::Down);
    if (r < 22) return Ext(scan::Up);
    if (r < 29) return Ext(scan::PgDn);
    if (r < 34) return Ext(scan::PgUp);
    if (r < 36) return Ext(scan::Home);
    if (r < 38) return Ext(scan::End);
    if (r < 41) return Plain(' ');
    // Ctrl forms and the folded extended codes, and some that do nothing.
    if (r < 46) {
      return Pick({Ext(scan::CtrlPgUp), Ext(scan::CtrlPgDn), Ext(scan::AltF9), Ext(scan::AltF10), Ext(scan::AltF1),
                   Ext(scan::AltF2), Ext(scan::CtrlF10), Ext(scan::AltF8), Ext(scan::ShiftF3), Ext(scan::D),
                   Ext(scan::CtrlHome), Ext(scan::CtrlEnd), Ext(scan::F1)});
    }
    if (r < 61) return Plain(static_cast<uint8_t>('1' + Below(9)));
    if (r < 69) return Plain(Below(2) ? 'F' : 'f');
    if (r < 76) return Plain(Below(2) ? 'R' : 'r');
    if (r < 80) {
      if (m.model.OutputAllowed()) {
        // The printer as the dialog will find it: mostly ready, whatever the bits that do not count.
        m.env.printerStatus = Below(8) == 0 ? static_cast<uint8_t>(random_()) : static_cast<uint8_t>(0x90 | (random_() & 0x47));
        m.env.printerOpens = Below(20) != 0;
      }
      return Plain(Below(2) ? 'P' : 'p');
    }
    return Pick({Plain('H'), Plain('Q'), Plain('0'), kEnter, Plain('v'), Plain('x'), Ext(Below(256)), Plain(static_cast<uint8_t>(32 + Below(95)))});
  }

  void EditKeys(int count) {
    for (int i = 0; i < count; ++i) {
      Add(Pick({Ext(scan::Left), Ext(scan::Right), Ext(scan::Home), Ext(scan::End), Ext(scan::Del), Ext(scan::Ins),
                Plain(8), Plain(9), Plain('~'), Plain(127), Ext(scan::F1), Plain(static_cast<uint8_t>('a' + Below(26))),
                Plain(static_cast<uint8_t>(32 + Below(94)))}));
    }
  }

  void PlanFind(OracleMachine& m) {
    const uint32_t r = Below(100);
    const size_t searched = m.model.SearchedCount();
    if (r < 55 && searched > 0) {
      // A piece of the text as the screen shows it, in either case.
      const size_t length = 1 + Below(8);
      const size_t from = Below(static_cast<uint32_t>(searched));
      for (size_t i = from; i < from + length && i < searched; ++i) {
        uint8_t ch = m.model.SearchedByte(i);
        if (ch >= 'a' && ch <= 'z' && Below(3) == 0) ch = static_cast<uint8_t>(ch - 32);
        if (ch >= 'A' && ch <= 'Z' && Below(3) == 0) ch = static_cast<uint8_t>(ch + 32);
        Add(Plain(ch));
      }
    } else if (r < 65) {
      // Enter alone keeps the last text.
    } else if (r < 75) {
      for (uint32_t i = 0, n = 1 + Below(32); i < n; ++i) Add(Plain(static_cast<uint8_t>(32 + Below(94))));
    } else if (r < 90) {
      EditKeys(1 + static_cast<int>(Below(10)));
    } else {
      Add(kEsc);
      return;
    }
    if (Below(40) == 0) {
      Add(Ext(Below(2) ? scan::Equals : scan::RightBracket));  // codes 13 and 27: the byte alone ends a field
    } else {
      Add(Below(10) == 0 ? kEsc : kEnter);
    }
  }

  void PlanPageLength(OracleMachine& m) {
    static const char* const entries[] = {"66", "13", "199", "12", "200", "0", "255", "256", " 70", "70 ",
                                          "$42", "$c8", "abc", "-5", "+20", "", "1", "54", "99999"};
    if (Below(12) == 0) {
      Add(kEsc);
      return;
    }
    if (m.model.PageLengthTries() >= 3) {
      AddText("66");
    } else {
      if (Below(6) == 0) EditKeys(1 + static_cast<int>(Below(3)));
      AddText(entries[Below(sizeof entries / sizeof *entries)]);
    }
    Add(kEnter);
  }

  void PlanFileName() {
    // Names without a slash: every file stays in the test's own folder.
    static const char* const names[] = {"out1", "OUT2.TXT", "a b", "x", ".", ".."};
    const uint32_t r = Below(100);
    if (r < 40) {
    } else if (r < 75) {
      AddText(names[Below(sizeof names / sizeof *names)]);
    } else if (r < 80) {
      Add(Ext(scan::End));
      for (int i = 0; i < 8; ++i) Add(Plain(8));
    } else if (r < 90) {
      for (int i = 0, n = 1 + static_cast<int>(Below(5)); i < n; ++i) {
        Add(Pick({Ext(scan::Left), Ext(scan::Right), Ext(scan::Home), Ext(scan::End), Ext(scan::Del), Ext(scan::Ins),
                  Plain('z'), Plain(8)}));
      }
    } else {
      Add(kEsc);
      return;
    }
    Add(kEnter);
  }

  static constexpr int kPlan = 48;
  std::mt19937_64 random_;
  uint64_t budget_;
  uint64_t breakAt_ = 0;
  Keystroke plan_[kPlan];
  int planLength_ = 0;
  int planned_ = 0;
  Context plannedFor_ = Context::Ended;
  uint64_t job_ = 0;
  uint64_t waitIn_ = 0;
  bool lastStep_ = false;
};

struct SessionResult {
  bool ok = true;
  std::string failure;
  long allocations = 0;
  uint64_t keys = 0, polls = 0, jobs = 0, files = 0, waits = 0;
};

SessionResult RunSession(const DocumentCase& c, const Document& doc, uint64_t seed, uint64_t keys) {
  std::mt19937_64 settings(seed);
  const bool mono = settings() % 5 == 0;
  const uint8_t startAttr = static_cast<uint8_t>(settings());
  RandomDriver driver(Mix(seed), keys);
  TempDir folder;  // the files the session saves, so that a replay meets the same folder
  auto machine = std::make_unique<OracleMachine>(doc, mono, startAttr, driver);
  machine->onFailure = [](const char*) { Disarm(); };
  machine->onExit = [] { Disarm(); };
  Console console(*machine);
  auto program = std::make_unique<Program>(console, doc);
  machine->viewerBottomLine = &program->vs.BottomLine;

  SessionResult result;
  try {
    RunViewer(*program, "");
  } catch (const MachineExit&) {
  } catch (const OracleFailure&) {
    result.ok = false;
    result.failure = machine->failure();
  }
  Disarm();
  result.allocations = gAllocations.load();
  result.keys = machine->keys;
  result.polls = machine->polls;
  result.jobs = machine->jobs;
  result.files = machine->filesChecked;
  result.waits = machine->waits;

  // The viewer's line index against the model's own reading of the block.
  const SessionModel& model = machine->model;
  const LineIndex& index = program->vs;
  bool same = index.TextStart == model.TextStart() && index.TextEnd == model.TextEnd() &&
              index.LineCount == model.LineCount();
  for (int n = 1; same && n <= model.LineCount() + 1; ++n) same = index.LineStart[n] == model.LineStart(n);
  if (result.ok && !same) {
    result.ok = false;
    result.failure = std::string("the line index differs from the model's on ") + c.name;
  }
  return result;
}

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 0) : otherwise;
}

// About a million keys over all documents.
uint64_t KeysPerDocument() { return EnvNumber("TEXTSHOW_SESSION_KEYS", 1000000 / Documents().size()); }

class session_oracle : public testing::TestWithParam<size_t> {};

TEST_P(session_oracle, random_sessions) {
  const size_t index = GetParam();
  const DocumentCase& c = Documents()[index];
  TestDocument document(c.text, c.capacity);
  document.Colours(c.colours.status, c.colours.normal, c.colours.highlight);

  const uint64_t replay = EnvNumber("TEXTSHOW_SESSION_SEED", 0);
  const uint64_t target = replay != 0 ? 1 : KeysPerDocument();
  uint64_t keys = 0, polls = 0, jobs = 0, files = 0, waits = 0, sessions = 0;
  for (uint64_t i = 0; keys < target; ++i) {
    const uint64_t seed = replay != 0 ? replay : Mix(20240611ull * 1000 + index * 100000 + i);
    const uint64_t length = 1 + seed % 3000;
    const SessionResult r = RunSession(c, document, seed, length);
    ++sessions;
    keys += r.keys;
    polls += r.polls;
    jobs += r.jobs;
    files += r.files;
    waits += r.waits;
    const std::string replayHint = "replay: TEXTSHOW_SESSION_SEED=" + std::to_string(seed) +
                                   " tests/test_viewer --gtest_filter='*session_oracle.random_sessions/" + c.name + "'";
    ASSERT_TRUE(r.ok) << c.name << ", seed " << seed << ": " << r.failure << "\n" << replayHint;
    ASSERT_EQ(r.allocations, 0) << c.name << ", seed " << seed << ": allocations after start-up\n" << replayHint;
    if (replay != 0) break;
  }
  std::printf("[ session ] %s: %llu sessions, %llu keys, %llu polls, %llu jobs, %llu files compared, %llu messages\n",
              c.name, static_cast<unsigned long long>(sessions), static_cast<unsigned long long>(keys),
              static_cast<unsigned long long>(polls), static_cast<unsigned long long>(jobs),
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(waits));
}

INSTANTIATE_TEST_SUITE_P(Documents, session_oracle, testing::Range<size_t>(0, Documents().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(Documents()[info.param].name); });

// ---- No heap over a whole session ------------------------------------------------------------

class CountingMachine : public FixedMachine {
 protected:
  void OnKeyRead() override {
    if (keyReads == 1) Arm();
  }
  void OnExit(int, bool) override { Disarm(); }
};

// The file a save writes: the text after the header, links gone (the codes behind a mark stay),
// tabs as eight blanks, CR LF line ends.
std::string SavedText(const std::string& text) {
  std::string out;
  size_t p = text.find('\r') + 1;
  while (p < text.size()) {
    const char b = text[p];
    if (b == '\x0f') {
      ++p;
      while (p < text.size() && std::string_view("\x03\x04\x05\x06\x10\x11").find(text[p]) != std::string_view::npos) out += text[p++];
      while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
      continue;
    }
    out += b == '\t' ? std::string(8, ' ') : b == '\r' ? std::string("\r\n") : std::string(1, b);
    ++p;
  }
  return out;
}

// The zero below means something only if the counter sees what the viewer could call.
TEST(session_memory, the_counter_sees_every_way_to_allocate) {
  void* (*volatile allocate)(size_t) = std::malloc;
  void* (*volatile allocateZeroed)(size_t, size_t) = std::calloc;
  void* (*volatile reallocate)(void*, size_t) = std::realloc;
  Arm();
  void* a = allocate(16);
  void* b = allocateZeroed(4, 4);
  b = reallocate(b, 4096);
  std::string* s = new std::string(100, 'x');
  asm volatile("" : : "r"(s) : "memory");
  const long counted = gAllocations.load();
  Disarm();
  std::free(a);
  std::free(b);
  delete s;
  EXPECT_GE(counted, 4);
}

TEST(session_memory, no_heap_after_start_up_printing_and_saving_included) {
  const std::string text = Links();
  TestDocument document(text);
  TempDir folder;
  auto m = std::make_unique<CountingMachine>();
  constexpr uint32_t kWholeJob = 1000000;  // polls that find no key: the job runs to its end
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 30; ++i) m->Ext(scan::Down);
    m->Ext(scan::PgDn);
    m->Ext(scan::PgDn);
    m->Ext(scan::Up);
    m->Ext(scan::End);
    m->Ext(scan::PgUp);
    m->Ext(scan::CtrlPgUp);
    m->Ext(scan::CtrlPgDn);
    m->Ext(scan::Home);
    m->Type("1");  // an entry on the page
    m->Ext(scan::Home);
    m->Type("34");  // line 0 and a line past the end: refused, with a bell
    m->Type("f");
    m->Type("menu");
    m->Enter();
    m->Type("rrrrr");
    m->Type("F");
    m->Type("no such text");
    m->Enter();
    m->Type("f");
    m->Esc();
    // To the printer, page length 66, no pause.
    m->Type("pP");
    m->Enter();
    m->Type("n");
    m->Pause(kWholeJob);
    // To a new file, then over it again.
    const std::string name = "saved" + std::to_string(round) + ".txt";
    m->Type("pF");
    m->Type(name);
    m->Enter();
    m->Pause(kWholeJob);
    m->Type("pf");
    m->Type(name);
    m->Enter();
    m->Type("y");
    m->Pause(kWholeJob);
    // The printer again, page length 20 and a pause after each page: two pages more, then No.
    m->Type("pp");
    m->Type("20");
    m->Enter();
    m->Type("y");
    m->Pause(kWholeJob);
    m->Type("y");
    m->Pause(kWholeJob);
    m->Type("y");
    m->Pause(kWholeJob);
    m->Type("n");
  }
  m->Esc();
  constexpr size_t kPauses = 6 * 6;
  const size_t keys = m->StepsLeft() - kPauses;

  Console console(*m);
  auto program = std::make_unique<Program>(console, document);
  int code = -1;
  try {
    RunViewer(*program, "");
  } catch (const MachineExit& end) {
    code = end.code;
  } catch (const KeysExhausted&) {
  }
  Disarm();
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(m->StepsLeft(), 0u);
  EXPECT_EQ(m->keyReads, keys);
  EXPECT_EQ(m->bells, 6 * 2);            // the two refused links
  EXPECT_EQ(m->waits, 6u * 3);           // and "NOT FOUND"
  EXPECT_EQ(m->printerOpenCount, 12);
  // The first job's stream: the page length, then the first page's header.
  const std::string printed(reinterpret_cast<const char*>(m->printerHead), std::min<size_t>(m->printed.count, FixedMachine::kPrinterHead));
  EXPECT_EQ(printed.substr(0, 3), "\x1b" "C" "\x42");
  EXPECT_EQ(printed.substr(3, Header(1).size()), Header(1));
  for (int round = 0; round < 6; ++round) {
    EXPECT_EQ(ReadFile(folder.path() / ("saved" + std::to_string(round) + ".txt")), SavedText(text)) << round;
  }
}

}  // namespace
}  // namespace textshow
