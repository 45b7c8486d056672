// The machine's shared parts as every platform gets them: the key queue with the break and an
// Esc behind a full queue, the ending cleanup run once, the PC's keystrokes by name, and the
// small-window rule.
#include <gtest/gtest.h>

#include "machine/ending_cleanup.h"
#include "machine/key_queue.h"
#include "machine/pc_keys.h"
#include "machine/scan_codes.h"
#include "machine/window_fit.h"

namespace textshow::test {
namespace {

constexpr Keystroke kX{'x', scan::X}, kEsc{27, scan::Esc};

// Leaves no free place, so the next key pushed is one that finds the queue full.
void Fill(KeyQueue& q) {
  while (!q.Full()) q.Push(kX);
}

// The ten keys pushed beyond kSize must vanish without displacing older ones: Take gives 0, 1, 2
// and so on up to kSize - 1. The numbers travel in a byte, so the comparison holds for a kSize of
// up to 256.
TEST(KeyQueue, KeysInOrderAndLostBehindAFullQueue) {
  KeyQueue q;
  for (int i = 0; i < KeyQueue::kSize + 10; ++i) q.Push(Keystroke{static_cast<uint8_t>(i), 0});
  ASSERT_TRUE(q.Full());
  for (int i = 0; i < KeyQueue::kSize; ++i) EXPECT_EQ(q.Take().character, i);
  EXPECT_TRUE(q.Empty());
}

// The same steps with room and without. In a full queue the Esc gets no place among the keys, yet
// it must still be reported and taken once.
TEST(KeyQueue, TheBreakAndAnEscBehindAFullQueueAreKept) {
  struct Case {
    const char* name;
    bool full;
  };
  for (const Case c : {Case{"room", false}, Case{"full", true}}) {
    KeyQueue q;
    if (c.full) Fill(q);
    q.Push(kEsc);
    q.PushBreak();
    EXPECT_TRUE(q.BreakPending()) << c.name;
    EXPECT_TRUE(q.HasEscape()) << c.name;
    EXPECT_TRUE(q.TakeEscape()) << c.name;
    EXPECT_FALSE(q.HasEscape()) << c.name;
    EXPECT_TRUE(q.TakeBreak()) << c.name;
    EXPECT_FALSE(q.TakeBreak()) << c.name << ": once per break";
    // With room, the Esc was queued and has been taken out again. When full, taking the remembered
    // Esc must not remove one of the waiting keys, so the queue stays full.
    EXPECT_EQ(q.Full(), c.full) << c.name;
  }
}

TEST(KeyQueue, TakingAKeyForgetsTheLostEscAndClearingKeepsTheBreak) {
  KeyQueue q;
  Fill(q);
  q.Push(kEsc);
  q.Take();
  EXPECT_FALSE(q.HasEscape()) << "the Esc was lost with the keys behind the full queue";
  // Fills the place Take freed, so that the Esc after it again meets a full queue and Clear has a
  // remembered Esc to forget.
  q.Push(kX);
  q.Push(kEsc);
  q.PushBreak();
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.HasEscape());
  EXPECT_TRUE(q.BreakPending());
}

// From a, Esc, b, Esc the first Esc goes and a, b, Esc remain; the second is still an ordinary key
// for Take.
TEST(KeyQueue, TakeEscapeRemovesTheFirstEscAndKeepsTheOrder) {
  KeyQueue q;
  for (const Keystroke k : {Keystroke{'a', scan::A}, kEsc, Keystroke{'b', scan::B}, kEsc}) q.Push(k);
  EXPECT_TRUE(q.TakeEscape());
  EXPECT_EQ(q.Take().character, 'a');
  EXPECT_EQ(q.Take().character, 'b');
  EXPECT_EQ(q.Take().character, 27);
  EXPECT_TRUE(q.Empty());
}

// The second Run finds nothing to do, so the count stays at 1. Set arms the cleanup afresh after a
// run, and setting null disarms it, which the third Run shows. The lambda captures nothing, so the
// counter reaches it through the context pointer.
TEST(EndingCleanup, RunsOnceAndNotOnceRemoved) {
  int runs = 0;
  auto count = [](void* context) { ++*static_cast<int*>(context); };
  EndingCleanup cleanup;
  cleanup.Set(count, &runs);
  EXPECT_TRUE(cleanup.Armed());
  cleanup.Run();
  cleanup.Run();
  EXPECT_EQ(runs, 1);
  cleanup.Set(count, &runs);
  cleanup.Set(nullptr, nullptr);
  cleanup.Run();
  EXPECT_EQ(runs, 1);
}

// As the PC's BIOS gives them: Alt before Ctrl before Shift.
TEST(PcKeys, GreyAndFunctionKeysWithTheirModifiers) {
  struct Case {
    const char* name;
    Keystroke got, want;
  };
  // The fields stand in the order shift, ctrl, alt. The ctrlAlt rows expect the Alt codes, 155 for
  // Left and 140 for F12, which pins down that Alt wins over Ctrl.
  const pc::Modifiers none{}, shift{true, false, false}, ctrl{false, true, false}, alt{false, false, true},
      ctrlAlt{false, true, true};
  const Case cases[] = {
      {"Up", pc::GreyKeystroke(pc::GreyKey::Up, none), {0, scan::Up}},
      {"Shift+Up", pc::GreyKeystroke(pc::GreyKey::Up, shift), {0, scan::Up}},
      {"Ctrl+PgUp", pc::GreyKeystroke(pc::GreyKey::PgUp, ctrl), {0, scan::CtrlPgUp}},
      {"Alt+Home", pc::GreyKeystroke(pc::GreyKey::Home, alt), {0, 151}},
      {"Alt+Del", pc::GreyKeystroke(pc::GreyKey::Del, alt), {0, 163}},
      {"Ctrl+Alt+Left", pc::GreyKeystroke(pc::GreyKey::Left, ctrlAlt), {0, 155}},
      {"F1", pc::FunctionKeystroke(1, none), {0, 59}},
      {"Shift+F10", pc::FunctionKeystroke(10, shift), {0, 93}},
      {"Ctrl+F11", pc::FunctionKeystroke(11, ctrl), {0, 137}},
      {"Ctrl+Alt+F12", pc::FunctionKeystroke(12, ctrlAlt), {0, 140}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.character, c.want.character) << c.name;
    EXPECT_EQ(c.got.scan, c.want.scan) << c.name;
  }
}

TEST(PcKeys, TypedCharactersAndAltWithThem) {
  struct Case {
    uint8_t ascii, scan, alt;  // alt: 0 where the BIOS gives no Alt code of its own
  };
  // A letter's Alt code is its scan code; for the row from 1 to = it is the scan code plus 118, so
  // 1 gives 2 + 118 = 120 and = gives 13 + 118 = 131. The ! shares the scan code of 1 but has no
  // Alt code, while Q has the same one as q. 17 and 30 are the control characters of Q and 6,
  // found under those keys' scan codes.
  const Case cases[] = {{'q', 16, 16}, {'Q', 16, 16}, {'m', 50, 50}, {17, 16, 0},  {'1', 2, 120}, {'!', 2, 0},
                        {'0', 11, 129}, {'-', 12, 130}, {'=', 13, 131}, {'/', 53, 0}, {' ', 57, 0},  {13, 28, 0},
                        {27, 1, 0},     {127, 14, 0},   {30, 7, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(pc::Typed(c.ascii).scan, c.scan) << int(c.ascii);
    EXPECT_EQ(pc::Typed(c.ascii).character, c.ascii) << int(c.ascii);
    EXPECT_EQ(pc::AltCode(c.ascii), c.alt) << int(c.ascii);
  }
  // A character beyond ASCII belongs to no key of the table and gives 0.
  EXPECT_EQ(pc::ScanOf(0x80), 0);
}

TEST(WindowFit, WholeWithoutTheTitleRowOrNotAtAll) {
  struct Case {
    int columns, rows;
    bool fits;
    int firstRow;
  };
  // With 24 rows the screen is shown from its row 2, and rows 2 to 25 fill the window exactly.
  // Larger windows fit from row 1. One column or row too few fails, and firstRow then stays 1.
  const Case cases[] = {{80, 25, true, 1}, {132, 50, true, 1}, {80, 24, true, 2}, {200, 24, true, 2},
                        {79, 25, false, 1}, {80, 23, false, 1}, {1, 1, false, 1}};
  for (const Case& c : cases) {
    const WindowFit fit = FitScreen(c.columns, c.rows);
    EXPECT_EQ(fit.fits, c.fits) << c.columns << " x " << c.rows;
    EXPECT_EQ(fit.firstRow, c.firstRow) << c.columns << " x " << c.rows;
  }
}

}  // namespace
}  // namespace textshow::test
