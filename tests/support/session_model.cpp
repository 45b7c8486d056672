/*
 * Predicts what the viewer must show, print and write for a document and a sequence of keys. The
 * constructor indexes the text, Start draws the first page, and from then on Key and Poll drive a
 * state machine whose ctx_ tells which input comes next. Pump carries a print job forward until it
 * needs input again. Rows are kept as line numbers with a starting attribute and become cells when
 * ExpectedFrame asks for them. Errors, file results and job starts are held until the matching
 * Take call collects them.
 */
#include "support/session_model.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "machine/scan_codes.h"

namespace textshow::test {
namespace {

constexpr uint8_t kBackspace = 8, kTab = 9, kCR = 13, kMark = 15, kEsc = 27;
constexpr uint8_t kPrompt = 0x1E, kFieldAttr = 0x1F, kErrorAttr = 0xF0;

// The codes work in pairs, on and off: 3 and 4, 6 and 5, 16 and 17. On the screen the pairs look
// alike; Emit tells them apart for the printer.
bool IsCode(uint8_t b) { return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17; }
bool IsOnCode(uint8_t b) { return b == 3 || b == 6 || b == 16; }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsPrintable(uint8_t b) { return b >= 32 && b <= 125; }
constexpr uint8_t Upper(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }

// Leading blanks, a sign, decimal digits or "$" and hexadecimal digits, nothing after them, and
// within the signed 32-bit range.
bool ToNumber(std::string_view s, int64_t& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  // Blanks, a sign or a "$" with no digit behind them are no number.
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * base + d;
    // Tested after each digit, so a long run of digits cannot overflow v. 2147483648 itself gets
    // through here because it is valid behind a minus; without one the test after the loop refuses
    // it.
    if (v > 2147483648LL) return false;
  }
  if (!minus && v > 2147483647LL) return false;
  value = minus ? -v : v;
  return true;
}

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const char* name) {
  struct stat st;
  return lstat(name, &st) == 0;
}

bool IsRegularFile(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// Creating the file for writing fails for no name and for a folder.
bool Creatable(const char* name) {
  if (name[0] == '\0') return false;
  struct stat st;
  return !(lstat(name, &st) == 0 && S_ISDIR(st.st_mode));
}

constexpr char kKeyHelp[] =
    "                 \"F\"ind, \"R\"epeat, \x18/\x19, PgUp/PgDn, Hm/End, Esc to exit, L:  ";

}  // namespace

SessionModel::SessionModel(const Document& doc, bool mono, uint8_t startAttr, const ModelEnvironment& env)
    : env_(env),
      normal_(doc.colours.normal),
      highlight_(doc.colours.highlight),
      status_(doc.colours.status),
      mono_(mono),
      savedAttr_(startAttr & 0x7F) {
  // The index comes first: it sets textStart_ and textEnd_, which bound the searched bytes, and
  // may pull textEnd_ back when the line table is full.
  BuildIndex(doc);
  BuildSearched();
}

void SessionModel::BuildIndex(const Document& doc) {
  // Positions in the text count from 1, so that 0 can stand before the first byte. The bytes are
  // not copied here, and the document must outlive the model.
  text_ = doc.text - 1;
  // A length beyond the block reads as the whole block, 0 as an empty text.
  const uint32_t stored = doc.storedLength;
  textEnd_ = stored == 0 ? 0 : std::min<uint32_t>(stored - 1, doc.capacity);
  textStart_ = 1;
  bool noHeaderEnd = false;
  // The first byte marks a header. With 'f' the print dialog offers printer or file, with 'p' it
  // goes straight to the printer, and '#' permits neither.
  if (textEnd_ >= 1 && (At(1) == '#' || At(1) == 'f' || At(1) == 'p')) {
    header_ = true;
    printerAllowed_ = At(1) == 'p';
    fileAllowed_ = At(1) == 'f';
    uint32_t p = 1;
    while (p <= textEnd_ && At(p) != kCR) ++p;
    // A header without its CR takes the whole text.
    noHeaderEnd = p > textEnd_;
    titleEnd_ = noHeaderEnd ? textEnd_ : p - 1;
    textStart_ = noHeaderEnd ? textEnd_ + 1 : p + 1;
  }
  int n = 0;
  if (!noHeaderEnd) {
    uint32_t start = textStart_;
    bool cut = false;
    for (uint32_t p = textStart_; p <= textEnd_; ++p) {
      if (At(p) != kCR) continue;
      // For "ab", CR, "cd" the starts are 1 and 4, and the entry after the last line is 6.
      lineStart_[++n] = static_cast<uint16_t>(start);
      start = p + 1;
      if (n == kMaxLines) {
        // The text ends with the CR of the last line the index can hold.
        textEnd_ = p;
        cut = true;
        break;
      }
    }
    // Bytes after the last CR make one more line; so does an empty text.
    if (!cut && (textEnd_ == 0 || At(textEnd_) != kCR)) lineStart_[++n] = static_cast<uint16_t>(start);
  }
  lineCount_ = static_cast<uint16_t>(n);
  // One entry past the last line, so that a line's bytes run from its own start up to the next
  // entry, the last line's too.
  lineStart_[n + 1] = static_cast<uint16_t>(textEnd_ + 1);
  // Notes the last code in the line: 0 for none, 1 for on, 2 for off. EndAttr can then give the
  // attribute a row leaves behind without rendering it, even for bytes past column 80.
  for (int line = 1; line <= n; ++line) {
    uint8_t last = 0;
    for (uint32_t p = lineStart_[line]; p < lineStart_[line + 1]; ++p) {
      if (IsCode(At(p))) last = IsOnCode(At(p)) ? 1 : 2;
    }
    lastCode_[line] = last;
  }
  if (header_) {
    std::memset(title_, 0, sizeof title_);
    for (int c = 0; c < 80; ++c) {
      title_[2 * c] = ' ';
      title_[2 * c + 1] = status_;
    }
    int column = 1;
    // Starts at 2 to leave out the marker byte. A tab skips 8 columns, from 3 to 11 for instance,
    // and column 80 stays blank.
    for (uint32_t p = 2; p <= titleEnd_ && column <= 79; ++p) {
      if (At(p) == kTab) {
        column += 8;
      } else {
        title_[2 * (column - 1)] = At(p);
        ++column;
      }
    }
  } else {
    for (int c = 0; c < 80; ++c) {
      title_[2 * c] = ' ';
      title_[2 * c + 1] = 0x07;
    }
  }
}

