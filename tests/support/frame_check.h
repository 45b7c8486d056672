// What the frame tests check on the model terminal: that it shows a frame as a fresh redraw of
// the frame would, and took every byte as intended on the way; the terminals they write for, and
// what the frames' output writes to standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/frame.h"
#include "support/vt_replay.h"

namespace textshow::test {

// A terminal of the mode: UTF-8, and with `erase` one that erases in the current pen.
inline TerminalCapabilities Caps(ColourMode mode, bool utf8 = true, bool erase = false) {
  TerminalCapabilities caps;
  caps.colourMode = mode;
  caps.utf8 = utf8;
  caps.fills = FillModel::All(erase ? Fill::Current : Fill::Default);
  return caps;
}

// What FrameOutput writes to standard output, caught in a pipe.
class CapturedOutput {
 public:
  CapturedOutput() {
    if (pipe2(ends_, O_NONBLOCK) != 0) return;
    saved_ = dup(STDOUT_FILENO);
    dup2(ends_[1], STDOUT_FILENO);
  }
  ~CapturedOutput() {
    Restore();
    close(ends_[0]);
  }
  std::string Take() {
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
  }
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(ends_[1]);
    saved_ = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

inline void ExpectShows(const VtReplay& vt, const VideoFrame& f) {
  EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
  VtReplay full;
  full.Feed(FrameWriter(Caps(ColourMode::Ansi16)).Render(f));
  for (int row = 1; row <= VtReplay::kRows; ++row) EXPECT_EQ(vt.RowGlyphs(row), full.RowGlyphs(row)) << "row " << row;
}

}  // namespace textshow::test
