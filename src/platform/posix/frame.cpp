#include "platform/posix/frame.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "document/cp437.h"
#include "document/decimal.h"
#include "machine/window_fit.h"
#include "platform/posix/glyphs.h"

namespace textshow {
namespace {

// A cell's key: its glyph (bits 0-7), its look (8-17) and the pen it is written in (18-27). The
// terminal's copy holds glyph and look only: cells that look the same are the same.
constexpr uint32_t kSeenMask = 0x3FFFF;
constexpr uint32_t Seen(uint32_t key) { return key & kSeenMask; }
constexpr uint8_t GlyphOf(uint32_t key) { return key & 0xFF; }
constexpr uint16_t LookOf(uint32_t key) { return (key >> 8) & 0x3FF; }
constexpr uint16_t PenOfKey(uint32_t key) { return static_cast<uint16_t>(key >> 18); }
constexpr uint32_t Key(uint8_t glyph, uint16_t look, uint16_t pen) {
  return glyph | uint32_t{look} << 8 | uint32_t{pen} << 18;
}

int Index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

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

// A cursor move as reckoned: its vertical and horizontal parts, or the absolute position, and
// its bytes.
enum Vertical : uint8_t { kStay, kFeed, kIndex, kDown, kUp, kRowAbsolute };
enum Horizontal : uint8_t { kKeep, kColumnAbsolute, kReturn, kForward, kBackspaces, kBack };
struct FrameWriter::Move {
  Vertical vertical;
  Horizontal horizontal;
  bool cup;
  int bytes;
};

FrameWriter::FrameWriter(const TerminalCapabilities& caps)
    : mode_(caps.colourMode),
      utf8_(caps.utf8),
      cursorShapes_(caps.cursorShapes),
      fills_(caps.fills),
      repeatChar_(caps.repeatChar),
      repeatAnyChar_(caps.repeatAnyChar),
      eraseChars_(caps.eraseChars),
      scrollCommands_(caps.scrollCommands),
      synchronized_(caps.synchronizedOutput) {
  for (int b = 0; b < 256; ++b) {
    const bool blank = utf8_ ? Utf8Glyph(static_cast<uint8_t>(b)) == " " : AsciiGlyph(static_cast<uint8_t>(b)) == ' ';
    glyphOf_[b] = blank ? ' ' : static_cast<uint8_t>(b);
    glyphBytes_[b] = static_cast<uint8_t>(!utf8_ || (b >= 0x20 && b < 0x7F) ? 1 : Utf8Glyph(static_cast<uint8_t>(b)).size());
  }
  BuildPens();
  back_.fill(kUnknownCell);
  backSeen_.fill(kUnknownCell);
  shown_.cells.fill(kUnknownCell);
}

uint16_t FrameWriter::Intern(const Pen& pen) {
  const auto colour = [](uint8_t c) { return c == kDefaultColour ? 16u : c & 0x0Fu; };
  const unsigned packed = colour(pen.fg) | colour(pen.bg) << 5 | unsigned{pen.bold} << 10 |
                          unsigned{pen.underline} << 11 | unsigned{pen.blink} << 12 | unsigned{pen.reverse} << 13;
  uint16_t& id = penIndex_[packed];
  if (id == kUnknownPen) {
    pens_[penCount_] = pen;
    id = static_cast<uint16_t>(penCount_++);
  }
  return id;
}

// What the operation leaves in the cells it clears or brings in, in the pen; kNoLook when that is
// not known. Reverse video is never counted on, as terminals differ in what it leaves.
uint16_t FrameWriter::FillLook(FillOp op, uint16_t pen) const {
  switch (fills_.op[op]) {
    case Fill::Current:
      return backgroundLook_[pen];
    case Fill::Default:
      return pens_[pen].reverse ? kNoLook : kDefaultPen;
    case Fill::Unknown:
      break;
  }
  return backgroundLook_[pen] == kDefaultPen ? kDefaultPen : kNoLook;
}

void FrameWriter::BuildPens() {
  penCount_ = 0;
  keysKept_ = false;  // the pens' numbers change
  for (PenChange& change : penChangeSgr_) change.from = change.to = kUnknownPen;
  penIndex_.fill(kUnknownPen);
  Intern(Pen{});  // kDefaultPen
  for (int blink = 0; blink < 2; ++blink) {
    for (int a = 0; a < 256; ++a) {
      bool hidden = false;
      penOf_[blink][a] = Intern(PenFor(static_cast<uint8_t>(a), blink != 0, mode_, colours_, &hidden));
      hidden_[a] = hidden;
    }
  }
  // A blank shows only its background, unless underline or reverse video mark it; an erase in
  // the pen's background leaves the background alone.
  for (int id = 0; id < penCount_; ++id) {
    const Pen pen = pens_[id];
    Pen background;
    background.bg = pen.bg;
    blankLook_[id] = pen.reverse || pen.underline ? static_cast<uint16_t>(id) : Intern(background);
    backgroundLook_[id] = pen.reverse ? kNoLook : Intern(background);
  }
  for (int blink = 0; blink < 2; ++blink) {
    for (int a = 0; a < 256; ++a) {
      const uint16_t pen = penOf_[blink][a];
      glyphKey_[blink][a] = Key(0, pen, pen);
      blankKey_[blink][a] = Key(' ', blankLook_[pen], pen);
    }
  }
}

void FrameWriter::SetTerminalSize(int columns, int rows) {
  termColumns_ = columns;
  termRows_ = rows;
  skip_ = FitScreen(columns, rows).firstRow - 1;
  Invalidate();
}

void FrameWriter::Invalidate() {
  shown_.invalid = true;
  shownHashKept_ = false;
  shown_.pen = kUnknownPen;
  shown_.cursorShown = -1;
  shown_.shapeSent = false;
}

// The keys of the frame's cells. A row that stands in the last frame, where its rows moved as
// the frame tells, keeps its keys: the keys and the last frame's cells move together, so a row
// found unchanged has the keys of its cells whether the move told was right or not.
void FrameWriter::ComputeKeys(const VideoFrame& frame) {
  constexpr int kRowBytes = kScreenColumns * 2;
  const bool reuse = keysKept_ && frame.blinkEnabled == keptBlink_;
  const RowScroll& moved = frame.scroll;
  // The last frame left every row as the terminal shows it.
  standing_ = reuse ? ~0u : 0;
  movedRows_ = 0;
  if (reuse && (moved.kind == RowScroll::Kind::Up || moved.kind == RowScroll::Kind::Down) && moved.top >= 1 &&
      moved.bottom <= kScreenRows && moved.rows >= 1 && moved.top + moved.rows <= moved.bottom) {
    const int from = moved.kind == RowScroll::Kind::Up ? moved.top + moved.rows : moved.top;
    const int to = moved.kind == RowScroll::Kind::Up ? moved.top : moved.top + moved.rows;
    const int rows = moved.bottom - moved.top + 1 - moved.rows;
    movedRows_ = ((1u << rows) - 1) << to;
    moveShift_ = from - to;
    standing_ &= ~movedRows_;
    const size_t bytes = static_cast<size_t>(rows) * kScreenColumns * sizeof(uint32_t);
    std::memmove(&back_[Index(to, 1)], &back_[Index(from, 1)], bytes);
    std::memmove(&backSeen_[Index(to, 1)], &backSeen_[Index(from, 1)], bytes);
    std::memmove(&keptCells_[(to - 1) * kRowBytes], &keptCells_[(from - 1) * kRowBytes], static_cast<size_t>(rows) * kRowBytes);
    std::memmove(&penChanges_[to], &penChanges_[from], static_cast<size_t>(rows));
  }
  const int blink = frame.blinkEnabled ? 1 : 0;
  const std::array<uint32_t, 256>& glyphKeys = glyphKey_[blink];
  const std::array<uint32_t, 256>& blankKeys = blankKey_[blink];
  const uint8_t* cells = frame.cells.data();
  for (int row = 0; row < kScreenRows; ++row) {
    if (reuse && std::memcmp(cells + row * kRowBytes, &keptCells_[row * kRowBytes], kRowBytes) == 0) continue;
    std::memcpy(&keptCells_[row * kRowBytes], cells + row * kRowBytes, kRowBytes);
    standing_ &= ~(2u << row);
    movedRows_ &= ~(2u << row);
    int changes = 0;
    uint32_t last = kUnknownCell;
    for (int i = row * kScreenColumns; i < (row + 1) * kScreenColumns; ++i) {
      const uint8_t attr = cells[2 * i + 1];
      const uint8_t glyph = hidden_[attr] ? ' ' : glyphOf_[cells[2 * i]];
      if (glyph == ' ') {
        back_[i] = blankKeys[attr];
      } else {
        const uint32_t key = glyphKeys[attr];
        back_[i] = key | glyph;
        changes += key != last;
        last = key;
      }
      backSeen_[i] = Seen(back_[i]);
    }
    penChanges_[row + 1] = static_cast<uint8_t>(std::min(changes, 255));
  }
  keptBlink_ = frame.blinkEnabled;
  keysKept_ = true;
}

void FrameWriter::Put(std::string_view s) {
  char* at = out_ + length_;
  length_ += s.size();
  // Most are a few bytes of a sequence, copied at once.
  if (s.size() <= 8) {
    for (char ch : s) *at++ = ch;
  } else {
    std::memcpy(at, s.data(), s.size());
  }
}

void FrameWriter::PutNumber(int n) {
  const Decimal d(static_cast<uint64_t>(n));
  Put(std::string_view(d.digits, d.length));
}

// Whether the cell shows as it should when written in `pen`.
bool FrameWriter::Fits(uint32_t key, uint16_t pen) const {
  if (pen == kUnknownPen) return false;
  return pen == PenOfKey(key) || (GlyphOf(key) == ' ' && blankLook_[pen] == LookOf(key));
}

void FrameWriter::SetPen(uint16_t pen) {
  if (pen == shown_.pen) return;
  if (shown_.pen == kUnknownPen) {
    length_ += WriteSgrFromUnknown(pens_[pen], mode_, out_ + length_);
  } else {
    const PenChange& change = Change(shown_.pen, pen);
    std::memcpy(out_ + length_, change.sgr, change.bytes);
    length_ += change.bytes;
  }
  shown_.pen = pen;
}

// The SGR sequence from one pen to another, as WriteSgrDelta puts it together, kept for the pairs
// a session uses.
const FrameWriter::PenChange& FrameWriter::Change(uint16_t from, uint16_t to) {
  PenChange& known = penChangeSgr_[(from * 31u + to) % penChangeSgr_.size()];
  if (known.from != from || known.to != to) {
    known.from = from;
    known.to = to;
    known.bytes = static_cast<uint8_t>(WriteSgrDelta(pens_[from], pens_[to], mode_, known.sgr));
  }
  return known;
}

void FrameWriter::PutCell(uint32_t key, int row, int column) {
  if (!Fits(key, shown_.pen)) SetPen(PenOfKey(key));
  const uint8_t ch = GlyphOf(key);
  if (!utf8_) {
    PutChar(AsciiGlyph(ch));
  } else if (ch >= 0x20 && ch < 0x7F) {
    PutChar(static_cast<char>(ch));  // printable ASCII is its own glyph
  } else {
    Put(Utf8Glyph(ch));
  }
  shown_.cells[Index(row, column)] = Seen(key);
  shown_.column = column == kScreenColumns ? 0 : column + 1;
  ++drawn_;
}

// The bytes of the glyphs of cells [from, to) of a row when all of them stand unchanged and
// show the same in the current pen (so that writing them again changes nothing), else -1.
int FrameWriter::RewriteBytes(int row, int from, int to) const {
  int bytes = 0;
  for (int c = from; c < to; ++c) {
    const uint32_t key = back_[Index(row, c)];
    if (shown_.cells[Index(row, c)] != Seen(key) || !Fits(key, shown_.pen)) return -1;
    bytes += glyphBytes_[GlyphOf(key)];
  }
  return bytes;
}

// From the changed blank at (row, column): the run of blanks of its look erased at once, when
// that costs less than writing them. To the row's end that is EL where nothing lies right of the
// screen, else ECH, which stops at the screen's last column. `next` is the column after it.
bool FrameWriter::Erase(int row, int column, int& next) {
  const uint32_t key = back_[Index(row, column)];
  if (GlyphOf(key) != ' ') return false;
  const uint16_t look = LookOf(key);
  int end = column;
  int lastChanged = column;
  int changed = 0;
  for (; end <= kScreenColumns; ++end) {
    const uint32_t k = back_[Index(row, end)];
    if (GlyphOf(k) != ' ' || LookOf(k) != look) break;
    if (shown_.cells[Index(row, end)] != Seen(k)) {
      ++changed;
      lastChanged = end;
    }
  }
  const bool toEnd = end > kScreenColumns;
  const bool useEl = toEnd && termColumns_ == kScreenColumns;
  if (!useEl && !eraseChars_) return false;
  const FillOp op = useEl ? kEraseLine : kEraseChars;
  const uint16_t current = shown_.pen;
  const bool currentErases = current != kUnknownPen && FillLook(op, current) == look;
  if (!currentErases && FillLook(op, PenOfKey(key)) != look) return false;
  const int count = toEnd ? kScreenColumns + 1 - column : lastChanged + 1 - column;
  int cost = useEl ? 3 : 3 + (count > 1 ? Digits(count) : 0);
  if (!toEnd) cost += 4;  // the move over the erased cells to the next change
  // Blanks the current pen already shows right need no pen of their own; an erase might.
  if (!currentErases && Fits(key, current)) cost += 8;
  if (changed <= cost) return false;
  MoveTo(row, column);
  if (!currentErases) SetPen(PenOfKey(key));
  if (useEl) {
    Put("\x1b[K");
  } else {
    Seq ech;
    ech.Csi(count, 'X');
    Put(std::string_view(ech.s, ech.n));
  }
  std::fill_n(&shown_.cells[Index(row, column)], count, Key(' ', look, 0));
  drawn_ += count;
  next = column + count;
  return true;
}

void FrameWriter::MoveTo(int row, int column) {
  if (row == shown_.row && column == shown_.column) return;
  // A few unchanged cells in the current pen cost less to write again than a move over them:
  // from where the cursor stands in its row, or from the first column of another row.
  constexpr int kMaxRewrite = 4;
  const Move plan = ChooseMove(shown_.row, shown_.column, row, column);
  const int moveBytes = plan.bytes;
  const int from = shown_.column;
  if (row == shown_.row && from != 0 && column > from && column - from <= kMaxRewrite) {
    const int bytes = RewriteBytes(row, from, column);
    if (bytes >= 0 && bytes < moveBytes) {
      while (shown_.column < column) PutCell(back_[Index(row, shown_.column)], row, shown_.column);
      return;
    }
  }
  if (column > 1 && column <= 1 + kMaxRewrite) {
    const int bytes = RewriteBytes(row, 1, column);
    if (bytes >= 0 && ChooseMove(shown_.row, shown_.column, row, 1).bytes + bytes < moveBytes) {
      WriteMove(row, 1);
      while (shown_.column < column) PutCell(back_[Index(row, shown_.column)], row, shown_.column);
      return;
    }
  }
  const Seq move = BuildMove(plan, shown_.row, shown_.column, row, column);
  Put(std::string_view(move.s, move.n));
  shown_.row = row;
  shown_.column = column;
}

// The shortest sequence that takes the cursor from where it stands to (row, column). The
// lengths are reckoned first and only the shortest is put together.
FrameWriter::Seq FrameWriter::PlanMove(int row, int column) const {
  return BuildMove(ChooseMove(shown_.row, shown_.column, row, column), shown_.row, shown_.column, row, column);
}

FrameWriter::Move FrameWriter::ChooseMove(int fromRow, int fromColumn, int row, int column) const {
  // CSI, an optional count (left out when 1) and a final byte.
  const auto csi = [](int count) { return 3 + (count != 1 ? Digits(count) : 0); };
  if (row == fromRow && fromColumn != 0 && column > fromColumn) {
    // Forward in the row, the commonest: CHA, CR and CUF, or CUF, whichever is shortest first;
    // an absolute position is longer than any of them.
    Move move{kStay, kColumnAbsolute, false, csi(column)};
    const int back = 1 + csi(column - 1);
    if (back < move.bytes) move = Move{kStay, kReturn, false, back};
    if (csi(column - fromColumn) < move.bytes) move = Move{kStay, kForward, false, csi(column - fromColumn)};
    return move;
  }
  const int terminalRow = TerminalRow(row);

  // Absolute: CUP, with the parts that are 1 left out.
  const int cup = 3 + (terminalRow != 1 || column != 1 ? Digits(terminalRow) : 0) + (column != 1 ? 1 + Digits(column) : 0);

  // Relative: a vertical part that keeps the column, then a horizontal part. A line feed moves
  // down and a reverse index up except on the region's margin or the screen's edge; CUD and
  // CUU stop at the margins, so they are used only within the region.
  Vertical vertical = kStay;
  int verticalBytes = 0;
  if (row != fromRow) {
    const int top = shown_.regionTop, bottom = shown_.regionBottom;
    const bool inRegion = row >= top && row <= bottom && fromRow >= top && fromRow <= bottom;
    vertical = kRowAbsolute;
    verticalBytes = csi(terminalRow);
    const auto consider = [&](Vertical v, int bytes) {
      if (bytes < verticalBytes) {
        vertical = v;
        verticalBytes = bytes;
      }
    };
    if (row == fromRow + 1 && fromRow != bottom && TerminalRow(fromRow) != termRows_) consider(kFeed, 1);
    if (row == fromRow - 1 && fromRow != top && TerminalRow(fromRow) != 1) consider(kIndex, 2);
    if (inRegion) consider(row > fromRow ? kDown : kUp, csi(row > fromRow ? row - fromRow : fromRow - row));
  }
  Horizontal horizontal = kKeep;
  int horizontalBytes = 0;
  if (column != fromColumn) {
    horizontal = kColumnAbsolute;
    horizontalBytes = csi(column);
    const auto consider = [&](Horizontal h, int bytes) {
      if (bytes < horizontalBytes) {
        horizontal = h;
        horizontalBytes = bytes;
      }
    };
    consider(kReturn, 1 + (column > 1 ? csi(column - 1) : 0));
    if (fromColumn != 0) {
      if (column > fromColumn) {
        consider(kForward, csi(column - fromColumn));
      } else if (fromColumn - column <= 3) {
        consider(kBackspaces, fromColumn - column);
      } else {
        consider(kBack, csi(fromColumn - column));
      }
    }
  }

  if (cup <= verticalBytes + horizontalBytes) return Move{kStay, kKeep, true, cup};
  return Move{vertical, horizontal, false, verticalBytes + horizontalBytes};
}

FrameWriter::Seq FrameWriter::BuildMove(const Move& plan, int fromRow, int fromColumn, int row, int column) const {
  const int terminalRow = TerminalRow(row);
  Seq move;
  if (plan.cup) {
    move.Add("\x1b[");
    if (terminalRow != 1 || column != 1) move.Number(terminalRow);
    if (column != 1) {
      move.Add(";");
      move.Number(column);
    }
    move.Add("H");
    return move;
  }
  switch (plan.vertical) {
    case kStay: break;
    case kFeed: move.Add("\n"); break;
    case kIndex: move.Add("\x1bM"); break;
    case kDown: move.Csi(row - fromRow, 'B'); break;
    case kUp: move.Csi(fromRow - row, 'A'); break;
    case kRowAbsolute: move.Csi(terminalRow, 'd'); break;
  }
  switch (plan.horizontal) {
    case kKeep: break;
    case kColumnAbsolute: move.Csi(column, 'G'); break;
    case kReturn:
      move.Add("\r");
      if (column > 1) move.Csi(column - 1, 'C');
      break;
    case kForward: move.Csi(column - fromColumn, 'C'); break;
    case kBackspaces:
      for (int i = column; i < fromColumn; ++i) move.Add("\b");
      break;
    case kBack: move.Csi(fromColumn - column, 'D'); break;
  }
  return move;
}

void FrameWriter::WriteMove(int row, int column) {
  const Seq move = PlanMove(row, column);
  Put(std::string_view(move.s, move.n));
  shown_.row = row;
  shown_.column = column;
}

// The scroll the frame tells of, fitted to the terminal.
bool FrameWriter::FrameScroll(const RowScroll& told, Scroll& s) const {
  if (told.kind != RowScroll::Kind::Up && told.kind != RowScroll::Kind::Down) return false;
  s = Scroll{told.top, told.bottom, told.rows, told.kind == RowScroll::Kind::Up};
  return FitScroll(s);
}

bool FrameWriter::FitScroll(Scroll& s) const {
  // Rows above the terminal's first do not count; the rows below them moved all the same.
  s.top = std::max(s.top, 1 + skip_);
  s.bottom = std::min(s.bottom, kScreenRows);
  // A scroll of the whole terminal may push a row into the scrollback; a region one row short on
  // the side where rows come in moves the same rows.
  if (TerminalRow(s.top) == 1 && TerminalRow(s.bottom) == termRows_) {
    if (s.up) {
      --s.bottom;
    } else {
      ++s.top;
    }
  }
  return s.rows >= 1 && s.rows < s.bottom - s.top + 1;
}

// Rows that a frame drew again where they stood elsewhere before (a page step keeps a line): the
// shift that most rows of text show, and the span that holds them and where they came from.
bool FrameWriter::DetectScroll(Scroll& s) {
  const int first = 1 + skip_;
  const auto rowOf = [](const uint32_t* cells, int row) { return cells + Index(row, 1); };
  const auto hash = [](const uint32_t* cells) {
    uint32_t h = 2166136261u;
    for (int column = 0; column < kScreenColumns; ++column) h = (h ^ cells[column]) * 16777619u;
    return h;
  };
  uint32_t* hashBack = nextShownHash_.data();
  uint32_t hashFront[kScreenRows + 1] = {};
  bool worth[kScreenRows + 1] = {}, known[kScreenRows + 1] = {};
  for (int row = first; row <= kScreenRows; ++row) {
    const uint32_t* b = rowOf(backSeen_.data(), row);
    const uint32_t* f = rowOf(shown_.cells.data(), row);
    hashBack[row] = hash(b);
    // The rows shown are the last frame's, whose hashes were taken then.
    hashFront[row] = shownHashKept_ ? shownHash_[row] : hash(f);
    known[row] = shownHashKept_ || std::find(f, f + kScreenColumns, kUnknownCell) == f + kScreenColumns;
    const bool uniform = std::find_if(b, b + kScreenColumns, [&](uint32_t cell) { return cell != b[0]; }) == b + kScreenColumns;
    // A row of one cell repeated costs an erase to draw: not worth a scroll of its own.
    worth[row] = !uniform && !RowShown(row, row);
  }
  hashesTaken_ = true;
  const auto same = [&](int back, int front) {
    if (!worth[back] || !known[front] || hashBack[back] != hashFront[front]) return false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (Seen(rowOf(back_.data(), back)[column - 1]) != rowOf(shown_.cells.data(), front)[column - 1]) return false;
    }
    return true;
  };
  int bestShift = 0, bestRows = 0;
  for (int shift = -(kScreenRows - first); shift <= kScreenRows - first; ++shift) {
    if (shift == 0) continue;
    int rows = 0;
    for (int row = std::max(first, first - shift); row <= std::min(kScreenRows, kScreenRows - shift); ++row) {
      rows += same(row, row + shift);
    }
    if (rows > bestRows) {
      bestRows = rows;
      bestShift = shift;
    }
  }
  if (bestRows == 0) return false;
  s.up = bestShift > 0;
  s.rows = bestShift > 0 ? bestShift : -bestShift;
  s.top = kScreenRows;
  s.bottom = first;
  for (int row = std::max(first, first - bestShift); row <= std::min(kScreenRows, kScreenRows - bestShift); ++row) {
    if (!same(row, row + bestShift)) continue;
    s.top = std::min(s.top, std::min(row, row + bestShift));
    s.bottom = std::max(s.bottom, std::max(row, row + bestShift));
  }
  return FitScroll(s);
}

// Of the blanks in rows [fromRow, toRow] that an erase in their pen's background could leave,
// the pen most of them are written in; kUnknownPen when there are none.
uint16_t FrameWriter::BlankPen(int fromRow, int toRow) {
  // The frame's blanks are in a few pens: they are counted in a short list, the last one found
  // tried first.
  constexpr int kListed = 16;
  uint16_t pens[kListed], counts[kListed];
  int listed = 0, at = 0, most = 0;
  uint16_t best = kUnknownPen;
  const int end = Index(toRow + 1, 1);
  for (int i = Index(fromRow, 1); i < end; ++i) {
    const uint32_t key = back_[i];
    if (GlyphOf(key) != ' ') continue;
    const uint16_t pen = PenOfKey(key);
    if (backgroundLook_[pen] != LookOf(key)) continue;
    if (at == listed || pens[at] != pen) {
      at = 0;
      while (at < listed && pens[at] != pen) ++at;
      if (at == kListed) return BlankPenOfMany(fromRow, toRow);
      if (at == listed) {
        pens[listed] = pen;
        counts[listed++] = 0;
      }
    }
    // A run of the same blank at once, as a row's tail mostly is.
    int run = 1;
    while (i + run < end && back_[i + run] == key) ++run;
    i += run - 1;
    counts[at] = static_cast<uint16_t>(counts[at] + run);
    if (counts[at] > most) {
      most = counts[at];
      best = pen;
    }
  }
  return best;
}

// BlankPen for a frame whose blanks are in many pens.
uint16_t FrameWriter::BlankPenOfMany(int fromRow, int toRow) {
  uint16_t counts[kMaxPens] = {};
  uint16_t best = kUnknownPen;
  for (int i = Index(fromRow, 1); i < Index(toRow + 1, 1); ++i) {
    const uint32_t key = back_[i];
    const uint16_t pen = PenOfKey(key);
    if (GlyphOf(key) != ' ' || backgroundLook_[pen] != LookOf(key)) continue;
    ++counts[pen];
    if (best == kUnknownPen || counts[pen] > counts[best]) best = pen;
  }
  return best;
}

// The screen cleared, its blanks in the pen most of the frame's blanks are in where the
// terminal erases in the pen and nothing lies outside the screen.
void FrameWriter::Clear() {
  uint16_t pen = kDefaultPen;
  if (fills_.op[kEraseDisplay] == Fill::Current && termColumns_ == kScreenColumns && termRows_ == kScreenRows - skip_) {
    pen = BlankPen(1 + skip_, kScreenRows);
    if (pen == kUnknownPen) pen = kDefaultPen;
  }
  shown_.pen = kUnknownPen;
  SetPen(pen);
  Put("\x1b[r\x1b[2J");  // resetting the margins also homes the cursor
  shown_.regionTop = 1 + skip_;
  shown_.regionBottom = skip_ + termRows_;
  shown_.row = 1 + skip_;
  shown_.column = 1;
  shown_.cells.fill(kUnknownCell);
  std::fill(&shown_.cells[Index(1 + skip_, 1)], shown_.cells.end(), Key(' ', FillLook(kEraseDisplay, pen), 0));
  shown_.invalid = false;
  standing_ = movedRows_ = 0;
}

// How the terminal's rows are best moved as the scroll says, in the way and the pen whose fill the
// rows that come in show: a scroll command, line feeds on the bottom margin (reverse indexes on
// the top one), or a delete (an insert) of lines at the region's top, each filling as the
// terminal does.
FrameWriter::ScrollWay FrameWriter::PlanScroll(const Scroll& s) {
  const int newTop = s.up ? s.bottom - s.rows + 1 : s.top;
  const int newBottom = s.up ? s.bottom : s.top + s.rows - 1;
  const bool setMargins = s.top != shown_.regionTop || s.bottom != shown_.regionBottom;
  // Setting the margins homes the cursor.
  const int fromRow = setMargins ? 1 + skip_ : shown_.row;
  const int fromColumn = setMargins ? 1 : shown_.column;
  // The look the rows that come in want: that of most of their blanks; right of the screen,
  // where a fill reaches too, the default colours. kNoLook: any known fill will do.
  uint16_t want = kDefaultPen;
  if (termColumns_ == kScreenColumns) want = BlankPen(newTop, newBottom);
  const uint16_t wantLook = want == kUnknownPen ? kNoLook : backgroundLook_[want];
  bool drawNext = false;  // a row that came in must be drawn: the cursor is wanted there
  for (int i = Index(newTop, 1); i < Index(newBottom + 1, 1) && !drawNext; ++i) {
    drawNext = wantLook == kNoLook || Seen(back_[i]) != Key(' ', wantLook, 0);
  }
  const int keepColumn = fromColumn == 0 ? 1 : fromColumn;
  const int edge = s.up ? s.bottom : s.top;
  const int commandBytes = 3 + (s.rows > 1 ? Digits(s.rows) : 0);
  // Right of the screen only a pen in the default background is sure to leave it, whatever
  // the terminal is taken for.
  const auto fillLook = [&](FillOp op, uint16_t pen) {
    return termColumns_ > kScreenColumns && backgroundLook_[pen] != kDefaultPen ? kNoLook : FillLook(op, pen);
  };
  const auto moveBytes = [&](int row, int column) { return ChooseMove(fromRow, fromColumn, row, column).bytes; };
  const FillOp ops[3] = {s.up ? kScrollUp : kScrollDown, s.up ? kLineFeed : kReverseIndex,
                         s.up ? kDeleteLines : kInsertLines};
  ScrollWay best{};
  best.fill = kNoLook;
  int bestAgain = 0;
  bool haveBest = false;
  for (const FillOp op : ops) {
    if (!scrollCommands_ && (op == kScrollUp || op == kScrollDown)) continue;
    ScrollWay way{op, kUnknownPen, kNoLook, 0};
    const uint16_t now = shown_.pen == kUnknownPen ? kNoLook : fillLook(op, shown_.pen);
    if (now != kNoLook && (now == wantLook || wantLook == kNoLook)) {
      way.fill = now;
    } else if (want != kUnknownPen && fillLook(op, want) == wantLook) {
      way.pen = want;
    } else if (now != kNoLook) {
      way.fill = now;
    } else {
      way.pen = kDefaultPen;  // the default colours are every terminal's fill
    }
    if (way.pen != kUnknownPen) {
      way.fill = fillLook(op, way.pen);
      way.bytes += SgrBytes(shown_.pen, way.pen);
    }
    if (way.fill == kNoLook) continue;
    // The rows that came in in another look than their blanks want are erased again.
    const int again = wantLook != kNoLook && way.fill != wantLook ? 8 * s.rows : 0;
    if (op == kScrollUp || op == kScrollDown) {
      way.bytes += commandBytes;
    } else if (op == kLineFeed || op == kReverseIndex) {
      // One row that came in is drawn next where the cursor stands.
      way.bytes += (s.rows == 1 && drawNext ? 0 : moveBytes(edge, keepColumn)) + s.rows * (s.up ? 1 : 2);
    } else {
      way.bytes += (!s.up && s.rows == 1 && drawNext ? 0 : moveBytes(s.top, 1)) + commandBytes;
    }
    if (!haveBest || way.bytes + again < best.bytes + bestAgain) {
      best = way;
      bestAgain = again;
      haveBest = true;
    }
  }
  if (setMargins) best.bytes += 4 + Digits(TerminalRow(s.top)) + Digits(TerminalRow(s.bottom));
  return best;
}

// Moves the terminal's rows as the scroll says, in the way planned.
void FrameWriter::ScrollRegion(const Scroll& s, const ScrollWay& way) {
  const int newTop = s.up ? s.bottom - s.rows + 1 : s.top;
  const int newBottom = s.up ? s.bottom : s.top + s.rows - 1;
  // The margins are written after the pen, which does not move the cursor; setting them homes it.
  const bool setMargins = s.top != shown_.regionTop || s.bottom != shown_.regionBottom;
  if (setMargins) {
    shown_.regionTop = s.top;
    shown_.regionBottom = s.bottom;
    shown_.row = 1 + skip_;
    shown_.column = 1;
  }
  const int keepColumn = shown_.column == 0 ? 1 : shown_.column;
  const int edge = s.up ? s.bottom : s.top;
  if (way.pen != kUnknownPen) SetPen(way.pen);
  if (setMargins) {
    Put("\x1b[");
    PutNumber(TerminalRow(s.top));
    PutChar(';');
    PutNumber(TerminalRow(s.bottom));
    PutChar('r');
  }
  Seq command;
  if (way.op == kScrollUp || way.op == kScrollDown) {
    command.Csi(s.rows, s.up ? 'S' : 'T');
  } else if (way.op == kLineFeed || way.op == kReverseIndex) {
    WriteMove(edge, keepColumn);
    for (int i = 0; i < s.rows; ++i) Put(s.up ? "\n" : "\x1bM");
  } else {
    // From the first column, where terminals differ on where these leave the cursor.
    WriteMove(s.top, 1);
    command.Csi(s.rows, s.up ? 'M' : 'L');
  }
  Put(std::string_view(command.s, command.n));
  const size_t kept = static_cast<size_t>(s.bottom - s.top + 1 - s.rows) * kScreenColumns * sizeof(uint32_t);
  uint32_t* cells = shown_.cells.data();
  if (s.up) {
    std::memmove(&cells[Index(s.top, 1)], &cells[Index(s.top + s.rows, 1)], kept);
  } else {
    std::memmove(&cells[Index(s.top + s.rows, 1)], &cells[Index(s.top, 1)], kept);
  }
  std::fill(&cells[Index(newTop, 1)], &cells[Index(newBottom + 1, 1)], Key(' ', way.fill, 0));
  // The rows of the region now stand elsewhere.
  const uint32_t region = ((2u << s.bottom) - 1) & ~((1u << s.top) - 1);
  standing_ &= ~region;
  movedRows_ = 0;
}

// The bytes of a pen change, as SetPen would write it.
int FrameWriter::SgrBytes(uint16_t from, uint16_t to) {
  if (from == to) return 0;
  if (from == kUnknownPen) {
    char sgr[kMaxSgrBytes];
    return WriteSgrFromUnknown(pens_[to], mode_, sgr);
  }
  return Change(from, to).bytes;
}

// About what drawing the frame's row costs over `shown`, the cells the terminal holds in its
// place, as DrawCells would write it: its glyphs, the moves over cells that stand, the pen
// changes, and the erases of runs of blanks. `pen` is the pen before and after.
int FrameWriter::RowCost(int row, const uint32_t* shown, uint16_t& pen, int& at) {
  const uint32_t* keys = &back_[Index(row, 1)];
  // A move to the column: over up to four cells by writing them again, else a sequence.
  const auto move = [&at](int column) { return at == column ? 0 : at > 0 && column > at && column - at <= 4 ? column - at : 4; };
  int total = 0;
  for (int c = 0; c < kScreenColumns; ++c) {
    const uint32_t key = keys[c];
    if (Seen(key) == shown[c]) continue;
    const uint8_t glyph = GlyphOf(key);
    const bool fits = Fits(key, pen);
    if (glyph == ' ') {
      // A run of blanks of one look: written up to the last changed one (a blank and its
      // repeat where that is shorter), or erased at once.
      const uint16_t look = LookOf(key);
      int end = c + 1, changed = 1, last = c;
      for (; end < kScreenColumns && GlyphOf(keys[end]) == ' ' && LookOf(keys[end]) == look; ++end) {
        if (Seen(keys[end]) != shown[end]) {
          ++changed;
          last = end;
        }
      }
      total += move(c + 1);
      if (!fits) {
        total += SgrBytes(pen, PenOfKey(key));
        pen = PenOfKey(key);
      }
      const int span = last + 1 - c;
      int bytes = span;
      if (repeatChar_ && span > 2) bytes = std::min(bytes, 4 + Digits(span - 1));
      const bool toEnd = end == kScreenColumns;
      const bool useEl = toEnd && termColumns_ == kScreenColumns;
      if (std::min(changed, bytes) > 3 && (useEl || eraseChars_) &&
          FillLook(useEl ? kEraseLine : kEraseChars, PenOfKey(key)) == look) {
        const int count = toEnd ? kScreenColumns - c : span;
        const int erase = (useEl ? 3 : 3 + (count > 1 ? Digits(count) : 0)) + (toEnd ? 0 : 4);
        if (erase < std::min(changed, bytes)) {
          total += erase;
          at = -(c + 1);  // the cursor stays where the erase began; the next change moves
          c = end - 1;
          continue;
        }
      }
      total += bytes;
      at = last + 2;
      c = last;
      continue;
    }
    total += move(c + 1);
    if (!fits) {
      total += SgrBytes(pen, PenOfKey(key));
      pen = PenOfKey(key);
    }
    const int glyphBytes = glyphBytes_[glyph];
    total += glyphBytes;
    at = c + 2;
    // The same glyph in the same pen after it, as a repeat where that is shorter.
    if (repeatChar_ && c + 1 < kScreenColumns && GlyphOf(keys[c + 1]) == glyph && (glyphBytes == 1 || repeatAnyChar_)) {
      int end = c;
      for (int n = c + 1; n < kScreenColumns && GlyphOf(keys[n]) == glyph && Fits(keys[n], pen); ++n) {
        if (Seen(keys[n]) != shown[n]) end = n;
      }
      const int count = end - c;
      if (count > 0 && 3 + (count > 1 ? Digits(count) : 0) < count * glyphBytes) {
        total += 3 + (count > 1 ? Digits(count) : 0);
        c = end;
        at = end + 2;
      }
    }
  }
  return total;
}

// The fewest bytes the row costs drawn where it stands: a byte for each glyph that shows
// otherwise there, or, where the terminal repeats a glyph, for each run of one glyph that does.
int FrameWriter::LeastBytes(int row) const {
  const uint32_t* keys = &backSeen_[Index(row, 1)];
  const uint32_t* shown = &shown_.cells[Index(row, 1)];
  // Counted without branches, so that the loops vectorise.
  const auto counts = [](bool yes) { return static_cast<int>(yes); };
  int bytes = counts(keys[0] != shown[0]) & counts(GlyphOf(keys[0]) != ' ');
  if (repeatChar_) {
    for (int c = 1; c < kScreenColumns; ++c) {
      bytes += counts(keys[c] != shown[c]) & counts(GlyphOf(keys[c]) != ' ') & counts(GlyphOf(keys[c]) != GlyphOf(keys[c - 1]));
    }
  } else {
    for (int c = 1; c < kScreenColumns; ++c) bytes += counts(keys[c] != shown[c]) & counts(GlyphOf(keys[c]) != ' ');
  }
  return bytes;
}

// A row's changes as they would be drawn over `shown`, the cells the terminal holds in its place.
void FrameWriter::SketchRow(int row, const uint32_t* shown, Sketch& k) {
  const uint32_t* keys = &back_[Index(row, 1)];
  int c = 0;
  while (c < kScreenColumns && Seen(keys[c]) == shown[c]) ++c;
  k.first = c == kScreenColumns ? 0 : c + 1;
  if (k.first == 0) return;
  k.key = keys[c];
  k.pen = PenOfKey(k.key);
  k.column = k.first;
  k.bytes = RowCost(row, shown, k.pen, k.column);
  // A row whose first change shows in the pen the frame begins in may be drawn on in it: a
  // blank, in the background of the pen at hand.
  const uint16_t start = shown_.pen;
  k.fromStart = start != kUnknownPen && start != PenOfKey(k.key) && Fits(k.key, start);
  if (k.fromStart) {
    k.startPen = start;
    k.startPenAfter = start;
    k.startColumn = k.first;
    k.startBytes = RowCost(row, shown, k.startPenAfter, k.startColumn);
  }
}

// The bytes of the sketched rows drawn in the order NextRow gives, from the state given, which
// they leave as the last of them does.
int FrameWriter::OrderCost(uint32_t rows, const Sketch* sketches, bool chain, Cursor& at) {
  int bytes = 0;
  for (uint32_t left = rows; left != 0;) {
    const int next = NextRow(left, sketches, chain, at.pen);
    left &= ~(1u << next);
    const Sketch& k = sketches[next];
    if (k.first == 0) continue;
    bytes += ChooseMove(at.row, at.column, next, k.first).bytes;
    int column = k.column;
    if (k.fromStart && at.pen == k.startPen) {
      bytes += k.startBytes;
      at.pen = k.startPenAfter;
      column = k.startColumn;
    } else {
      bytes += k.bytes + (Fits(k.key, at.pen) ? 0 : SgrBytes(at.pen, PenOfKey(k.key)));
      at.pen = k.pen;
    }
    at.row = next;
    at.column = column < 0 ? -column : column > kScreenColumns ? 0 : column;
  }
  return bytes;
}

// Where the scroll leaves the cursor and the pen.
void FrameWriter::AfterScroll(const Scroll& s, const ScrollWay& way, Cursor& at) const {
  if (s.top != shown_.regionTop || s.bottom != shown_.regionBottom) {
    at.row = 1 + skip_;
    at.column = 1;
  }
  if (way.pen != kUnknownPen) at.pen = way.pen;
  if (way.op == kLineFeed || way.op == kReverseIndex) {
    at.row = s.up ? s.bottom : s.top;
    if (at.column == 0) at.column = 1;
  } else if (way.op == kDeleteLines || way.op == kInsertLines) {
    at.row = s.top;
    at.column = 1;
  }
}

// The way the frame is written, chosen before it is: with the scroll or without, the rows that
// show in the pen at hand drawn before the scroll or not, the rows top to bottom or chained;
// reckoned from one sketch of each changed row in either state of the terminal.
FrameWriter::Plan FrameWriter::ChoosePlan(const Scroll* scroll, const ScrollWay& way) {
  Plan plan;
  const Cursor start{shown_.pen, shown_.row, shown_.column};
  const uint32_t changed = ChangedRows();
  // The fewest bytes so far, and the rank of its way: of ways that cost the same, the first of
  // without the scroll in the rows' order, chained, then with it.
  int best = INT_MAX, bestRank = INT_MAX;
  const auto consider = [&](int bytes, int rank, Plan way) {
    if (bytes < best || (bytes == best && rank < bestRank)) {
      best = bytes;
      bestRank = rank;
      plan = way;
    }
  };
  const uint32_t region = scroll == nullptr ? 0 : ((2u << scroll->bottom) - 1) & ~((1u << scroll->top) - 1);
  // The rows outside the scroll's region, the same either way.
  const uint32_t outside = changed & ~region;
  for (uint32_t left = outside; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    SketchRow(row, &shown_.cells[Index(row, 1)], sketches_[0][row]);
  }
  if (scroll != nullptr) {
    // With the scroll: the rows of the region over what it leaves in their place.
    const Scroll& s = *scroll;
    std::array<uint32_t, kScreenColumns> filled;
    filled.fill(Key(' ', way.fill, 0));
    uint32_t after = outside;
    for (int row = s.top; row <= s.bottom; ++row) {
      const int from = s.up ? row + s.rows : row - s.rows;
      const bool kept = from >= s.top && from <= s.bottom;
      // A row whose keys moved with the terminal's row as the frame told stands there as it is.
      if (kept && ((movedRows_ >> row & 1 && from - row == moveShift_) || RowShown(row, from))) continue;
      SketchRow(row, kept ? &shown_.cells[Index(from, 1)] : filled.data(), sketches_[1][row]);
      after |= 1u << row;
    }
    uint32_t before = 0;
    for (uint32_t left = outside; left != 0; left &= left - 1) {
      const int row = std::countr_zero(left);
      sketches_[1][row] = sketches_[0][row];
      if (RowFitsPen(row)) before |= 1u << row;
    }
    for (bool chain : {false, true}) {
      Cursor at = start;
      if (before != 0) {
        const int first = way.bytes + OrderCost(before, sketches_[1], false, at);
        AfterScroll(s, way, at);
        consider(first + OrderCost(after & ~before, sketches_[1], chain, at), 2 + 2 * chain, Plan{true, chain, after, before});
      }
      at = start;
      AfterScroll(s, way, at);
      consider(way.bytes + OrderCost(after, sketches_[1], chain, at), 3 + 2 * chain, Plan{true, chain, after, 0});
    }
  }
  // Without it; given up once its rows alone cost more than the way with it.
  int least = 0;
  for (uint32_t left = outside; left != 0; left &= left - 1) least += sketches_[0][std::countr_zero(left)].bytes;
  const uint32_t inside = changed & region;
  int glyphs = least;
  for (uint32_t left = inside; left != 0 && glyphs <= best; left &= left - 1) glyphs += LeastBytes(std::countr_zero(left));
  if (glyphs > best) return plan;
  for (uint32_t left = inside; left != 0 && least <= best; left &= left - 1) {
    const int row = std::countr_zero(left);
    Sketch& k = sketches_[0][row];
    SketchRow(row, &shown_.cells[Index(row, 1)], k);
    least += k.bytes;
  }
  if (least > best) return plan;
  for (bool chain : {false, true}) {
    Cursor at = start;
    consider(OrderCost(changed, sketches_[0], chain, at), chain, Plan{false, chain, changed, 0});
    if (std::popcount(changed) <= 1) break;
  }
  return plan;
}

// Whether the frame's row shows as the terminal's row `from` does.
bool FrameWriter::RowShown(int row, int from) const {
  return std::memcmp(&backSeen_[Index(row, 1)], &shown_.cells[Index(from, 1)], kScreenColumns * sizeof(uint32_t)) == 0;
}

uint32_t FrameWriter::ChangedRows() const {
  uint32_t rows = 0;
  for (int row = 1 + skip_; row <= kScreenRows; ++row) {
    if (!(standing_ >> row & 1) && !RowShown(row, row)) rows |= 1u << row;
  }
  return rows;
}

// Whether the row has changes and each of them shows right in the current pen.
bool FrameWriter::RowFitsPen(int row) const {
  bool any = false;
  for (int i = Index(row, 1); i < Index(row + 1, 1); ++i) {
    if (Seen(back_[i]) == shown_.cells[i]) continue;
    if (!Fits(back_[i], shown_.pen)) return false;
    any = true;
  }
  return any;
}

// The row's changed cells left to right, or by pens where that is shorter.
void FrameWriter::DrawRow(int row) {
  if (!DrawRowByPens(row)) DrawCells(row);
}

void FrameWriter::DrawCells(int row) {
  const uint32_t* keys = &back_[Index(row, 1)] - 1;  // by column
  const uint32_t* shown = &shown_.cells[Index(row, 1)] - 1;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const uint32_t key = keys[column];
    if (Seen(key) == shown[column]) continue;
    int next = 0;
    if (GlyphOf(key) == ' ' && Erase(row, column, next)) {
      column = next - 1;
      continue;
    }
    if (row != shown_.row || column != shown_.column) MoveTo(row, column);
    PutCell(key, row, column);
    // A repeat needs the same glyph next.
    if (repeatChar_ && column < kScreenColumns && GlyphOf(keys[column + 1]) == GlyphOf(key)) column = Repeat(row, column);
  }
}