void SessionModel::BuildSearched() {
  // Codes are passed over, and a link as a whole: its mark, the codes behind it and the digits
  // after those.
  uint32_t p = textStart_;
  // Fills two parallel arrays, the folded byte and its position in the text. "a", code 3, "b"
  // becomes "AB" at positions 1 and 3, so a search for "ab" matches across the code. Positions
  // rise, as the binary search in Search requires. A CR is kept too, and because a field takes
  // printable bytes alone, no match can run from one line into the next.
  while (p <= textEnd_) {
    const uint8_t b = At(p);
    if (IsCode(b)) {
      ++p;
    } else if (b == kMark) {
      ++p;
      while (p <= textEnd_ && IsCode(At(p))) ++p;
      while (p <= textEnd_ && IsDigit(At(p))) ++p;
    } else {
      searchedPos_[searchedCount_] = static_cast<uint16_t>(p);
      searchedUpper_[searchedCount_] = Upper(b);
      ++searchedCount_;
      ++p;
    }
  }
}

// ---- Screen ----------------------------------------------------------------------------------

void SessionModel::RenderRow(const Row& row, uint8_t* cells) const {
  int column = 1;
  uint8_t attr = row.attr;
  const auto put = [&](uint8_t ch) {
    if (column <= 80) {
      cells[2 * (column - 1)] = ch;
      cells[2 * (column - 1) + 1] = attr;
    }
    ++column;
  };
  // A row past the last line has no bytes and comes out blank in the attribute it was drawn with.
  if (row.line >= 1 && row.line <= lineCount_) {
    uint32_t end = lineStart_[row.line + 1];  // the line's bytes stop at its CR or the text's end
    // Past column 80 nothing shows; the attribute a row leaves behind is EndAttr's.
    for (uint32_t p = lineStart_[row.line]; p < end && column <= 80; ++p) {
      const uint8_t b = At(p);
      if (b == kCR) break;
      if (b == kTab) {
        // A tab is eight blanks wherever it stands, not a move to the next tab stop. Search counts
        // columns the same way.
        for (int i = 0; i < 8; ++i) put(' ');
      } else if (b == kMark) {
        // The screen hides the digits right behind the mark, nothing else.
        while (p + 1 <= textEnd_ && IsDigit(At(p + 1))) ++p;
      } else if (IsCode(b)) {
        attr = IsOnCode(b) ? highlight_ : normal_;
      } else {
        put(b);
      }
    }
  }
  while (column <= 80) put(' ');
  // Laid on last, over the finished text, so a match keeps its own colour whatever codes surround
  // it.
  for (int i = 0; i < row.overlays; ++i) {
    const int c = row.overlayColumn[i];
    cells[2 * (c - 1)] = row.overlayByte[i];
    cells[2 * (c - 1) + 1] = mono_ ? 0x70 : 0x1A;
  }
}

uint8_t SessionModel::EndAttr(uint16_t line, uint8_t start) const {
  return lastCode_[line] == 1 ? highlight_ : lastCode_[line] == 2 ? normal_ : start;
}

// Rows must be drawn from the top down: currentAttr_ passes from one to the next, so a highlight
// left open on one line colours the line below.
void SessionModel::DrawRow(int index, uint16_t line) {
  Row& row = rows_[index];
  row.line = line;
  row.attr = currentAttr_;
  row.overlays = 0;
  if (line >= 1 && line <= lineCount_) currentAttr_ = EndAttr(line, currentAttr_);
}

