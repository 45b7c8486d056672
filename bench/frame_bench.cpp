// Time and bytes per frame of the terminal's frame writer: a full first page, a one-row change,
// a one-row scroll and a page change, in 16 colours and in truecolor, with and without the erase
// of blank row tails.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/posix/frame.h"

namespace textshow {
namespace {

void Put(VideoFrame& f, int column, int row, std::string_view text, uint8_t attr) {
  for (char ch : text) {
    if (column > kScreenColumns) break;
    f.cells[VideoFrame::Offset(column, row)] = static_cast<uint8_t>(ch);
    f.cells[VideoFrame::Offset(column, row) + 1] = attr;
    ++column;
  }
}

// A page as the viewer draws one: a title row, 23 rows of text with a highlighted word here and
// there and some short lines, and the key-help row.
VideoFrame Page(int firstLine, const char* status = " More.. \"F\"ind, \"R\"epeat, \x18/\x19, PgUp/PgDn, Esc to exit") {
  VideoFrame f;
  for (int row = 1; row <= kScreenRows; ++row) Put(f, 1, row, std::string(80, ' '), row == 1 ? 0x3B : row == 25 ? 0x70 : 0x17);
  Put(f, 1, 1, "textshow - the manual", 0x3B);
  for (int row = 2; row <= 24; ++row) {
    const int line = firstLine + row - 2;
    if (line % 5 == 0) continue;  // an empty line
    std::string text = " Line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog, again";
    Put(f, 1, row, text.substr(0, 40 + line % 37), 0x17);
    if (line % 3 == 0) Put(f, 12, row, "highlighted", 0x1E);
  }
  Put(f, 1, 25, status, 0x70);
  f.cursorStartLine = 14;
  f.cursorEndLine = 0;
  f.blinkEnabled = false;
  return f;
}

struct Setup {
  ColourMode mode;
  bool erase;
};

std::unique_ptr<FrameWriter> Writer(Setup setup) {
  TerminalCapabilities caps;
  caps.colourMode = setup.mode;
  caps.utf8 = true;
  caps.fills = FillModel::All(setup.erase ? Fill::Current : Fill::Default);
  return std::make_unique<FrameWriter>(caps);
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void FullFirstPage(benchmark::State& state, Setup setup) {
  auto w = Writer(setup);
  const VideoFrame page = Page(1);
  size_t bytes = 0;
  for (auto _ : state) {
    w->Invalidate();
    bytes += w->Render(page).size();
  }
  Report(state, bytes);
}

// Alternates between two frames, so that every iteration writes the difference.
void Alternate(benchmark::State& state, Setup setup, const VideoFrame& a, const VideoFrame& b) {
  auto w = Writer(setup);
  w->Render(a);
  size_t bytes = 0;
  bool toB = true;
  for (auto _ : state) {
    bytes += w->Render(toB ? b : a).size();
    toB = !toB;
  }
  Report(state, bytes);
}

void OneRowChange(benchmark::State& state, Setup setup) {
  VideoFrame b = Page(1);
  Put(b, 1, 12, " A different line of text replaces the one that stood in this row", 0x17);
  Alternate(state, setup, Page(1), b);
}

// The text rows move up by one and back down, as the viewer's line scroll tells them.
void OneRowScroll(benchmark::State& state, Setup setup) {
  VideoFrame down = Page(1);
  down.scroll = RowScroll{RowScroll::Kind::Down, 2, 24, 1};
  VideoFrame up = Page(2);
  up.scroll = RowScroll{RowScroll::Kind::Up, 2, 24, 1};
  Alternate(state, setup, down, up);
}

void PageChange(benchmark::State& state, Setup setup) {
  Alternate(state, setup, Page(1), Page(24));
}

BENCHMARK_CAPTURE(FullFirstPage, ansi16, Setup{ColourMode::Ansi16, false});
BENCHMARK_CAPTURE(FullFirstPage, truecolor, Setup{ColourMode::TrueColour, false});
BENCHMARK_CAPTURE(FullFirstPage, truecolor_erase, Setup{ColourMode::TrueColour, true});
BENCHMARK_CAPTURE(OneRowChange, ansi16, Setup{ColourMode::Ansi16, false});
BENCHMARK_CAPTURE(OneRowChange, truecolor, Setup{ColourMode::TrueColour, false});
BENCHMARK_CAPTURE(OneRowChange, truecolor_erase, Setup{ColourMode::TrueColour, true});
BENCHMARK_CAPTURE(OneRowScroll, ansi16, Setup{ColourMode::Ansi16, false});
BENCHMARK_CAPTURE(OneRowScroll, truecolor, Setup{ColourMode::TrueColour, false});
BENCHMARK_CAPTURE(OneRowScroll, truecolor_erase, Setup{ColourMode::TrueColour, true});
BENCHMARK_CAPTURE(PageChange, ansi16, Setup{ColourMode::Ansi16, false});
BENCHMARK_CAPTURE(PageChange, truecolor, Setup{ColourMode::TrueColour, false});
BENCHMARK_CAPTURE(PageChange, truecolor_erase, Setup{ColourMode::TrueColour, true});

}  // namespace
}  // namespace textshow

BENCHMARK_MAIN();
