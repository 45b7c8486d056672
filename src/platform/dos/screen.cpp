#include "platform/dos/screen.h"

#include "platform/dos/bios.h"

#include <cstring>

namespace textshow::dos {
namespace {

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint16_t kCgaModePort = 0x3D8;
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kModeControlCopy = 0x0065;
constexpr uint16_t kBlankCell = 0x0720;  // what a mode set leaves in every cell

// What video memory holds, cell by cell, so that only changes are stored (a read of video
// memory on a CGA shows snow too). One screen, in the uninitialised data.
uint16_t shown_[kScreenColumns * kScreenRows];

// The three EGA/VGA queries of the video BIOS, in this order; the first that answers decides.
bool AnswersEgaVgaQueries() {
  Registers r;
  r.ax = 0x1C00;  // VGA: size of the video state buffer
  r.cx = 0x0007;
  Interrupt<0x10>(r);
  if (r.al() == 0x1C) return true;
  r = Registers{};
  r.ax = 0x1200;  // VGA: video addressing enable
  r.bx = 0x0032;
  Interrupt<0x10>(r);
  if (r.al() == 0x12) return true;
  r = Registers{};
  r.ax = 0x1200;  // EGA: return configuration
  r.bx = 0x0010;
  r.cx = 0xFFFF;
  Interrupt<0x10>(r);
  return r.cx != 0xFFFF;
}

uint16_t Cell(const VideoFrame& frame, int index) {
  return static_cast<uint16_t>(frame.cells[index * 2] | (frame.cells[index * 2 + 1] << 8));
}

// Whether `count` cells at `frame` (character, attribute) equal those at `shown`: one REPE CMPSW,
// as fast as the PC compares. DS = ES here.
bool SameCells(const uint8_t* frame, const uint16_t* shown, uint16_t count) {
  bool same;
  asm volatile("repe cmpsw" : "=@ccz"(same), "+S"(frame), "+D"(shown), "+c"(count) : : "memory");
  return same;
}

}  // namespace

void PcScreen::Start() {
  Registers r;
  r.ax = 0x0F00;
  Interrupt<0x10>(r);
  startMode_ = r.al() & 0x7F;  // bit 7: the mode was set without clearing
  egaVga_ = startMode_ != 7 && AnswersEgaVgaQueries();
  r = Registers{};
  r.ax = 0x0800;  // the character and attribute under the cursor, page 0
  Interrupt<0x10>(r);
  startAttribute_ = r.ah();
  r = Registers{};
  r.ax = 0x0300;  // the cursor's position and shape, page 0
  Interrupt<0x10>(r);
  startCursorShape_ = r.cx;
  startBlink_ = (PeekByte(kBiosData, kModeControlCopy) & 0x20) != 0;
}

void PcScreen::Forget() {
  forgotten_ = true;
  cursorColumn_ = cursorRow_ = 0;
  cursorStart_ = cursorEnd_ = 0xFF;
}

void PcScreen::GiveBack() {
  if (!modeSet_) return;
  Registers r;
  r.ax = 0x0100;
  r.cx = startCursorShape_;
  Interrupt<0x10>(r);
}

void PcScreen::RestoreBlink() {
  if (modeSet_ && blink_ != startBlink_) SetBlink(startBlink_);
}

// Text mode 3 on a colour adapter. A monochrome adapter has no mode 3 (its BIOS keeps mode 7,
// and a VGA started in mode 7 would move its memory to B800h under the program's feet): it is
// set to mode 7 again, which clears it the same way.
void PcScreen::SetMode() {
  Registers r;
  r.ax = monochrome() ? 0x0007 : 0x0003;
  Interrupt<0x10>(r);
  for (uint16_t& cell : shown_) cell = kBlankCell;
  blink_ = true;
  cursorColumn_ = cursorRow_ = 1;
  // Unknown until set: the BIOS's own shape differs by adapter.
  cursorStart_ = cursorEnd_ = 0xFF;
  modeSet_ = true;
}

// Bit 7 of the attribute: blinking, or a light background. Nothing on a monochrome adapter.
void PcScreen::SetBlink(bool enabled) {
  blink_ = enabled;
  if (monochrome()) return;
  if (egaVga_) {
    Registers r;
    r.ax = 0x1003;
    r.bx = enabled ? 1 : 0;
    Interrupt<0x10>(r);
  } else {
    const uint8_t mode = enabled ? 0x29 : 0x09;
    OutPort(kCgaModePort, mode);
    // The BIOS keeps the register's value for whoever sets it next.
    PokeByte(kBiosData, kModeControlCopy, mode);
  }
}

// The frame's row moves, made by the BIOS in video memory: the rows left in place need no
// stores.
void PcScreen::Scroll(const RowScroll& scroll, const VideoFrame& frame) {
  if (scroll.kind != RowScroll::Kind::Up && scroll.kind != RowScroll::Kind::Down) return;
  const int top = scroll.top, bottom = scroll.bottom, rows = scroll.rows;
  if (top < 1 || bottom > kScreenRows || top > bottom || rows < 1 || rows > bottom - top) return;
  const bool up = scroll.kind == RowScroll::Kind::Up;
  const int blankRow = up ? bottom : top;
  const uint8_t fill = frame.Attr(1, blankRow);
  Registers r;
  r.ax = static_cast<uint16_t>((up ? 0x0600 : 0x0700) | rows);
  r.bx = static_cast<uint16_t>(fill << 8);
  r.cx = static_cast<uint16_t>((top - 1) << 8);
  r.dx = static_cast<uint16_t>(((bottom - 1) << 8) | (kScreenColumns - 1));
  Interrupt<0x10>(r);
  const uint16_t blank = static_cast<uint16_t>((fill << 8) | ' ');
  auto row = [](int n) { return shown_ + (n - 1) * kScreenColumns; };
  const size_t kept = static_cast<size_t>(bottom - top + 1 - rows) * kScreenColumns * sizeof(uint16_t);
  const int newTop = up ? bottom - rows + 1 : top;
  if (up) {
    std::memmove(row(top), row(top + rows), kept);
  } else {
    std::memmove(row(top + rows), row(top), kept);
  }
  uint16_t* in = row(newTop);
  size_t cells = static_cast<size_t>(rows) * kScreenColumns;
  asm volatile("rep stosw" : "+D"(in), "+c"(cells) : "a"(blank) : "memory");
}

// The frame's cells from `first` on into video memory and into shown_: without snow one REP
// MOVSW, on a CGA a cell at a time.
void PcScreen::StoreRun(const VideoFrame& frame, int first, int count) {
  std::memcpy(shown_ + first, &frame.cells[first * 2], static_cast<size_t>(count) * sizeof(uint16_t));
  if (snowCheck()) {
    for (int i = first; i < first + count; ++i) Store(static_cast<uint16_t>(i * 2), shown_[i]);
    return;
  }
  const uint16_t* from = shown_ + first;
  uint32_t to = static_cast<uint32_t>(first * 2);
  uint32_t cells = static_cast<uint32_t>(count);
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsw\n\tpopw %%es"
               : "+S"(from), "+D"(to), "+c"(cells)
               : "r"(videoSegment())
               : "memory");
}