void SessionModel::PageFrom(uint16_t top) {
  // A page starts in the normal colour, even when a highlight was left open on a line above it.
  currentAttr_ = normal_;
  for (int i = 0; i < 23; ++i) DrawRow(i, static_cast<uint16_t>(top + i));
  bottom_ = static_cast<uint16_t>(top + 22);
}

void SessionModel::Write25(int column, uint8_t attr, std::string_view text) {
  for (char ch : text) {
    if (column > 80) break;
    row25_[2 * (column - 1)] = static_cast<uint8_t>(ch);
    row25_[2 * (column - 1) + 1] = attr;
    ++column;
  }
}

void SessionModel::StatusLine() {
  // The 76 characters reach into column 76, where ShowPosition puts the first of its four digits.
  // A caller that returns to the main loop must call ShowPosition afterwards, or a number of 1000
  // and up lacks its first digit.
  Write25(1, status_, std::string_view(kKeyHelp, 76));
  if (OutputAllowed()) Write25(9, status_, "\"P\"rint, ");
}

void SessionModel::ShowPosition() {
  Write25(1, status_, bottom_ >= lineCount_ ? " End   " : " More..");
  char number[4] = {' ', ' ', ' ', ' '};
  int value = bottom_;
  // Filled from the right, so 45 stands in columns 78 and 79 with blanks before it.
  for (int i = 3; i >= 0 && value > 0; --i, value /= 10) number[i] = static_cast<char>('0' + value % 10);
  Write25(76, status_, std::string_view(number, 4));
  Write25(80, status_, " ");
}

void SessionModel::ShowError(const char* message) {
  Write25(1, kErrorAttr, message);
  Write25(1 + static_cast<int>(std::strlen(message)), kErrorAttr, " ");
  // The message is on screen just while the viewer waits. The model queues it for TakeExpectedWait
  // and restores the status line at once, so ExpectedFrame gives the picture after the wait. The
  // queue keeps the pointer, which is why messages are string literals.
  if (waitCount_ < 8) waits_[waitCount_] = message;
  ++waitCount_;
  StatusLine();
}

void SessionModel::EnterLoop() {
  ShowPosition();
  ctx_ = Context::Loop;
}

void SessionModel::Start() {
  for (int c = 0; c < 80; ++c) {
    row25_[2 * c] = ' ';
    row25_[2 * c + 1] = 0x07;
  }
  StatusLine();
  PageFrom(1);
  EnterLoop();
}

void SessionModel::ExpectedFrame(VideoFrame& frame) const {
  uint8_t* cells = frame.cells.data();
  if (ctx_ == Context::Ended) {
    for (int i = 0; i < 2000; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = savedAttr_;
    }
    frame.cursorColumn = 1;
    frame.cursorRow = 1;
    frame.blinkEnabled = true;
    return;
  }
  // Row 1 is the title, rows 2 to 24 the page and row 25 the status line, at 160 bytes a row.
  std::memcpy(cells, title_, 160);
  for (int i = 0; i < 23; ++i) RenderRow(rows_[i], cells + 160 * (i + 1));
  std::memcpy(cells + 160 * 24, row25_, 160);
  // With no field open, the frame's cursor position is left as the caller had it.
  if (CursorShown()) {
    frame.cursorColumn = static_cast<uint8_t>(field_.column + field_.cursor - 1);
    frame.cursorRow = 25;
  }
  frame.blinkEnabled = mono_;
}

bool SessionModel::CursorShown() const {
  return ctx_ == Context::Ended || ctx_ == Context::FindField || ctx_ == Context::PageLengthField ||
         ctx_ == Context::FileNameField;
}

// The caller has to answer with the matching call: Key for a key read, Poll for a poll, and
// neither once the model has ended.
SessionModel::Next SessionModel::next() const {
  if (ctx_ == Context::Ended) return Next::Exit;
  if (ctx_ == Context::JobPoll) return Next::Poll;
  return Next::KeyRead;
}

bool SessionModel::TakeExpectedWait(std::string_view& message) {
  if (waitCount_ == 0) return false;
  // Messages come out in the order they were shown.
  message = waits_[0];
  for (int i = 1; i < std::min(waitCount_, 8); ++i) waits_[i - 1] = waits_[i];
  --waitCount_;
  return true;
}

bool SessionModel::TakeFileCheck(std::string_view& name, StreamHash& content) {
  if (!fileCheck_) return false;
  fileCheck_ = false;
  // The name is a view of the model's own buffer and holds until another file name is entered.
  name = std::string_view(fileName_, fileNameLength_);
  content = fileExpected_;
  return true;
}

bool SessionModel::TakeJobStarted() {
  const bool started = jobStarted_;
  jobStarted_ = false;
  return started;
}

// ---- Keys ------------------------------------------------------------------------------------

