// The search through a full 20000-byte document and the menu-link scan, each with a count of
// heap allocations per run (it must be 0: nothing is allocated while the program runs).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "document/block.h"
#include "screen/console.h"
#include "support/test_machine.h"
#include "viewer/links.h"
#include "viewer/program.h"
#include "viewer/search.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation is counted. The pair is malloc and free; GCC cannot see that the two
// replacements belong together and warns about the pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace textshow {
namespace {

constexpr uint16_t kCapacity = 20000;

// A machine that shows nothing and never waits, so that only the viewer's own work is timed.
class QuietMachine : public test::TestMachine {
 public:
  QuietMachine() { printerOpens = false; }
  void Present(const VideoFrame&) override {}
  Keystroke ReadKeystroke() override { return Keystroke{13, scan::Enter}; }
  bool KeystrokeWaiting() override { return false; }
  void DiscardKeystrokes() override {}
  bool PrinterWrite(const uint8_t*, size_t) override { return false; }
};

// A full block of menu-like lines: a tab, a highlighted key digit with its link, words, codes
// inside words, page numbers; the search text occurs only where `needle` puts it. Key digits
// run from 1 to 8; only line `nineOnLine` has the key 9.
struct FullDocument {
  uint8_t text[kCapacity];
  Document doc;

  explicit FullDocument(const char* needle = nullptr, int nineOnLine = 0) {
    std::string t = "#Benchmark\r";
    for (int line = 1; t.size() < kCapacity - 200; ++line) {
      t += "\t\x06";
      t += static_cast<char>(line == nineOnLine ? '9' : '1' + line % 8);
      t += "\x05\x0F" + std::to_string(1 + line % 200);
      t += " Sales figures for the n\x03orth\x04ern region, quarter " + std::to_string(line % 4 + 1) +
           ", page " + std::to_string(line) + "\r";
    }
    if (needle) t += std::string(needle) + "\r";
    while (t.size() < kCapacity - 1) t.insert(t.size() - 1, "a");
    std::memcpy(text, t.data(), kCapacity);
    doc.text = text;
    doc.capacity = kCapacity;
    doc.storedLength = static_cast<uint16_t>(t.size() + 1);
  }
};

struct Viewer {
  QuietMachine machine;
  Console console{machine};
  Program p;

  explicit Viewer(const Document& doc) : p(console, doc) {
    ScreenStartup(console);
    p.colours = ColourSet{0x4C, 0x40, 0x3B};
    BuildLineIndex(doc, p.vs);
    p.vs.BottomLine = 23;
  }
};

void Allocations(benchmark::State& state, long before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// The scan alone over the whole text, for a text that is not there.
void BM_ScanWholeTextNotFound(benchmark::State& state) {
  static const FullDocument full;
  Viewer v(full.doc);
  const long before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindOccurrence(v.p, "NORTHERN REGIONS", v.p.vs.TextStart));
  }
  Allocations(state, before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_ScanWholeTextNotFound)->Unit(benchmark::kMicrosecond);

// Many partial matches: the text ends in a long run of "a", and the 28-character pattern is
// 27 "a" and a "b" that comes only at the very end.
void BM_ScanPartialMatchesEverywhere(benchmark::State& state) {
  static uint8_t worst[kCapacity];
  std::memset(worst, 'a', kCapacity);
  worst[kCapacity - 2] = 'b';
  worst[kCapacity - 1] = '\r';
  Document doc;
  doc.text = worst;
  doc.capacity = kCapacity;
  doc.storedLength = kCapacity + 1;
  Viewer v(doc);
  const std::string pattern = std::string(27, 'A') + "B";
  const long before = allocations.load();
  for (auto _ : state) {
    const auto match = FindOccurrence(v.p, pattern, 1);
    if (!match || match->last != kCapacity - 1) state.SkipWithError("the occurrence at the end was not found");
    benchmark::DoNotOptimize(match);
  }
  Allocations(state, before);
}
BENCHMARK(BM_ScanPartialMatchesEverywhere)->Unit(benchmark::kMicrosecond);

// The whole Repeat command: the scan to the last line, the page drawn and the overlay.
void BM_RepeatFindsTheLastLine(benchmark::State& state) {
  static const FullDocument full("the needle at the end");
  Viewer v(full.doc);
  v.p.SearchText.Assign("Needle");
  v.p.prompts.EditOk = true;
  const long before = allocations.load();
  for (auto _ : state) {
    v.p.vs.MatchFound = false;
    FindText(v.p, FindCommand::Repeat);
  }
  Allocations(state, before);
  if (v.p.vs.BottomLine < v.p.vs.LineCount) state.SkipWithError("the last line was not reached");
}
BENCHMARK(BM_RepeatFindsTheLastLine)->Unit(benchmark::kMicrosecond);

// The whole Repeat command that finds nothing: the full scan and the NOT FOUND message.
void BM_RepeatNotFound(benchmark::State& state) {
  static const FullDocument full;
  Viewer v(full.doc);
  v.p.SearchText.Assign("southern");
  v.p.prompts.EditOk = true;
  const long before = allocations.load();
  for (auto _ : state) FindText(v.p, FindCommand::Repeat);
  Allocations(state, before);
}
BENCHMARK(BM_RepeatNotFound)->Unit(benchmark::kMicrosecond);

// A digit pressed in the middle of the document: the scan passes the page numbers' ordinary
// digits on 23 lines, finds the entry on the 24th line and draws the target page.
void BM_FollowLinkOnThe24thLine(benchmark::State& state) {
  static const FullDocument full(nullptr, 123);
  Viewer v(full.doc);
  const long before = allocations.load();
  for (auto _ : state) {
    v.p.vs.BottomLine = 122;  // lines 100 to 122 on the page
    FollowLink(v.p, '9');
  }
  Allocations(state, before);
  // Line 123 links to line 124.
  if (v.p.vs.BottomLine != 124 + 22) state.SkipWithError("the entry was not followed");
}
BENCHMARK(BM_FollowLinkOnThe24thLine)->Unit(benchmark::kMicrosecond);

// A digit with no entry on the page: the scan runs to the 24th CR and nothing is drawn.
void BM_FollowLinkNoEntry(benchmark::State& state) {
  static const FullDocument full;
  Viewer v(full.doc);
  const long before = allocations.load();
  for (auto _ : state) {
    v.p.vs.BottomLine = 122;
    FollowLink(v.p, '9');  // no line has the key 9
  }
  Allocations(state, before);
  if (v.p.vs.BottomLine != 122) state.SkipWithError("a page was drawn");
}
BENCHMARK(BM_FollowLinkNoEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace textshow

BENCHMARK_MAIN();