// The row's cells drawn as though the frame held `keys` in it.
void FrameWriter::DrawCellsAs(int row, const std::array<uint32_t, kScreenColumns>& keys) {
  std::array<uint32_t, kScreenColumns> frame;
  std::memcpy(frame.data(), &back_[Index(row, 1)], sizeof frame);
  std::memcpy(&back_[Index(row, 1)], keys.data(), sizeof frame);
  DrawCells(row);
  std::memcpy(&back_[Index(row, 1)], frame.data(), sizeof frame);
}

// A row whose colours change often costs fewer bytes drawn in passes: first every changed cell
// in the pen most of them take (the others' glyphs in it too, which costs less than moving over
// them), then the cells of each other pen, moving over the rest. Tried beside the plain way
// where the pen would change at least four times; kept only where it is shorter by more than
// what the pen and the cursor it leaves could cost the next row.
bool FrameWriter::DrawRowByPens(int row) {
  if (penChanges_[row] < 5) return false;  // the first glyph's pen counts as a change
  constexpr int kMaxPensInRow = 8;
  uint16_t pens[kMaxPensInRow];
  int counts[kMaxPensInRow] = {};
  int penCount = 0, changes = 0;
  uint16_t last = kUnknownPen;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const uint32_t key = back_[Index(row, column)];
    if (Seen(key) == shown_.cells[Index(row, column)] || GlyphOf(key) == ' ') continue;
    const uint16_t pen = PenOfKey(key);
    changes += last != kUnknownPen && pen != last;
    last = pen;
    int i = 0;
    while (i < penCount && pens[i] != pen) ++i;
    if (i == kMaxPensInRow) return false;
    if (i == penCount) pens[penCount++] = pen;
    ++counts[i];
  }
  if (changes < 4) return false;
  const uint16_t base = pens[std::max_element(counts, counts + penCount) - counts];

  // What drawing the row changes of the terminal's state: its cells, the pen and the cursor.
  struct RowState {
    std::array<uint32_t, kScreenColumns> cells;
    uint16_t pen;
    int row, column;
  };
  const auto keep = [&]() {
    RowState state;
    std::memcpy(state.cells.data(), &shown_.cells[Index(row, 1)], sizeof state.cells);
    state.pen = shown_.pen;
    state.row = shown_.row;
    state.column = shown_.column;
    return state;
  };
  const RowState before = keep();
  const size_t start = length_;
  const int drawnBefore = drawn_;
  const auto restore = [&](const RowState& state) {
    std::memcpy(&shown_.cells[Index(row, 1)], state.cells.data(), sizeof state.cells);
    shown_.pen = state.pen;
    shown_.row = state.row;
    shown_.column = state.column;
  };
  DrawCells(row);
  const size_t plain = length_ - start;
  std::memcpy(rowScratch_.data(), out_ + start, plain);
  const RowState afterPlain = keep();
  const int drawnPlain = drawn_;

  restore(before);
  length_ = start;
  drawn_ = drawnBefore;
  std::array<uint32_t, kScreenColumns> keys;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const uint32_t key = back_[Index(row, column)];
    const bool changed = Seen(key) != shown_.cells[Index(row, column)];
    keys[column - 1] = !changed || Fits(key, base) ? key
                       : GlyphOf(key) == ' '       ? Key(' ', blankLook_[base], base)
                                                   : Key(GlyphOf(key), base, base);
  }
  DrawCellsAs(row, keys);
  for (int i = 0; i < penCount; ++i) {
    if (pens[i] == base) continue;
    // The cells of this pen as the frame has them; every other cell as the terminal shows it.
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint32_t key = back_[Index(row, column)];
      const uint32_t shown = shown_.cells[Index(row, column)];
      keys[column - 1] =
          PenOfKey(key) == pens[i] || shown == kUnknownCell ? key : Key(GlyphOf(shown), LookOf(shown), LookOf(shown));
    }
    DrawCellsAs(row, keys);
  }
  DrawCells(row);  // the blanks left, in their own pens

  char sgr[kMaxSgrBytes];
  const size_t penBack =
      shown_.pen == afterPlain.pen ? 0 : WriteSgrDelta(pens_[shown_.pen], pens_[afterPlain.pen], mode_, sgr);
  constexpr size_t kMaxMove = 8;
  if (length_ - start + penBack + kMaxMove < plain) return true;
  restore(afterPlain);
  std::memcpy(out_ + start, rowScratch_.data(), plain);
  length_ = start + plain;
  drawn_ = drawnPlain;
  return true;
}