void SessionModel::Key(Keystroke key, bool isBreak) {
  // Ctrl-Break ends the session from whatever state it is in, with code 255 where Esc gives 0.
  if (isBreak) {
    ctx_ = Context::Ended;
    exitCode_ = 255;
    return;
  }
  // The BIOS pair as bytes: an extended key is a 0 and then its scan code; (0, 0) reads as 3.
  const bool extended = key.character == 0 && key.scan != 0;
  const uint8_t first = key.character != 0 ? key.character : extended ? 0 : 3;
  // Questions read bytes, so an extended key reaches them as two: the 0 now, the scan code later
  // out of pending_. Down is scan code 80, the letter 'P', so at the destination question the 0 is
  // ignored and the 80 then picks the printer. The main loop and the fields take the pair as one
  // key.
  if (ReadsBytes(ctx_)) {
    if (extended) pending_ = key.scan;
    Byte(first);
  } else if (ctx_ == Context::Loop) {
    LoopKey(extended, extended ? key.scan : first);
  } else {
    FieldKey(extended, extended ? key.scan : first);
  }
  Pump();
}

void SessionModel::Poll(bool waiting) {
  if (waiting) {
    ctx_ = Context::JobKeyRead;
  } else {
    // With no key waiting, the job goes on from where the poll interrupted it.
    phase_ = JobPhase::PageBreak;
    ctx_ = Context::JobRunning;
  }
  Pump();
}

bool SessionModel::ReadsBytes(Context c) {
  return c == Context::DestinationQuestion || c == Context::PauseQuestion || c == Context::OverwriteQuestion ||
         c == Context::ContinueQuestion || c == Context::JobKeyRead;
}

void SessionModel::Pump() {
  for (;;) {
    // A byte still owed from an extended key answers the question before new input is asked for.
    // The loop ends because a job step at Top either closes the job or stops for a poll, unless an
    // owed byte answers that poll, and this uses the byte up.
    if (ReadsBytes(ctx_) && pending_ != 0) {
      const uint8_t b = pending_;
      pending_ = 0;
      Byte(b);
    } else if (ctx_ == Context::JobRunning) {
      JobStep();
    } else {
      return;
    }
  }
}

void SessionModel::Byte(uint8_t b) {
  const uint8_t u = Upper(b);
  switch (ctx_) {
    case Context::DestinationQuestion:
      if (u == kEsc) {
        EndDialog();
      } else if (u == 'F' || u == 'P') {
        toFile_ = u == 'F';
        StatusLine();
        if (toFile_) {
          FileBranch();
        } else {
          PrinterBranch();
        }
      }
      return;
    case Context::PauseQuestion:
    case Context::OverwriteQuestion:
    case Context::ContinueQuestion: {
      // Other bytes, Esc among them, leave the question standing.
      if (u != 'Y' && u != 'N') return;
      const bool yes = u == 'Y';
      StatusLine();
      if (ctx_ == Context::PauseQuestion) {
        pause_ = yes;
        Write25(1, kPrompt, "  PRINTING (press Esc to cancel)  ");
        // Tested before a byte goes out, so a printer that does not open leaves no job started and
        // nothing printed.
        if (!env_.printerOpens) {
          ++bells_;
          ShowError("   PRINTER NOT READY   ");
          EndDialog();
          return;
        }
        printer_ = StreamHash{};
        // The chosen page length goes to the printer ahead of the first page header.
        const uint8_t command[3] = {0x1B, 0x43, pageLength_};
        jobOpen_ = true;
        Out(command, 3);
        StartJob();
      } else if (ctx_ == Context::OverwriteQuestion) {
        if (yes) {
          OpenFile();
        } else {
          EndDialog();
        }
      } else if (yes) {
        Write25(1, kPrompt, "  PRINTING (press Esc to cancel)  ");
        // The form feed went out before the question was asked, so the job resumes with the new
        // page's header.
        phase_ = JobPhase::Header;
        ctx_ = Context::JobRunning;
      } else {
        CloseJob(false);
      }
      return;
    }
    case Context::JobKeyRead:
      // Another key is swallowed and the job carries on.
      if (b == kEsc) {
        StatusLine();
        CloseJob(false);
      } else {
        phase_ = JobPhase::PageBreak;
        ctx_ = Context::JobRunning;
      }
      return;
    default:
      return;
  }
}

