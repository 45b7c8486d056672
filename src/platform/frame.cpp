#include "platform/frame.h"

#include <cstring>

#include "document/cp437.h"
#include "platform/decimal.h"
#include "platform/glyphs.h"

namespace textshow {
namespace {

int Index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }

}  // namespace

// A short escape sequence being put together.
struct FrameWriter::Seq {
  char s[32];
  int n = 0;
  void Add(std::string_view text) {
    std::memcpy(s + n, text.data(), text.size());
    n += static_cast<int>(text.size());
  }
  void Number(int v) {
    const Decimal d(static_cast<uint64_t>(v));
    Add(std::string_view(d.digits, d.length));
  }
  // CSI with an optional count (omitted when 1) and a final byte.
  void Csi(int count, char final) {
    Add("\x1b[");
    if (count != 1) Number(count);
    s[n++] = final;
  }
};

FrameWriter::FrameWriter(ColourMode mode, bool utf8, bool cursorShapes, bool eraseInPen)
    : mode_(mode), utf8_(utf8), cursorShapes_(cursorShapes), eraseInPen_(eraseInPen) {
  for (int blink = 0; blink < 2; ++blink) {
    for (int a = 0; a < 256; ++a) {
      bool hidden = false;
      pens_[blink][a] = PenFor(static_cast<uint8_t>(a), blink != 0, mode, &hidden);
      hidden_[a] = hidden;
    }
  }
  front_.fill(kUnknownCell);
  back_.fill(kUnknownCell);
}

void FrameWriter::Invalidate() {
  invalid_ = true;
  cursorShown_ = -1;
  shapeSent_ = false;
}

void FrameWriter::ComputeKeys(const VideoFrame& frame) {
  // Bit 7 reads differently with blinking on and off; the key tells them apart.
  const uint32_t blinkBit = frame.blinkEnabled ? 1u << 16 : 0;
  const uint8_t* cells = frame.cells.data();
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    const uint8_t ch = cells[2 * i];
    const uint8_t attr = cells[2 * i + 1];
    const uint32_t blink = (attr & 0x80) ? blinkBit : 0;
    back_[i] = (hidden_[attr] ? uint32_t{' '} : ch) | (uint32_t{attr} << 8) | blink;
  }
}

void FrameWriter::Put(std::string_view s) {
  if (s.empty()) return;  // an empty view may have no data pointer
  std::memcpy(buffer_.data() + length_, s.data(), s.size());
  length_ += s.size();
}

void FrameWriter::PutNumber(int n) {
  const Decimal d(static_cast<uint64_t>(n));
  Put(std::string_view(d.digits, d.length));
}

void FrameWriter::SetPen(const Pen& pen) {
  if (pen == pen_) return;
  length_ += WriteSgrDelta(pen_, pen, mode_, buffer_.data() + length_);
  pen_ = pen;
}

void FrameWriter::PutCell(uint32_t key, int row, int column) {
  SetPen(pens_[(key >> 16) & 1][(key >> 8) & 0xFF]);
  const uint8_t ch = key & 0xFF;
  if (!utf8_) {
    PutChar(AsciiGlyph(ch));
  } else if (ch >= 0x20 && ch < 0x7F) {
    PutChar(static_cast<char>(ch));  // printable ASCII is its own glyph
  } else {
    Put(Utf8Glyph(ch));
  }
  front_[Index(row, column)] = key;
  column_ = column == kScreenColumns ? 0 : column + 1;
}

// The bytes of the glyphs of cells [from, to) of a row when all of them stand unchanged in the
// current pen (so that writing them again changes nothing), else -1.
int FrameWriter::RewriteBytes(int row, int from, int to) const {
  int bytes = 0;
  for (int c = from; c < to; ++c) {
    const uint32_t key = back_[Index(row, c)];
    if (front_[Index(row, c)] != key || !(pens_[(key >> 16) & 1][(key >> 8) & 0xFF] == pen_)) return -1;
    bytes += utf8_ ? static_cast<int>(Utf8Glyph(key & 0xFF).size()) : 1;
  }
  return bytes;
}