// After the cell at (row, column): the run of cells that show as it does in the pen at hand, up
// to the last of them that changed, as a repeat of it (REP) where that costs less than writing
// them. The last column it covered.
int FrameWriter::Repeat(int row, int column) {
  const uint8_t glyph = GlyphOf(back_[Index(row, column)]);
  int end = column;
  for (int c = column + 1; c <= kScreenColumns; ++c) {
    const uint32_t key = back_[Index(row, c)];
    if (GlyphOf(key) != glyph || !Fits(key, shown_.pen)) break;
    if (shown_.cells[Index(row, c)] != Seen(key)) end = c;
  }
  const int count = end - column;
  const bool ascii = !utf8_ || (glyph >= 0x20 && glyph < 0x7F);
  if (!ascii && !repeatAnyChar_) return column;
  const int glyphBytes = glyphBytes_[glyph];
  if (count == 0 || 3 + (count > 1 ? Digits(count) : 0) >= count * glyphBytes) return column;
  Seq rep;
  rep.Csi(count, 'b');
  Put(std::string_view(rep.s, rep.n));
  for (int c = column + 1; c <= end; ++c) shown_.cells[Index(row, c)] = Seen(back_[Index(row, c)]);
  shown_.column = end == kScreenColumns ? 0 : end + 1;
  drawn_ += count;
  return end;
}