void SessionModel::LoopKey(bool extended, uint8_t code) {
  // Scan codes are folded along with letters, which is why the Ctrl-PgDn label below is folded
  // too; unfolded, it would not match.
  const uint8_t key = Upper(code);
  const uint16_t b = bottom_, lc = lineCount_;
  // The switch goes by value alone, so an extended key with scan code 32 moves down just as the
  // space bar does.
  if (extended || key == ' ') {
    switch (key) {
      case scan::Down:
      case ' ':
        if (b < lc) {
          for (int i = 0; i < 22; ++i) rows_[i] = rows_[i + 1];
          // The new row starts in the attribute left by the row drawn last. After Up that is the
          // top row, not the one just above this.
          DrawRow(22, static_cast<uint16_t>(b + 1));
          bottom_ = b + 1;
        }
        break;
      case scan::Up:
        if (b > 23) {
          for (int i = 22; i > 0; --i) rows_[i] = rows_[i - 1];
          currentAttr_ = normal_;  // row 2 always starts in the normal colour
          DrawRow(0, static_cast<uint16_t>(b - 23));
          bottom_ = b - 1;
        }
        break;
      case scan::PgDn:
        // The old bottom line becomes the new top: from 23 of 100 lines the page runs from 23 to
        // 45. Near the end the last full page is shown instead: from 23 of 40 lines it runs from
        // 18 to 40.
        if (b < lc) PageFrom(b + 22 > lc ? lc - 22 : b);
        break;
      case scan::PgUp:
        PageFrom(b > 45 ? b - 44 : 1);
        break;
      case scan::Home:
      case scan::CtrlPgUp:
        PageFrom(1);
        break;
      case scan::End:
      case Upper(scan::CtrlPgDn):
        if (lc > 23) PageFrom(lc - 22);
        break;
      default:
        break;
    }
  } else if (key == kEsc) {
    // Returns before EnterLoop, which would put the model back in the main loop.
    ctx_ = Context::Ended;
    exitCode_ = 0;
    return;
  } else if (key >= '1' && key <= '9') {
    FollowLink(key);
  } else if (key == 'F') {
    Write25(1, kPrompt, "Find: ");
    // Offers the last search text again. Once the field is open it owns the context, so this too
    // must skip EnterLoop.
    BeginField(Context::FindField, 7, std::string_view(searchText_, searchLength_), 28);
    return;
  } else if (key == 'R') {
    Search(true);
  } else if (key == 'P' && OutputAllowed()) {
    Dialog();
    return;
  }
  EnterLoop();
}

void SessionModel::FollowLink(uint8_t key) {
  const uint16_t top = static_cast<uint16_t>(bottom_ - 22);
  // With no lines in the text this entry is already past the end, and the loop returns at once.
  uint32_t p = lineStart_[top];
  int ends = 0;
  uint32_t target = 0;
  for (;;) {
    if (p > textEnd_) return;
    const uint8_t b = At(p);
    if (b == kCR) ++ends;
    if (b == key) {
      // A link is its digit, perhaps some codes, and then the mark; the codes may stand between
      // without breaking it.
      uint32_t q = p + 1;
      while (q <= textEnd_ && IsCode(At(q))) ++q;
      if (q <= textEnd_ && At(q) == kMark) {
        target = q + 1;
        break;
      }
      p = q;  // an ordinary digit: the byte after its codes is looked at afresh
      continue;
    }
    if (ends == 24) return;  // the page's 23 lines and the one below it
    ++p;
  }
  int digits = 0;
  uint32_t value = 0;
  for (uint32_t q = target; q <= textEnd_ && IsDigit(At(q)) && digits < 4; ++q, ++digits) {
    value = value * 10 + (At(q) - '0');
  }
  // No digits, 0 or a line beyond the last: the bell rings and the page stays where it was.
  if (digits == 0 || value == 0 || value > lineCount_) {
    ++bells_;
    ShowError("Invalid line number");
    return;
  }
  PageFrom(static_cast<uint16_t>(value));
}

void SessionModel::Search(bool repeat) {
  // editOk_ is set by the field closed last, whichever it was. After Esc in a field, Repeat does
  // nothing until some field ends with Enter.
  if (searchLength_ == 0 || !editOk_) return;
  uint8_t pattern[28];
  for (int i = 0; i < searchLength_; ++i) pattern[i] = Upper(static_cast<uint8_t>(searchText_[i]));
  Write25(1, kFieldAttr, "Searching . . . ");
  // Repeat goes on behind the last match, so matches do not overlap: "aa" is found once in "aaa".
  // A failed search leaves lastMatchEnd_ alone, and the next Repeat starts from the same place.
  const uint32_t from = repeat && matchFound_ ? lastMatchEnd_ + 1 : textStart_;
  const uint16_t* positions = searchedPos_;
  size_t i = static_cast<size_t>(std::lower_bound(positions, positions + searchedCount_, from) - positions);
  const size_t m = searchLength_;
  bool found = false;
  while (i + m <= searchedCount_) {
    // The length covers just the starts where the whole pattern still fits; the loop condition
    // keeps it at 1 or more.
    const void* hit = std::memchr(searchedUpper_ + i, pattern[0], searchedCount_ - m + 1 - i);
    if (hit == nullptr) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - searchedUpper_);
    if (std::memcmp(searchedUpper_ + i, pattern, m) == 0) {
      found = true;
      break;
    }
    ++i;
  }
  StatusLine();
  ShowPosition();
  if (!found) {
    ShowError("    NOT FOUND  ");
    return;
  }
  const uint32_t first = searchedPos_[i];
  lastMatchEnd_ = searchedPos_[i + m - 1];
  matchFound_ = true;
  // The last line that starts at or before the occurrence.
  const uint16_t matchLine =
      static_cast<uint16_t>(std::upper_bound(lineStart_ + 1, lineStart_ + lineCount_ + 1, first) - lineStart_ - 1);
  const uint16_t top = matchLine > 10 ? matchLine - 10 : 1;
  PageFrom(top);
  ShowPosition();
  // The overlay: each searched byte of the occurrence at the column the row shows it in.
  Row& row = rows_[matchLine - top];
  int column = 1;
  uint32_t p = lineStart_[matchLine];
  for (size_t j = i; j < i + m; ++j) {
    const uint32_t q = searchedPos_[j];
    // Walks the line with the widths RenderRow uses: 8 for a tab, none for codes or for a mark and
    // its digits. If the two disagreed, the overlay would sit beside its text. p stays on the
    // matched byte, so the next round counts that byte's own width.
    for (; p < q; ++p) {
      const uint8_t b = At(p);
      if (b == kTab) {
        column += 8;
      } else if (b == kMark) {
        while (p + 1 < q && IsDigit(At(p + 1))) ++p;
      } else if (!IsCode(b)) {
        ++column;
      }
    }
    // The part of a match past column 80 gets no overlay, as the row does not show it.
    if (column <= 80) {
      row.overlayColumn[row.overlays] = static_cast<uint8_t>(column);
      row.overlayByte[row.overlays] = At(q);
      ++row.overlays;
    }
  }
}

