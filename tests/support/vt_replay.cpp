/*
 * Feed walks the bytes once and passes escape sequences to Csi, line feeds to LineFeed and
 * characters to Print, which all work on one shared state: the grid, the cursor, the margins, the
 * pen and the pending wrap. Rows and columns count from 1, while cells_ is one flat array from 0.
 * Whatever is not handled goes into faults_ and the replay carries on, so a test can look at the
 * grid and the faults afterwards. State lasts from one Feed to the next, but an escape sequence or
 * a UTF-8 character must lie whole within one call.
 */
#include "support/vt_replay.h"

#include <algorithm>
#include <cstdlib>

namespace textshow::test {
namespace {

// The loop runs one step past the last character, so that the end closes the last part as a ';'
// does. Empty parts are kept: "" gives one empty part and "5;" gives "5" and "". Callers may
// therefore use p[0] unchecked.
std::vector<std::string> Split(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ';') {
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A missing number and a written 0 both give the fallback, so "" and "0" move the cursor by 1. J
// and K pass 0 as the fallback because 0 is a real choice there.
int Count(std::string_view params, int fallback = 1) {
  if (params.empty()) return fallback;
  const int n = std::atoi(std::string(params).c_str());
  return n == 0 ? fallback : n;
}

}  // namespace

VtReplay::VtReplay(int columns, int rows, bool bce)
    : columns_(columns), rows_(rows), bce_(bce), cells_(static_cast<size_t>(columns * rows)), bottom_(rows) {}

std::string VtReplay::RowGlyphs(int row) const {
  std::string s;
  for (int column = 1; column <= columns_; ++column) s += At(column, row).glyph;
  return s;
}

// The order is fixed whatever order the codes came in, so equal renditions compare as equal
// strings.
std::string VtReplay::PenText() const {
  std::string s;
  if (bold_) s += "bold ";
  if (underline_) s += "underline ";
  if (blink_) s += "blink ";
  if (reverse_) s += "reverse ";
  if (!fg_.empty()) s += "fg=" + fg_ + " ";
  if (!bg_.empty()) s += "bg=" + bg_ + " ";
  return s;
}

// What a blank shows of the pen: the background alone, unless underline or reverse video mark it.
std::string VtReplay::BlankPen() const {
  if (underline_ || reverse_) return PenText();
  // Bold with colour 31 on background 44 leaves just "bg=44 " for a blank, the same cell that Fill
  // gives when bce_ is set.
  return bg_.empty() ? "" : "bg=" + bg_ + " ";
}

// Erased and scrolled-in cells take the background colour alone (background colour erase), or
// the default one on a terminal without it.
VtCell VtReplay::Fill() const { return VtCell{" ", bce_ && !bg_.empty() ? "bg=" + bg_ + " " : ""}; }

void VtReplay::ScrollUp(int top, int bottom) {
  ++scrolls_;
  // Row r starts at (r - 1) * columns_, so row * columns_ is the row below. Going downwards, each
  // row is read before it is overwritten.
  for (int row = top; row < bottom; ++row) {
    std::copy_n(cells_.begin() + row * columns_, columns_, cells_.begin() + (row - 1) * columns_);
  }
  std::fill_n(cells_.begin() + (bottom - 1) * columns_, columns_, Fill());
}

void VtReplay::ScrollDown(int top, int bottom) {
  ++scrolls_;
  // This runs from the bottom up, since the other direction would copy the top row over the whole
  // region.
  for (int row = bottom; row > top; --row) {
    std::copy_n(cells_.begin() + (row - 2) * columns_, columns_, cells_.begin() + (row - 1) * columns_);
  }
  std::fill_n(cells_.begin() + (top - 1) * columns_, columns_, Fill());
}

void VtReplay::LineFeed() {
  wrapPending_ = false;
  // Only the bottom margin scrolls. Below the region the cursor goes down to the last row and
  // stays there, and the column never changes.
  if (row_ == bottom_) {
    if (top_ == 1 && bottom_ == rows_) faults_.push_back("line feed scrolls the whole screen");
    ScrollUp(top_, bottom_);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void VtReplay::Print(std::string glyph) {
  // A glyph in the last column leaves the cursor on it with the wrap pending. The next glyph is
  // then reported and dropped, so the grid stays as it was.
  if (wrapPending_) {
    faults_.push_back("print after the last column wraps");
    return;
  }
  const std::string pen = glyph == " " ? BlankPen() : PenText();
  cells_[(row_ - 1) * columns_ + column_ - 1] = VtCell{std::move(glyph), pen};
  if (column_ == columns_) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void VtReplay::Sgr(std::string_view params) {
  const std::vector<std::string> p = Split(params);
  for (size_t i = 0; i < p.size(); ++i) {
    // An empty part counts as 0, so a sequence without parameters resets the pen.
    const int n = p[i].empty() ? 0 : std::atoi(p[i].c_str());
    if (n == 0) {
      bold_ = underline_ = blink_ = reverse_ = false;
      fg_.clear();
      bg_.clear();
    } else if (n == 1) { bold_ = true;
    } else if (n == 22) { bold_ = false;
    } else if (n == 4) { underline_ = true;
    } else if (n == 24) { underline_ = false;
    } else if (n == 5) { blink_ = true;
    } else if (n == 25) { blink_ = false;
    } else if (n == 7) { reverse_ = true;
    } else if (n == 27) { reverse_ = false;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) { fg_ = p[i];
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) { bg_ = p[i];
    } else if (n == 39) { fg_.clear();
    } else if (n == 49) { bg_.clear();
    } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == "5") {
      (n == 38 ? fg_ : bg_) = "5:" + p[i + 2];
      // Skips the 5 and the colour number, which would otherwise be read as codes of their own: in
      // 38;5;7 as blink and reverse.
      i += 2;
    } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == "2") {
      (n == 38 ? fg_ : bg_) = "2:" + p[i + 2] + ":" + p[i + 3] + ":" + p[i + 4];
      i += 4;
    } else {
      faults_.push_back("unknown SGR " + p[i]);
    }
  }
}

void VtReplay::PrivateMode(std::string_view params, bool set) {
  for (const std::string& mode : Split(params)) {
    if (mode == "25") {
      cursorVisible_ = set;
    } else if (mode == "1049") {
      alternate_ = set;
    } else if (mode == "1007") {
      alternateScroll_ = set;
    } else if (mode == "1") {
      applicationKeys_ = set;
    } else if (mode == "2026") {
      // Begin and end must alternate, while the other modes may be set again freely.
      if (synchronized_ == set) faults_.push_back("synchronized output " + std::string(set ? "begun" : "ended") + " twice");
      synchronized_ = set;
    } else {
      faults_.push_back("unknown private mode " + mode);
    }
  }
}

void VtReplay::Csi(std::string_view params, char final) {
  // Taken before the move: with margins 5 to 20, going up 9 from row 7 stops at row 5, but from
  // row 22 it is limited by the screen's first row alone.
  const bool inRegion = row_ >= top_ && row_ <= bottom_;
  // SGR moves nothing, so a colour change after the last column must not hide the pending wrap
  // from Print.
  if (final != 'm') wrapPending_ = false;
  if (!params.empty() && params[0] == '?') {
    if (final == 'h' || final == 'l') {
      PrivateMode(params.substr(1), final == 'h');
    } else {
      faults_.push_back("unknown private CSI " + std::string(params) + final);
    }
    return;
  }
  const std::vector<std::string> p = Split(params);
  const auto at = [&](int column) -> VtCell& { return cells_[(row_ - 1) * columns_ + column - 1]; };
  switch (final) {
    case 'm': Sgr(params); return;
    case 'H': {
      row_ = std::clamp(Count(p[0]), 1, rows_);
      column_ = std::clamp(p.size() > 1 ? Count(p[1]) : 1, 1, columns_);
      return;
    }
    case 'd': row_ = std::clamp(Count(p[0]), 1, rows_); return;
    case 'G': column_ = std::clamp(Count(p[0]), 1, columns_); return;
    case 'A': row_ = std::max(row_ - Count(p[0]), inRegion ? top_ : 1); return;
    case 'B': row_ = std::min(row_ + Count(p[0]), inRegion ? bottom_ : rows_); return;
    case 'C': column_ = std::min(column_ + Count(p[0]), columns_); return;
    case 'D': column_ = std::max(column_ - Count(p[0]), 1); return;
    case 'S':
      for (int i = Count(p[0]); i > 0; --i) ScrollUp(top_, bottom_);
      return;
    case 'T':
      for (int i = Count(p[0]); i > 0; --i) ScrollDown(top_, bottom_);
      return;
    case 'r':
      top_ = Count(p[0]);
      bottom_ = p.size() > 1 ? Count(p[1], rows_) : rows_;
      // Setting the margins also sends the cursor home, so a writer has to position it again
      // afterwards.
      row_ = column_ = 1;
      return;
    case 'J':
      // Only the erase of the whole screen is accepted; other values leave the switch and end as a
      // fault.
      if (Count(p[0], 0) == 2) {
        std::fill(cells_.begin(), cells_.end(), Fill());
        return;
      }
      break;
    case 'K':
      if (Count(p[0], 0) == 0) {
        for (int c = column_; c <= columns_; ++c) at(c) = Fill();
        return;
      }
      break;
    case 'X':
      for (int c = column_; c < column_ + Count(p[0]) && c <= columns_; ++c) at(c) = Fill();
      return;
    case 'q':
      // The blank belongs to params because Feed passes on everything before the final letter.
      // These cursor shapes are accepted without effect.
      if (params == "3 " || params == "4 " || params == "0 ") return;
      break;
    default: break;
  }
  faults_.push_back("unknown CSI " + std::string(params) + final);
}

void VtReplay::Feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size()) {
        faults_.push_back("Esc at the end");
        return;
      }
      const char next = bytes[i + 1];
      if (next == '[') {
        size_t j = i + 2;
        // The first byte from 0x40 to 0x7e ends the sequence: after the bracket, "3;5H" gives the
        // parameters "3;5" and the final 'H'.
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) {
          const unsigned char c = static_cast<unsigned char>(bytes[j]);
          if (c < 0x20 || c > 0x7e) faults_.push_back("control byte inside CSI");
          ++j;
        }
        if (j == bytes.size()) {
          faults_.push_back("CSI cut off");
          return;
        }
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (next == '=' || next == '>') {
        applicationKeys_ = next == '=';  // the keypad's modes
        i += 2;
      } else if (next == 'M') {
        wrapPending_ = false;
        // The mirror of LineFeed: at the top margin the region scrolls down, elsewhere the cursor
        // goes up one row.
        if (row_ == top_) {
          ScrollDown(top_, bottom_);
        } else if (row_ > 1) {
          --row_;
        }
        i += 2;
      } else {
        faults_.push_back(std::string("unknown escape ") + next);
        i += 2;
      }
      continue;
    }
    if (b == '\r') {
      column_ = 1;
      wrapPending_ = false;
      ++i;
    } else if (b == '\n') {
      LineFeed();
      ++i;
    } else if (b == '\b') {
      if (wrapPending_) faults_.push_back("backspace at a pending wrap");
      if (column_ > 1) --column_;
      ++i;
    } else if (b < 0x20 || b == 0x7f) {
      faults_.push_back("control byte " + std::to_string(b));
      ++i;
    } else {
      // One UTF-8 character: the lead byte tells its length; C1 controls are faults.
      size_t length = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
      // Bytes 0x80 to 0xbf only continue a character, and 0xc0 and 0xc1 could only begin overlong
      // forms.
      if (b >= 0x80 && b < 0xc2) faults_.push_back("stray UTF-8 byte");
      if (i + length > bytes.size()) length = bytes.size() - i;
      const std::string glyph(bytes.substr(i, length));
      // 0xc2 followed by a byte below 0xa0 encodes U+0080 to U+009F; 0xc2 0x9b, for instance, is
      // the one-character CSI.
      if (b == 0xc2 && length == 2 && static_cast<unsigned char>(glyph[1]) < 0xa0) {
        faults_.push_back("C1 control");
      }
      Print(glyph);
      i += length;
    }
  }
}

}  // namespace textshow::test
