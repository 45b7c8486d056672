// The frame writer: keeps a copy of what the terminal shows and turns the next frame into the
// bytes that change only what differs, with the shortest cursor moves and SGR changes, and the
// rows the frame says moved as a scroll of the terminal's region.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/colour.h"
#include "platform/machine.h"

namespace textshow {

class FrameWriter {
 public:
  // cursorShapes: the terminal takes DECSCUSR (the Linux console prints it instead).
  // eraseInPen: an erase fills with the current background colour, so that a row's blank tail
  // can be sent as one erase.
  FrameWriter(ColourMode mode, bool utf8, bool cursorShapes = true, bool eraseInPen = false);

  // The terminal's contents, pen, cursor and scroll region are unknown (a new screen, a resize,
  // a return from a stop): the next frame clears the screen and draws every cell.
  void Invalidate();

  // The bytes that bring the terminal from the frame shown to `frame`, with `prefix` in front.
  // Empty when nothing changes. The frame's scroll must tell how its rows moved since the frame
  // rendered last. The view lives until the next call.
  std::string_view Render(const VideoFrame& frame, std::string_view prefix = {});

  // Whether a cursor shape was ever sent, so that the terminal's own must come back at the end.
  bool ShapeSent() const { return shapeEverSent_; }

 private:
  static constexpr uint32_t kUnknownCell = 0xFFFFFFFF;
  static constexpr int kMaxCellBytes = 16 + kMaxSgrBytes + 4;
  static constexpr int kMaxBytes = 512 + kScreenColumns * kScreenRows * (kMaxCellBytes + 8);

  void ComputeKeys(const VideoFrame& frame);  // the frame's cells as keys into back_
  void MoveRows(const RowScroll& scroll);
  int ChangedCells(int top, int bottom, int shift) const;
  void ScrollRegion(int top, int bottom, int rows, bool up);
  struct Seq;
  void MoveTo(int row, int column);
  Seq PlanMove(int row, int column) const;
  void WriteMove(int row, int column);
  int RewriteBytes(int row, int from, int to) const;
  bool EraseTail(int row, int column);
  void SetPen(const Pen& pen);
  void PutCell(uint32_t key, int row, int column);
  void Put(std::string_view s);
  void PutChar(char ch) { buffer_[length_++] = ch; }
  void PutNumber(int n);

  ColourMode mode_;
  bool utf8_;
  bool cursorShapes_;
  bool eraseInPen_;
  std::array<Pen, 256> pens_[2];      // per attribute, with blinking off [0] and on [1]
  std::array<bool, 256> hidden_{};    // monochrome blanks
  std::array<uint32_t, kScreenColumns * kScreenRows> front_;  // what the terminal shows
  std::array<uint32_t, kScreenColumns * kScreenRows> back_;   // the frame being written
  bool invalid_ = true;
  Pen pen_;
  int row_ = 1;
  int column_ = 1;  // 0: unknown (after the last column the cursor may wait to wrap)
  int regionTop_ = 1;  // the scroll region's margins
  int regionBottom_ = kScreenRows;
  int cursorShown_ = -1;  // -1 unknown
  bool shapeSent_ = false;
  bool shapeEverSent_ = false;
  std::array<char, kMaxBytes> buffer_;
  size_t length_ = 0;
};

}  // namespace textshow