// ---- Print dialog ----------------------------------------------------------------------------

void SessionModel::Dialog() {
  // Cleared for each dialog. A file job does not ask about pausing and relies on this to run
  // through.
  pause_ = false;
  if (fileAllowed_) {
    Write25(1, kPrompt, "Send to \"P\"rinter or \"F\"ile ");
    ctx_ = Context::DestinationQuestion;
  } else {
    toFile_ = false;
    PrinterBranch();
  }
}

void SessionModel::EndDialog() {
  StatusLine();
  EnterLoop();
}

void SessionModel::PrinterBranch() {
  // Four bits count: two must be set and two clear. 0x90 and 0xD0 pass, 0xB0 fails.
  if ((env_.printerStatus & 0xB8) != 0x90) {
    ++bells_;
    ShowError("   PRINTER NOT READY   ");
    EndDialog();
    return;
  }
  Write25(1, kPrompt, "Printing page length:  ");
  pageLengthTries_ = 0;
  OfferPageLength();
}

// The page-length field, offering the page length as it stands.
void SessionModel::OfferPageLength() {
  char digits[3];
  int n = 0;
  if (pageLength_ >= 100) digits[n++] = static_cast<char>('0' + pageLength_ / 100);
  if (pageLength_ >= 10) digits[n++] = static_cast<char>('0' + pageLength_ / 10 % 10);
  digits[n++] = static_cast<char>('0' + pageLength_ % 10);
  BeginField(Context::PageLengthField, 24, std::string_view(digits, n), 5);
}

void SessionModel::FileBranch() {
  Write25(1, kPrompt, "Send to file: ");
  BeginField(Context::FileNameField, 15, "OUTFILE", 28);
}

void SessionModel::OpenFile() {
  if (!Creatable(fileName_)) {
    ShowError("File not found");
    EndDialog();
    return;
  }
  Write25(1, kPrompt, "  SENDING TO FILE ");
  file_ = StreamHash{};
  // Settled as the job opens, because CloseJob treats a cancelled job over an existing regular
  // file differently from one into a new file.
  replacing_ = IsRegularFile(fileName_);
  jobOpen_ = true;
  StartJob();
}

void SessionModel::Ask(Context kind, const char* question) {
  Write25(1, kPrompt, question);
  Write25(1 + static_cast<int>(std::strlen(question)), kPrompt, " ? (Y/N) ");
  ctx_ = kind;
}

// ---- Line editor -----------------------------------------------------------------------------

void SessionModel::BeginField(Context kind, uint8_t column, std::string_view initial, uint8_t max) {
  Field& f = field_;
  f.kind = kind;
  f.column = column;
  f.max = max;
  f.initialLength = static_cast<uint8_t>(std::min<size_t>(initial.size(), max));
  std::memcpy(f.initial, initial.data(), f.initialLength);
  std::memcpy(f.text, f.initial, f.initialLength);
  f.length = f.initialLength;
  // The cursor stands behind the text, or on the last character when the field is full: "66" in a
  // field of 5 puts it at 3, 28 characters in a field of 28 at 28.
  f.cursor = f.length < max ? f.length + 1 : max;
  // The first key decides about the offered text: a printable character replaces it, another key
  // keeps it for editing.
  f.first = true;
  DrawField();
  ctx_ = kind;
}

void SessionModel::DrawField() {
  for (int i = 0; i < field_.max; ++i) {
    const char ch = i < field_.length ? field_.text[i] : ' ';
    Write25(field_.column + i, kFieldAttr, std::string_view(&ch, 1));
  }
}

void SessionModel::TypeChar(char ch) {
  Field& f = field_;
  if (insertMode_) {
    // A full field takes no more characters in insert mode; in overwrite mode the one under the
    // cursor is replaced.
    if (f.length >= f.max) return;
    // Opens a gap at the cursor: "AC" with the cursor at 2 and 'B' typed gives "ABC".
    std::memmove(f.text + f.cursor, f.text + f.cursor - 1, f.length - (f.cursor - 1));
    f.text[f.cursor - 1] = ch;
    ++f.length;
  } else {
    // Behind the text, overwriting appends. The length stays within the field because the cursor
    // does not pass f.max.
    if (f.cursor > f.length) ++f.length;
    f.text[f.cursor - 1] = ch;
  }
  if (f.cursor < f.max) ++f.cursor;
}

