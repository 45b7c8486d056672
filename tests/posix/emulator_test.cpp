// A second terminal emulator as the judge: every byte the frame writer sends in whole scripted
// sessions goes into libvterm, and after every frame its screen must equal the video memory cell
// by cell (glyph, colours, the renditions the mode uses) and its cursor the machine's cursor.
#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "document/cp437.h"
#include "platform/posix/colour.h"
#include "platform/posix/frame.h"
#include "platform/posix/glyphs.h"
#include "support/frame_check.h"
#include "support/scripted_machine.h"

namespace textshow::test {
namespace {

// The judge's own reading of the colours: ANSI colour numbers of the PC colours, the xterm
// 256-colour cube's nearest entries and the VGA palette.
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kVga256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
constexpr uint8_t kVgaRgb[16][3] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
                                    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
                                    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                                    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

struct Terminal {
  ColourMode mode;
  bool utf8;
  bool erase;
  int columns = kScreenColumns;
  int rows = kScreenRows;
};

std::string Describe(const Terminal& s) {
  static const char* kModes[] = {"mono", "16", "256", "truecolor"};
  return std::string(kModes[static_cast<int>(s.mode)]) + (s.utf8 ? " utf8" : " ascii") + (s.erase ? " erase" : "") +
         " " + std::to_string(s.columns) + "x" + std::to_string(s.rows);
}

// The colour libvterm must show for a PC colour of a pen in the mode.
bool SameColour(const VTermColor& got, uint8_t colour, ColourMode mode, bool background) {
  if (colour == kDefaultColour) return background ? VTERM_COLOR_IS_DEFAULT_BG(&got) : VTERM_COLOR_IS_DEFAULT_FG(&got);
  if ((got.type & VTERM_COLOR_DEFAULT_MASK) != 0) return false;
  switch (mode) {
    case ColourMode::Mono:
      return false;  // no colour is ever sent
    case ColourMode::Ansi16:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kPcToAnsi[colour & 7] + (colour & 8);
    case ColourMode::Palette256:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kVga256[colour];
    case ColourMode::TrueColour:
      return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == kVgaRgb[colour][0] && got.rgb.green == kVgaRgb[colour][1] &&
             got.rgb.blue == kVgaRgb[colour][2];
  }
  return false;
}

// Whether libvterm's cell looks as the pen would show the glyph: a glyph in its colours and
// renditions; a blank by its background alone, unless underline or reverse video show on it.
bool LooksLike(const VTermScreenCell& cell, const Pen& pen, bool blank, ColourMode mode) {
  if (blank && !pen.underline && !pen.reverse) {
    const VTermColor& background = cell.attrs.reverse ? cell.fg : cell.bg;
    return cell.attrs.underline == 0 && SameColour(background, pen.bg, mode, !cell.attrs.reverse);
  }
  return SameColour(cell.fg, pen.fg, mode, false) && SameColour(cell.bg, pen.bg, mode, true) &&
         bool(cell.attrs.bold) == pen.bold && (cell.attrs.underline != 0) == pen.underline &&
         bool(cell.attrs.reverse) == pen.reverse && bool(cell.attrs.blink) == pen.blink;
}

// A scripted machine whose screen is a real terminal emulator fed by the frame writer.
class EmulatedMachine : public ScriptedMachine {
 public:
  explicit EmulatedMachine(const Terminal& terminal)
      : terminal_(terminal),
        writer_(Caps(terminal.mode, terminal.utf8, terminal.erase)),
        vt_(vterm_new(terminal.rows, terminal.columns)),
        skip_(terminal.rows < kScreenRows ? 1 : 0) {
    writer_.SetTerminalSize(terminal.columns, terminal.rows);
    vterm_set_utf8(vt_.get(), terminal.utf8);
    screen_ = vterm_obtain_screen(vt_.get());
    static const VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, &SetTermProp, nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }

