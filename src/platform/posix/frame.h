// The frame writer: keeps a copy of what the terminal shows and turns the next frame into the
// bytes that change only what looks different, with the shortest cursor moves, erases and SGR
// changes, runs of a glyph repeated where the terminal carries REP out, rows that moved sent as
// a scroll of the terminal's region, and the parts of a frame put in the order that costs the
// fewest bytes. Each frame is written once, the way a sketch of its changed rows says is
// shortest. An erase or a scroll is counted on only for the fill the terminal is known to give
// it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/posix/capabilities.h"
#include "platform/posix/colour.h"
#include "machine/machine.h"

namespace textshow {

class FrameWriter {
 public:
  explicit FrameWriter(const TerminalCapabilities& caps);

  // The terminal's size. On 80 x 24 rows 2 to 25 of the screen are shown (the title row is left
  // out); on a larger terminal the screen stands at the top-left, and nothing outside its cells
  // is drawn, erased or coloured. The next frame draws everything.
  void SetTerminalSize(int columns, int rows);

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
  static constexpr int kCells = kScreenColumns * kScreenRows;
  static constexpr int kMaxPens = 1024;
  static constexpr uint32_t kUnknownCell = 0xFFFFFFFF;
  static constexpr uint16_t kDefaultPen = 0;  // the terminal's own colours, no rendition
  static constexpr uint16_t kUnknownPen = 0xFFFF;
  static constexpr uint16_t kNoLook = 0xFFFF;
  static constexpr int kMaxCellBytes = 16 + kMaxSgrBytes + 4;
  static constexpr int kMaxBytes = 512 + kCells * (kMaxCellBytes + 8);

  // A region scroll: rows top to bottom (screen rows) move up or down by `rows`.
  struct Scroll {
    int top = 0, bottom = 0, rows = 0;
    bool up = true;
  };
  // What the terminal holds, as far as the writer knows.
  struct Shown {
    std::array<uint32_t, kCells> cells;  // glyph and look of each cell
    uint16_t pen = kUnknownPen;
    int row = 1;
    int column = 1;  // 0: unknown (after the last column the cursor may wait to wrap)
    int regionTop = 1, regionBottom = kScreenRows;  // the scroll region, in screen rows
    int cursorShown = -1;  // -1 unknown
    bool shapeSent = false;
    bool invalid = true;
  };
  struct Seq;
  struct Move;
  // How a scroll is carried out: the operation, the pen set for it (or kUnknownPen), the look
  // of the rows it brings in (kNoLook: no way fills as wanted) and its bytes, without the
  // rows it brings in.
  struct ScrollWay {
    FillOp op = kScrollUp;
    uint16_t pen = kUnknownPen;
    uint16_t fill = kNoLook;
    int bytes = 0;
  };
  // A row's changes, as they would be drawn: the column of the first (0: none) and its cell,
  // the bytes from it on in its own pen, and the cursor (negative: standing in that column, not
  // after a glyph) and the pen they leave.
  struct Sketch {
    int first = 0;
    uint32_t key = 0;
    int bytes = 0;
    int column = 0;
    uint16_t pen = 0;
    // The same from the pen the frame begins in, where the first change shows in that too.
    bool fromStart = false;
    uint16_t startPen = 0, startPenAfter = 0;
    int startBytes = 0, startColumn = 0;
  };
  struct Cursor {
    uint16_t pen;
    int row, column;
  };
  // Whether the frame is written with the scroll and its rows chained; the rows it draws, and
  // of them those outside the scroll's region that show in the pen at hand and go before it.
  struct Plan {
    bool scroll = false, chain = true;
    uint32_t rows = 0, before = 0;
  };
  struct PenChange {
    uint16_t from = kUnknownPen, to = kUnknownPen;
    uint8_t bytes = 0;
    char sgr[kMaxSgrBytes];
  };