void SessionModel::FieldKey(bool extended, uint8_t code) {
  Field& f = field_;
  if (f.first && !extended && IsPrintable(code)) {
    f.length = 0;
    f.cursor = 1;
  }
  f.first = false;
  const auto removeAtCursor = [&] {
    // Behind the text there is nothing to remove. This also keeps the count for the move below
    // from going negative.
    if (f.cursor > f.length) return;
    std::memmove(f.text + f.cursor - 1, f.text + f.cursor, f.length - f.cursor);
    --f.length;
  };
  if (extended) {
    switch (code) {
      case scan::Left:
        if (f.cursor > 1) --f.cursor;
        break;
      case scan::Right:
        if (f.cursor < f.max && f.cursor <= f.length) ++f.cursor;
        break;
      case scan::Home:
        f.cursor = 1;
        break;
      case scan::End:
        f.cursor = f.length < f.max ? f.length + 1 : f.length;
        break;
      case scan::Del:
        removeAtCursor();
        break;
      case scan::Ins:
        // The mode belongs to the session, not the field: it carries over to the next field
        // opened.
        insertMode_ = !insertMode_;
        break;
      default:
        break;
    }
  } else if (IsPrintable(code)) {
    TypeChar(static_cast<char>(code));
  } else if (code == kBackspace) {
    if (f.cursor > 1) {
      --f.cursor;
      removeAtCursor();
    }
  } else if (code == kEsc) {
    // Esc gives back the offered text, so a find that is given up keeps the earlier search text.
    // An extended key with scan code 27 ends the field as well but does not come through here, and
    // the edited text stays.
    std::memcpy(f.text, f.initial, f.initialLength);
    f.length = f.initialLength;
  }
  // The byte alone ends the field, whether it came as a plain or an extended key.
  if (code == kCR || code == kEsc) {
    EndField(code == kCR);
    return;
  }
  DrawField();
}

void SessionModel::EndField(bool ok) {
  editOk_ = ok;
  // Shows up at the next Down: after a field, the row it draws starts in the normal colour.
  currentAttr_ = normal_;
  const std::string_view result(field_.text, field_.length);
  switch (field_.kind) {
    case Context::FindField:
      searchLength_ = static_cast<uint8_t>(std::min<size_t>(result.size(), 28));
      std::memcpy(searchText_, result.data(), searchLength_);
      StatusLine();
      Search(false);
      EnterLoop();
      return;
    case Context::PageLengthField: {
      if (!ok) {
        EndDialog();
        return;
      }
      ++pageLengthTries_;
      int64_t value = 0;
      const bool number = ToNumber(result, value);
      // Text that is no number resets the offer to 66. A number from 0 to 255 is stored even if it
      // is refused below, so 12 is offered back as 12, while 300 leaves the earlier value.
      if (!number) {
        pageLength_ = 66;
      } else if (value >= 0 && value <= 255) {
        pageLength_ = static_cast<uint8_t>(value);
      }
      // 13 is the least that leaves a line for text, since the page break comes after pageLength_
      // - 12 lines.
      if (number && value >= 13 && value <= 199) {
        StatusLine();
        Ask(Context::PauseQuestion, "Pause after each page");
        return;
      }
      OfferPageLength();
      return;
    }
    case Context::FileNameField:
      if (!ok) {
        EndDialog();
        return;
      }
      fileNameLength_ = static_cast<uint8_t>(result.size());
      std::memcpy(fileName_, result.data(), fileNameLength_);
      fileName_[fileNameLength_] = '\0';
      StatusLine();
      if (Exists(fileName_)) {
        Ask(Context::OverwriteQuestion, "File already exists.  Overwrite");
      } else {
        OpenFile();
      }
      return;
    default:
      return;
  }
}

// ---- Print job -------------------------------------------------------------------------------

void SessionModel::StartJob() {
  jobStarted_ = true;
  jobPos_ = textStart_;
  jobPage_ = 1;
  jobLines_ = 0;
  jobMidLine_ = false;
  // The first header is printed here; JobPhase::Header prints those of later pages.
  if (!toFile_) PageHeader(1);
  phase_ = JobPhase::Top;
  ctx_ = Context::JobRunning;
}

void SessionModel::Out(const uint8_t* bytes, size_t n) {
  if (toFile_) {
    file_.Add(bytes, n);
  } else {
    printer_.Add(bytes, n);
  }
}

void SessionModel::PageHeader(uint16_t page) {
  char number[6];
  int n = 0;
  for (uint16_t v = page; v > 0; v /= 10) number[n++] = static_cast<char>('0' + v % 10);
  // Aligns the number to end in column 73 with the point in 74: page 12 gets 71 blanks. The digits
  // were gathered lowest first and are sent in reverse.
  for (int i = 0; i < 73 - n; ++i) Out(' ');
  while (n > 0) Out(static_cast<uint8_t>(number[--n]));
  Out('.');
  for (int i = 0; i < 6; ++i) {
    Out(13);
    Out(10);
  }
}