// From the changed cell at (row, column) to the end of the row: when all of it is blank in one
// attribute, one erase costs less than the blanks. Underline and reverse video would not show
// on erased cells, so those pens are written out.
bool FrameWriter::EraseTail(int row, int column) {
  constexpr int kEraseBytes = 3;
  const uint32_t key = back_[Index(row, column)];
  if ((key & 0xFF) != ' ') return false;
  const Pen& pen = pens_[(key >> 16) & 1][(key >> 8) & 0xFF];
  if (pen.underline || pen.reverse) return false;
  int changed = 0;
  for (int c = column; c <= kScreenColumns; ++c) {
    if (back_[Index(row, c)] != key) return false;
    changed += front_[Index(row, c)] != key;
  }
  if (changed <= kEraseBytes) return false;
  MoveTo(row, column);
  SetPen(pen);
  Put("\x1b[K");
  std::fill(&front_[Index(row, column)], &front_[Index(row, kScreenColumns)] + 1, key);
  return true;
}

void FrameWriter::MoveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  // A few unchanged cells in the current pen cost less to write again than a move over them:
  // from where the cursor stands in its row, or from the first column of another row.
  constexpr int kMaxRewrite = 4;
  const int moveBytes = PlanMove(row, column).n;
  if (row == row_ && column_ != 0 && column > column_ && column - column_ <= kMaxRewrite) {
    const int bytes = RewriteBytes(row, column_, column);
    if (bytes >= 0 && bytes < moveBytes) {
      while (column_ < column) PutCell(back_[Index(row, column_)], row, column_);
      return;
    }
  }
  if (column > 1 && column <= 1 + kMaxRewrite) {
    const int bytes = RewriteBytes(row, 1, column);
    if (bytes >= 0 && PlanMove(row, 1).n + bytes < moveBytes) {
      WriteMove(row, 1);
      while (column_ < column) PutCell(back_[Index(row, column_)], row, column_);
      return;
    }
  }
  WriteMove(row, column);
}

// The shortest sequence that takes the cursor from where it stands to (row, column).
FrameWriter::Seq FrameWriter::PlanMove(int row, int column) const {
  // Absolute: CUP, with the parts that are 1 left out.
  Seq best;
  best.Add("\x1b[");
  if (row != 1 || column != 1) best.Number(row);
  if (column != 1) {
    best.Add(";");
    best.Number(column);
  }
  best.Add("H");

  // Relative: a vertical part that keeps the column, then a horizontal part. Inside a scroll
  // region the relative vertical moves stop at its margins, so they are used only within it.
  Seq vertical;
  if (row != row_) {
    const bool inRegion = row >= regionTop_ && row <= regionBottom_ && row_ >= regionTop_ && row_ <= regionBottom_;
    Seq absolute;
    absolute.Csi(row, 'd');
    if (inRegion) {
      if (row == row_ + 1) {
        vertical.Add("\n");
      } else if (row == row_ - 1) {
        vertical.Add("\x1bM");
      } else if (row > row_) {
        vertical.Csi(row - row_, 'B');
      } else {
        vertical.Csi(row_ - row, 'A');
      }
      if (absolute.n < vertical.n) vertical = absolute;
    } else {
      vertical = absolute;
    }
  }
  Seq horizontal;
  if (column != column_) {
    horizontal.Csi(column, 'G');
    Seq viaReturn;
    viaReturn.Add("\r");
    if (column > 1) viaReturn.Csi(column - 1, 'C');
    if (viaReturn.n < horizontal.n) horizontal = viaReturn;
    if (column_ != 0) {
      Seq step;
      if (column > column_) {
        step.Csi(column - column_, 'C');
      } else if (column_ - column <= 3) {
        for (int i = column; i < column_; ++i) step.Add("\b");
      } else {
        step.Csi(column_ - column, 'D');
      }
      if (step.n < horizontal.n) horizontal = step;
    }
  }
  if (vertical.n + horizontal.n < best.n) {
    best = vertical;
    best.Add(std::string_view(horizontal.s, horizontal.n));
  }
  return best;
}

void FrameWriter::WriteMove(int row, int column) {
  const Seq move = PlanMove(row, column);
  Put(std::string_view(move.s, move.n));
  row_ = row;
  column_ = column;
}

// The cells of rows [top, bottom] that differ from the terminal's when each row is compared
// with the one `shift` rows below it; a row that would come from outside the span counts whole.
int FrameWriter::ChangedCells(int top, int bottom, int shift) const {
  int changes = 0;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + shift;
    if (from < top || from > bottom) {
      changes += kScreenColumns;
      continue;
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
      changes += back_[Index(row, column)] != front_[Index(from, column)];
    }
  }
  return changes;
}