  void Present(const VideoFrame& frame) override {
    ScriptedMachine::Present(frame);
    const std::string_view bytes = writer_.Render(frame);
    vterm_input_write(vt_.get(), bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
    ++frames;
    if (mismatches < 5) Compare(frame);
  }

  int frames = 0;
  int mismatches = 0;
  std::string report;

 private:
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<EmulatedMachine*>(user)->cursorVisible_ = value->boolean != 0;
    return 1;
  }

  void Fail(const std::string& what) {
    ++mismatches;
    report += "frame " + std::to_string(frames) + ": " + what + "\n";
  }

  VTermScreenCell CellAt(int terminalRow, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{terminalRow - 1, column - 1}, &cell);
    return cell;
  }

  void Compare(const VideoFrame& frame) {
    // The screen's rows from the terminal's first on (row 1 left out on 24 rows), cell by cell.
    for (int row = 1 + skip_; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const VTermScreenCell cell = CellAt(row - skip_, column);
        const uint8_t ch = frame.Char(column, row);
        const uint8_t attr = frame.Attr(column, row);
        bool hidden = false;
        const Pen pen = PenFor(attr, frame.blinkEnabled, terminal_.mode, TextColours{frame.textAttribute, frame.statusAttribute}, &hidden);
        const uint8_t shown = hidden ? ' ' : ch;
        const char32_t want = terminal_.utf8 ? CodePointOf(shown) : static_cast<char32_t>(AsciiGlyph(shown));
        const char32_t got = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        std::ostringstream where;
        where << "row " << row << " column " << column << " (byte " << int(ch) << ", attribute " << std::hex
              << int(attr) << std::dec << ")";
        if (got != want) {
          std::ostringstream glyphs;
          glyphs << ": glyph U+" << std::hex << uint32_t{got} << ", expected U+" << uint32_t{want};
          return Fail(where.str() + glyphs.str());
        }
        const bool blank = want == U' ' || want == U'\u00A0';
        if (!LooksLike(cell, pen, blank && want == U' ', terminal_.mode)) return Fail(where.str() + ": looks different");
      }
    }
    // Nothing right of the screen or below it is drawn or coloured.
    for (int row = 1; row <= terminal_.rows; ++row) {
      for (int column = row > kScreenRows - skip_ ? 1 : kScreenColumns + 1; column <= terminal_.columns; ++column) {
        const VTermScreenCell cell = CellAt(row, column);
        if ((cell.chars[0] != 0 && cell.chars[0] != U' ') || !LooksLike(cell, Pen{}, false, terminal_.mode)) {
          return Fail("terminal row " + std::to_string(row) + " column " + std::to_string(column) + " outside the screen is touched");
        }
      }
    }
    if (cursorVisible_ != frame.CursorVisible()) return Fail("cursor visibility differs");
    if (frame.CursorVisible()) {
      VTermPos pos;
      vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
      // A cursor on a row left out stands on the terminal's first.
      const int row = std::max(frame.cursorRow - skip_, 1);
      if (pos.row != row - 1 || pos.col != frame.cursorColumn - 1)
        Fail("cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1) + ", expected " +
             std::to_string(row) + "," + std::to_string(frame.cursorColumn));
    }
  }

  struct VTermFree {
    void operator()(VTerm* vt) const { vterm_free(vt); }
  };

  Terminal terminal_;
  FrameWriter writer_;
  std::unique_ptr<VTerm, VTermFree> vt_;
  int skip_;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
};

// A document with every kind of byte the screen shows: box drawing and symbols, codes, links,
// tabs, a line wider than the screen, and enough lines to page and scroll.
std::string SessionDocument() {
  std::string text = "fA document for the judge\r";
  text += "\xC9\xCD\xCD\xBB \x01\x02\x03 menu \x7F\xB0\xB1\xB2\xDB \x80\x82\xE1\r";
  text += "1\x0f" "40 \x06Go\x05 to forty\t|\ttabbed\r";
  text += "2\x0f" "70 \x03under\x04 \x10italic\x11 " + std::string(90, 'w') + "\r";
  for (int n = 4; n <= 100; ++n) {
    text += "Line " + std::to_string(n) + (n % 7 == 0 ? " \x06price\x05 list" : " text") + "\r";
  }
  return text;
}