// Of the rows left, the one drawn next: the top one, or chained, the first whose first change
// shows in the pen at hand, so that the pen changes as rarely as possible.
int FrameWriter::NextRow(uint32_t rows, const Sketch* sketches, bool chain, uint16_t pen) const {
  if (chain) {
    for (uint32_t left = rows; left != 0; left &= left - 1) {
      if (Fits(sketches[std::countr_zero(left)].key, pen)) return std::countr_zero(left);
    }
  }
  return std::countr_zero(rows);
}

// The changed rows, in the order NextRow gives.
void FrameWriter::DrawRows(uint32_t rows, const Sketch* sketches, bool chain) {
  while (rows != 0) {
    const int row = NextRow(rows, sketches, chain, shown_.pen);
    DrawRow(row);
    rows &= ~(1u << row);
  }
}

void FrameWriter::Body(const VideoFrame& frame, std::string_view prefix, const Scroll* scroll, const ScrollWay& way,
                       const Plan& plan) {
  length_ = 0;
  drawn_ = 0;
  Put(prefix);
  const bool cursorVisible = frame.CursorVisible();
  if (!cursorVisible && shown_.cursorShown != 0) {
    Put("\x1b[?25l");
    shown_.cursorShown = 0;
  }
  Plan order = plan;
  if (shown_.invalid) {
    Clear();
    drawn_ = kCells;
    order = ChoosePlan(nullptr, way);  // the rows' order, over the cleared screen
  } else if (plan.scroll) {
    // Rows outside the region that show in the pen at hand, where they go first: the scroll may
    // need another.
    for (uint32_t left = order.before; left != 0; left &= left - 1) DrawRow(std::countr_zero(left));
    ScrollRegion(*scroll, way);
  }
  DrawRows(order.rows & ~order.before, sketches_[order.scroll ? 1 : 0], order.chain);
  if (cursorVisible) {
    const int row = std::clamp<int>(frame.cursorRow, 1 + skip_, kScreenRows);
    const int column = std::clamp<int>(frame.cursorColumn, 1, kScreenColumns);
    MoveTo(row, column);
    if (cursorShapes_ && !shown_.shapeSent) {
      Put("\x1b[3 q");  // a blinking underline, as the PC's
      shown_.shapeSent = shapeEverSent_ = true;
    }
    if (shown_.cursorShown != 1) {
      Put("\x1b[?25h");
      shown_.cursorShown = 1;
    }
  }
  // A frame that draws much of the screen goes out whole, where the terminal can hold it back
  // until it is complete.
  if (synchronized_ && drawn_ * 4 > (kScreenRows - skip_) * kScreenColumns) {
    constexpr std::string_view kBegin = "\x1b[?2026h";
    std::memmove(out_ + prefix.size() + kBegin.size(), out_ + prefix.size(), length_ - prefix.size());
    std::memcpy(out_ + prefix.size(), kBegin.data(), kBegin.size());
    length_ += kBegin.size();
    Put("\x1b[?2026l");
  }
}