// Moves the terminal's rows as the frame's did, when that costs less than drawing them.
void FrameWriter::MoveRows(const RowScroll& scroll) {
  if (scroll.kind != RowScroll::Kind::Up && scroll.kind != RowScroll::Kind::Down) return;
  const bool up = scroll.kind == RowScroll::Kind::Up;
  int top = scroll.top;
  int bottom = scroll.bottom;
  // A line feed that scrolls the whole screen may push a row into the scrollback; a region one
  // row short on the side where rows come in moves the same rows.
  if (top == 1 && bottom == kScreenRows) {
    if (up) {
      --bottom;
    } else {
      ++top;
    }
  }
  if (top < 1 || bottom > kScreenRows || scroll.rows >= bottom - top + 1) return;
  // Scrolling pays when it saves more than the new rows it leaves to draw.
  constexpr int kScrollCells = 12;
  const int shift = up ? scroll.rows : -scroll.rows;
  if (ChangedCells(top, bottom, 0) > ChangedCells(top, bottom, shift) + kScrollCells) {
    ScrollRegion(top, bottom, scroll.rows, up);
  }
}

void FrameWriter::ScrollRegion(int top, int bottom, int rows, bool up) {
  if (top != regionTop_ || bottom != regionBottom_) {
    // Setting the margins also homes the cursor.
    Put("\x1b[");
    PutNumber(top);
    PutChar(';');
    PutNumber(bottom);
    PutChar('r');
    regionTop_ = top;
    regionBottom_ = bottom;
    row_ = 1;
    column_ = 1;
  }
  const int keepColumn = column_ == 0 ? 1 : column_;
  const size_t keptBytes = static_cast<size_t>(bottom - top + 1 - rows) * kScreenColumns * sizeof(uint32_t);
  if (up) {
    // A line feed on the region's bottom margin scrolls the region up.
    WriteMove(bottom, keepColumn);
    for (int i = 0; i < rows; ++i) PutChar('\n');
    std::memmove(&front_[Index(top, 1)], &front_[Index(top + rows, 1)], keptBytes);
    std::fill_n(&front_[Index(bottom - rows + 1, 1)], rows * kScreenColumns, kUnknownCell);
  } else {
    // A reverse index on its top margin scrolls it down.
    WriteMove(top, keepColumn);
    for (int i = 0; i < rows; ++i) Put("\x1bM");
    std::memmove(&front_[Index(top + rows, 1)], &front_[Index(top, 1)], keptBytes);
    std::fill_n(&front_[Index(top, 1)], rows * kScreenColumns, kUnknownCell);
  }
}

std::string_view FrameWriter::Render(const VideoFrame& frame, std::string_view prefix) {
  length_ = 0;
  Put(prefix.substr(0, 256));
  ComputeKeys(frame);
  const bool cursorVisible = frame.CursorVisible();
  if (!cursorVisible && cursorShown_ != 0) {
    Put("\x1b[?25l");
    cursorShown_ = 0;
  }
  if (invalid_) {
    Put("\x1b[m\x1b[r\x1b[H\x1b[2J");
    pen_ = Pen{};
    regionTop_ = 1;
    regionBottom_ = kScreenRows;
    row_ = column_ = 1;
    front_.fill(kUnknownCell);
    invalid_ = false;
  } else {
    MoveRows(frame.scroll);
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint32_t key = back_[Index(row, column)];
      if (key == front_[Index(row, column)]) continue;
      if (eraseInPen_ && EraseTail(row, column)) break;
      MoveTo(row, column);
      PutCell(key, row, column);
    }
  }
  if (cursorVisible) {
    const int row = frame.cursorRow < 1 ? 1 : frame.cursorRow > kScreenRows ? kScreenRows : frame.cursorRow;
    const int column = frame.cursorColumn < 1 ? 1 : frame.cursorColumn > kScreenColumns ? kScreenColumns : frame.cursorColumn;
    MoveTo(row, column);
    if (cursorShapes_ && !shapeSent_) {
      Put("\x1b[3 q");  // a blinking underline, as the PC's
      shapeSent_ = shapeEverSent_ = true;
    }
    if (cursorShown_ != 1) {
      Put("\x1b[?25h");
      cursorShown_ = 1;
    }
  }
  return std::string_view(buffer_.data(), length_);
}

}  // namespace textshow