void Script(ScriptedMachine& m) {
  for (int i = 0; i < 30; ++i) m.Ext(scan::Down);
  for (int i = 0; i < 12; ++i) m.Ext(scan::Up);
  m.Type("    ");  // Space scrolls too
  m.Ext(scan::PgDn).Ext(scan::PgDn).Ext(scan::PgUp).Ext(scan::End).Ext(scan::Home).Ext(scan::CtrlPgDn).Ext(scan::CtrlPgUp);
  m.Type("1").Ext(scan::Home).Type("2").Ext(scan::Home).Type("9");  // two links and a digit with none
  m.Type("F").Type("price").Enter().Type("R").Type("R");              // a search and its repeats
  // The line editor: moves, deletes, the mode switch, and Esc giving the old text back.
  m.Type("F").Ext(scan::Home).Ext(scan::Right).Ext(scan::Del).Ext(scan::Ins).Type("x").Ext(scan::End);
  m.Key(8, scan::Backspace).Ext(scan::Left).Esc();
  m.Type("Fnowhere").Enter();                                       // not found: the message
  m.Type("P").Type("P").Enter().Type("N");                           // print: page length, no pauses
  m.Type("P").Type("F").Esc();                                       // the file name, given up
  for (int i = 0; i < 5; ++i) m.Ext(scan::Up);
  m.Esc();
}

// A checkerboard: every cell in the other colour than its neighbours, and than the cell a page
// (22 lines) on.
std::string CheckerboardDocument() {
  std::string text = "fCheckerboard\r";
  for (int line = 0; line < 60; ++line) {
    for (int column = 0; column < 80; ++column) {
      text += (line + column + line / 22) % 2 == 0 ? '\x03' : '\x04';
      text += static_cast<char>('a' + (line + column) % 26);
    }
    text += '\r';
  }
  return text;
}

void CheckerboardScript(ScriptedMachine& m) {
  m.Ext(scan::PgDn).Ext(scan::Down).Ext(scan::PgDn).Ext(scan::Up).Ext(scan::PgUp).Ext(scan::End).Ext(scan::Home);
  m.Esc();
}

void RunSession(const Terminal& terminal, const std::string& text = SessionDocument(), void (*script)(ScriptedMachine&) = Script,
                int leastFrames = 60) {
  const TestDocument doc(text);
  EmulatedMachine m(terminal);
  if (terminal.mode == ColourMode::Mono) {
    m.videoMode = 7;
    m.egaVga = false;
  }
  script(m);
  const RunResult r = RunProgram(m, doc);
  EXPECT_EQ(r.code, 0) << Describe(terminal);
  EXPECT_GT(m.frames, leastFrames) << Describe(terminal);
  EXPECT_EQ(m.mismatches, 0) << Describe(terminal) << "\n" << m.report;
}

TEST(emulator, EveryFrameOfASessionMatchesCellByCell) {
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    for (bool erase : {false, true}) {
      for (bool utf8 : {true, false}) RunSession(Terminal{mode, utf8, erase});
    }
  }
}

TEST(emulator, ACheckerboardMatchesCellByCell) {
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    for (bool erase : {false, true}) {
      for (bool utf8 : {true, false}) RunSession(Terminal{mode, utf8, erase}, CheckerboardDocument(), CheckerboardScript, 7);
    }
  }
}

// On 80 x 24 the title row is left out and every other row stands one higher; on a larger
// terminal the screen stands at the top-left and the cells around it stay blank in the default
// colours, whatever erases and scrolls happen.
TEST(emulator, OtherTerminalSizesShowTheScreenAndNothingElse) {
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::TrueColour}) {
    for (bool erase : {false, true}) {
      RunSession(Terminal{mode, true, erase, 80, 24});
      RunSession(Terminal{mode, true, erase, 100, 30});
      RunSession(Terminal{mode, true, erase, 80, 40});
    }
  }
}

}  // namespace
}  // namespace textshow::test