  void BuildPens();
  uint16_t Intern(const Pen& pen);
  uint16_t FillLook(FillOp op, uint16_t pen) const;
  void ComputeKeys(const VideoFrame& frame);
  bool FrameScroll(const RowScroll& told, Scroll& s) const;
  bool DetectScroll(Scroll& s);
  bool FitScroll(Scroll& s) const;
  void Body(const VideoFrame& frame, std::string_view prefix, const Scroll* scroll, const ScrollWay& way, const Plan& plan);
  void Clear();
  ScrollWay PlanScroll(const Scroll& s);
  void ScrollRegion(const Scroll& s, const ScrollWay& way);
  int LeastBytes(int row) const;
  void SketchRow(int row, const uint32_t* shown, Sketch& k);
  int OrderCost(uint32_t rows, const Sketch* sketches, bool chain, Cursor& at);
  void AfterScroll(const Scroll& s, const ScrollWay& way, Cursor& at) const;
  Plan ChoosePlan(const Scroll* scroll, const ScrollWay& way);
  int RowCost(int row, const uint32_t* shown, uint16_t& pen, int& at);
  int SgrBytes(uint16_t from, uint16_t to);
  const PenChange& Change(uint16_t from, uint16_t to);
  uint16_t BlankPen(int fromRow, int toRow);
  uint16_t BlankPenOfMany(int fromRow, int toRow);
  int NextRow(uint32_t rows, const Sketch* sketches, bool chain, uint16_t pen) const;
  void DrawRows(uint32_t rows, const Sketch* sketches, bool chain);
  uint32_t ChangedRows() const;
  bool RowShown(int row, int from) const;
  bool RowFitsPen(int row) const;
  void DrawRow(int row);
  bool DrawRowByPens(int row);
  void DrawCells(int row);
  void DrawCellsAs(int row, const std::array<uint32_t, kScreenColumns>& keys);
  int Repeat(int row, int column);
  bool Erase(int row, int column, int& next);
  void MoveTo(int row, int column);
  Seq PlanMove(int row, int column) const;
  Move ChooseMove(int fromRow, int fromColumn, int row, int column) const;
  Seq BuildMove(const Move& plan, int fromRow, int fromColumn, int row, int column) const;
  void WriteMove(int row, int column);
  int RewriteBytes(int row, int from, int to) const;
  bool Fits(uint32_t key, uint16_t pen) const;
  void SetPen(uint16_t pen);
  void PutCell(uint32_t key, int row, int column);
  void Put(std::string_view s);
  void PutChar(char ch) { out_[length_++] = ch; }
  void PutNumber(int n);
  int TerminalRow(int row) const { return row - skip_; }

  ColourMode mode_;
  bool utf8_;
  bool cursorShapes_;
  FillModel fills_;
  bool repeatChar_;
  bool repeatAnyChar_;
  bool eraseChars_;
  bool scrollCommands_;
  bool synchronized_;
  TextColours colours_;
  int skip_ = 0;  // screen rows left out at the top
  int termColumns_ = kScreenColumns;
  int termRows_ = kScreenRows;

  // Pens by number; a cell's key holds its glyph, its look (what a reader sees: the pen, or
  // for a blank only the background where nothing else shows) and the pen it is written in.
  std::array<Pen, kMaxPens> pens_;
  int penCount_ = 0;
  std::array<uint16_t, 256> penOf_[2];      // per attribute, with blinking off [0] and on [1]
  std::array<bool, 256> hidden_{};          // shown as a blank
  std::array<uint8_t, 256> glyphOf_{};      // the byte, or a blank for bytes that show as one
  std::array<uint8_t, 256> glyphBytes_{};   // the bytes of its glyph
  std::array<uint32_t, 256> glyphKey_[2], blankKey_[2];  // per attribute: a glyph's key (its byte left out), a blank's
  std::array<uint16_t, kMaxPens> blankLook_;  // a blank written in the pen
  std::array<uint16_t, kMaxPens> backgroundLook_;  // what an erase in the pen's background leaves
  std::array<uint16_t, 1 << 14> penIndex_;  // pens by their packed rendition, at start-up

  std::array<uint32_t, kCells> back_;  // the frame being written
  std::array<uint32_t, kCells> backSeen_;  // its glyphs and looks, as the terminal's copy holds them
  std::array<uint8_t, kScreenRows + 1> penChanges_{};  // per row: how often its glyphs' pen changes
  // The rows' hashes of scroll detection: of the frame's rows, and of the rows shown, which are
  // the last frame's where it took them.
  std::array<uint32_t, kScreenRows + 1> nextShownHash_{}, shownHash_{};
  bool hashesTaken_ = false, shownHashKept_ = false;
  std::array<uint8_t, kVideoBytes> keptCells_;  // the cells whose keys back_ holds
  // Rows whose keys the terminal shows where they stand, as the last frame left them; and rows
  // whose keys moved by moveShift_ rows with the frame's told scroll, from a row that did.
  uint32_t standing_ = 0, movedRows_ = 0;
  int moveShift_ = 0;
  bool keptBlink_ = false;
  bool keysKept_ = false;
  Shown shown_;
  bool shapeEverSent_ = false;

  std::array<char, kScreenColumns * kMaxCellBytes + 64> rowScratch_;
  std::array<PenChange, 64> penChangeSgr_;  // pen changes put together
  Sketch sketches_[2][kScreenRows + 1];  // the changed rows without the scroll [0] and after it [1]
  std::array<char, kMaxBytes> buffer_;
  char* out_ = nullptr;
  size_t length_ = 0;
  int drawn_ = 0;  // cells the frame being written draws or erases
};

}  // namespace textshow