// One cell into video memory. On a CGA the store waits for a retrace, with interrupts off from
// the first status read until the cell is stored.
void PcScreen::Store(uint16_t offset, uint16_t cell) {
  const uint16_t segment = videoSegment();
  if (!snowCheck()) {
    PokeWord(segment, offset, cell);
    return;
  }
  DisableInterrupts();
  // In a vertical retrace the store can go at once; in a horizontal one already under way it
  // could fall past its end, so it waits for the start of the next one.
  for (uint8_t status = InPort(kCgaStatusPort); (status & 0x08) == 0; status = InPort(kCgaStatusPort)) {
    if ((status & 0x01) == 0) {
      while ((InPort(kCgaStatusPort) & 0x01) == 0) {
      }
      break;
    }
  }
  PokeWord(segment, offset, cell);
  EnableInterrupts();
}

void PcScreen::Present(const VideoFrame& frame) {
  if (!modeSet_) {
    SetMode();
  } else {
    Scroll(frame.scroll, frame);
  }
  if (frame.blinkEnabled != blink_) SetBlink(frame.blinkEnabled);
  // Whole rows compared first: most of them stand unchanged.
  for (int start = 0; start < kScreenColumns * kScreenRows; start += kScreenColumns) {
    if (!forgotten_ && SameCells(&frame.cells[start * 2], shown_ + start, kScreenColumns)) continue;
    // The changed cells, a run at a time.
    const int end = start + kScreenColumns;
    for (int i = start; i < end;) {
      if (!forgotten_ && Cell(frame, i) == shown_[i]) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < end && (forgotten_ || Cell(frame, j) != shown_[j])) ++j;
      StoreRun(frame, i, j - i);
      i = j;
    }
  }
  forgotten_ = false;
  if (frame.cursorStartLine != cursorStart_ || frame.cursorEndLine != cursorEnd_) {
    Registers r;
    r.ax = 0x0100;
    r.cx = static_cast<uint16_t>((frame.cursorStartLine << 8) | frame.cursorEndLine);
    Interrupt<0x10>(r);
    cursorStart_ = frame.cursorStartLine;
    cursorEnd_ = frame.cursorEndLine;
  }
  if (frame.cursorColumn != cursorColumn_ || frame.cursorRow != cursorRow_) {
    Registers r;
    r.ax = 0x0200;
    r.dx = static_cast<uint16_t>(((frame.cursorRow - 1) << 8) | (frame.cursorColumn - 1));
    Interrupt<0x10>(r);
    cursorColumn_ = frame.cursorColumn;
    cursorRow_ = frame.cursorRow;
  }
}

}  // namespace textshow::dos