std::string_view FrameWriter::Render(const VideoFrame& frame, std::string_view prefix) {
  const TextColours colours{frame.textAttribute, frame.statusAttribute};
  if (mode_ == ColourMode::Mono && !(colours == colours_)) {
    colours_ = colours;
    BuildPens();
    Invalidate();
  }
  ComputeKeys(frame);
  prefix = prefix.substr(0, 256);
  hashesTaken_ = false;

  // The rows moved with a scroll of the terminal's region where that is shorter than drawing
  // them where they stand; the frame is written once, the way that costs the fewest bytes.
  Scroll scroll;
  ScrollWay way;
  const bool told = frame.scroll.kind == RowScroll::Kind::Up || frame.scroll.kind == RowScroll::Kind::Down;
  bool canScroll = !shown_.invalid && (told ? FrameScroll(frame.scroll, scroll) : DetectScroll(scroll));
  if (canScroll) {
    way = PlanScroll(scroll);
    canScroll = way.fill != kNoLook;
  }
  const Plan plan = shown_.invalid ? Plan{} : ChoosePlan(canScroll ? &scroll : nullptr, way);
  out_ = buffer_.data();
  Body(frame, prefix, canScroll ? &scroll : nullptr, way, plan);
  // Every row now shows as the frame has it.
  shownHashKept_ = hashesTaken_;
  if (hashesTaken_) shownHash_ = nextShownHash_;
  return std::string_view(out_, length_);
}

}  // namespace textshow