void SessionModel::Emit(uint8_t b) {
  if (b == kCR) {
    Out(13);
    Out(10);
  } else if (toFile_) {
    // In a file a tab becomes eight blanks while codes pass unchanged. The printer gets the
    // reverse: the tab as it is, and codes turned into escape sequences.
    if (b == kTab) {
      for (int i = 0; i < 8; ++i) Out(' ');
    } else {
      Out(b);
    }
  } else if (IsCode(b)) {
    const uint8_t on = IsOnCode(b);
    if (b == 3 || b == 4) {
      // The last byte is the value 1 or 0, not a digit character.
      const uint8_t s[3] = {0x1B, '-', on};
      Out(s, 3);
    } else {
      const uint8_t s[2] = {0x1B, static_cast<uint8_t>(b == 6 ? 'E' : b == 5 ? 'F' : b == 16 ? '4' : '5')};
      Out(s, 2);
    }
  } else {
    Out(b);
  }
}

// Takes one step of the cycle Top, PageBreak, Emit and back to Top, with Header in between after a
// full page. Top is where the job ends or stops for a poll, so there is one test for a key per
// pass through Emit.
void SessionModel::JobStep() {
  switch (phase_) {
    case JobPhase::Top:
      if (jobPos_ > textEnd_) {
        if (!toFile_) {
          // Fills the last page up to 60 lines: after 40 lines, 20 more line ends follow.
          for (int i = jobLines_; i < 60; ++i) {
            Out(13);
            Out(10);
          }
        }
        CloseJob(true);
      } else if (pending_ != 0) {
        // The second byte of a key read at the last step answers this step's test.
        const uint8_t b = pending_;
        pending_ = 0;
        if (b == kEsc) {
          StatusLine();
          CloseJob(false);
        } else {
          phase_ = JobPhase::PageBreak;
        }
      } else {
        ctx_ = Context::JobPoll;
      }
      return;
    case JobPhase::PageBreak:
      phase_ = JobPhase::Emit;
      // With a page length of 66 the page is full after 54 lines. The middle of a line does not
      // count, or the break would come again at each byte of a line until the count moved on.
      if (jobLines_ == pageLength_ - 12 && !jobMidLine_) {
        if (!toFile_) Out(0x0C);
        ++jobPage_;
        // Set before the question, so that the job stands at the new page's header whether it
        // pauses or not. A file job gets no form feed and no header but counts its pages the same
        // way.
        phase_ = JobPhase::Header;
        if (pause_) Ask(Context::ContinueQuestion, "Continue with next page");
      }
      return;
    case JobPhase::Header:
      if (!toFile_) PageHeader(jobPage_);
      jobLines_ = 0;
      phase_ = JobPhase::Emit;
      return;
    case JobPhase::Emit: {
      // A run of links vanishes, the codes behind each mark stay; nothing past the text's end.
      while (jobPos_ <= textEnd_ && At(jobPos_) == kMark) {
        uint32_t q = jobPos_ + 1;
        for (; q <= textEnd_ && IsCode(At(q)); ++q) Emit(At(q));
        while (q <= textEnd_ && IsDigit(At(q))) ++q;
        jobPos_ = q;
      }
      // Stays 0 when a link ran up to the end of the text; nothing is emitted then, and the next
      // step at Top closes the job.
      uint8_t b = 0;
      if (jobPos_ <= textEnd_) {
        b = At(jobPos_);
        Emit(b);
      }
      jobMidLine_ = b != kCR;
      if (b == kCR) ++jobLines_;
      ++jobPos_;
      phase_ = JobPhase::Top;
      return;
    }
  }
}

void SessionModel::CloseJob(bool finished) {
  jobOpen_ = false;
  // Drops the second byte of an extended key, which would otherwise answer a question in the next
  // dialog.
  pending_ = 0;
  if (toFile_) {
    const std::string_view name(fileName_, fileNameLength_);
    Written* entry = nullptr;
    for (int i = 0; i < writtenCount_; ++i) {
      if (std::string_view(written_[i].name, written_[i].length) == name) entry = &written_[i];
    }
    // Cancelling has two outcomes. Over an existing regular file the old content is expected to
    // remain; into a new file, the bytes sent so far are expected.
    if (replacing_ && !finished) {
      // The old file stays as it was; it can be compared only when this session wrote it.
      fileCheck_ = entry != nullptr;
      if (entry != nullptr) fileExpected_ = entry->content;
    } else {
      fileCheck_ = true;
      fileExpected_ = file_;
      if (entry == nullptr && writtenCount_ < kMaxWritten) {
        entry = &written_[writtenCount_++];
        std::memcpy(entry->name, name.data(), name.size());
        entry->length = static_cast<uint8_t>(name.size());
      }
      // Remembered as the old content, in case a later job over the same name is cancelled.
      if (entry != nullptr) entry->content = file_;
    }
  }
  EndDialog();
}

}  // namespace textshow::test
