// A small terminal for the tests: replays the frame writer's bytes onto a grid (80 x 25 unless
// told otherwise) the way an xterm-compatible terminal does (cursor moves, margins, scrolling,
// erase, SGR, the pending wrap at the last column, the modes the program sets), and records
// every byte that it does not understand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textshow::test {

struct VtCell {
  std::string glyph = " ";
  std::string pen;  // the rendition as text, "" for the terminal's default

  bool operator==(const VtCell&) const = default;
};

class VtReplay {
 public:
  static constexpr int kColumns = 80, kRows = 25;

  // bce: erases and scrolls fill with the current background (else with the default one).
  explicit VtReplay(int columns = kColumns, int rows = kRows, bool bce = true);
  void Feed(std::string_view bytes);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const VtCell& At(int column, int row) const { return cells_[(row - 1) * columns_ + column - 1]; }
  std::string RowGlyphs(int row) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternate_; }
  bool alternateScroll() const { return alternateScroll_; }  // DEC mode 1007
  bool applicationKeys() const { return applicationKeys_; }  // DECCKM and the keypad
  bool synchronized() const { return synchronized_; }        // inside DEC mode 2026
  // Everything the terminal would not have taken as intended: unknown sequences, control
  // bytes other than CR, LF and BS, a print that would wrap, a scroll of the whole screen.
  const std::vector<std::string>& faults() const { return faults_; }
  int scrolls() const { return scrolls_; }

 private:
  void Csi(std::string_view params, char final);
  void Sgr(std::string_view params);
  void Print(std::string glyph);
  void ScrollUp(int top, int bottom);
  void ScrollDown(int top, int bottom);
  void LineFeed();
  std::string PenText() const;
  std::string BlankPen() const;
  VtCell Fill() const;  // what an erase or a scroll leaves
  void PrivateMode(std::string_view params, bool set);

  int columns_, rows_;
  bool bce_;
  std::vector<VtCell> cells_;
  int row_ = 1, column_ = 1;
  bool wrapPending_ = false;
  int top_ = 1, bottom_ = kRows;
  bool cursorVisible_ = true;
  bool alternate_ = false;
  bool alternateScroll_ = false;
  bool applicationKeys_ = false;
  bool synchronized_ = false;
  int scrolls_ = 0;
  // SGR state.
  bool bold_ = false, underline_ = false, blink_ = false, reverse_ = false;
  std::string fg_, bg_;
  std::vector<std::string> faults_;
};

}  // namespace textshow::test
