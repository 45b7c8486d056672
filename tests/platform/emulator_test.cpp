// A second terminal emulator as the judge: every byte the frame writer sends in whole scripted
// sessions goes into libvterm, and after every frame its screen must equal the video memory cell
// by cell (glyph, colours, the renditions the mode uses) and its cursor the machine's cursor.
#include <gtest/gtest.h>

#include <vterm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "document/cp437.h"
#include "platform/colour.h"
#include "platform/frame.h"
#include "platform/glyphs.h"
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
};

std::string Describe(const Terminal& s) {
  static const char* kModes[] = {"mono", "16", "256", "truecolor"};
  return std::string(kModes[static_cast<int>(s.mode)]) + (s.utf8 ? " utf8" : " ascii") + (s.erase ? " erase" : "");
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

// A scripted machine whose screen is a real terminal emulator fed by the frame writer.
class EmulatedMachine : public ScriptedMachine {
 public:
  explicit EmulatedMachine(const Terminal& terminal)
      : terminal_(terminal), writer_(terminal.mode, terminal.utf8, true, terminal.erase), vt_(vterm_new(kScreenRows, kScreenColumns)) {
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

  void Compare(const VideoFrame& frame) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        const uint8_t ch = frame.Char(column, row);
        const uint8_t attr = frame.Attr(column, row);
        bool hidden = false;
        const Pen pen = PenFor(attr, frame.blinkEnabled, terminal_.mode, &hidden);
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
        if (!SameColour(cell.fg, pen.fg, terminal_.mode, false) || !SameColour(cell.bg, pen.bg, terminal_.mode, true))
          return Fail(where.str() + ": colours differ");
        if (bool(cell.attrs.bold) != pen.bold || (cell.attrs.underline != 0) != pen.underline ||
            bool(cell.attrs.reverse) != pen.reverse || bool(cell.attrs.blink) != pen.blink)
          return Fail(where.str() + ": renditions differ");
      }
    }
    if (cursorVisible_ != frame.CursorVisible()) return Fail("cursor visibility differs");
    if (frame.CursorVisible()) {
      VTermPos pos;
      vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
      if (pos.row != frame.cursorRow - 1 || pos.col != frame.cursorColumn - 1)
        Fail("cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1) + ", expected " +
             std::to_string(frame.cursorRow) + "," + std::to_string(frame.cursorColumn));
    }
  }

  struct VTermFree {
    void operator()(VTerm* vt) const { vterm_free(vt); }
  };

  Terminal terminal_;
  FrameWriter writer_;
  std::unique_ptr<VTerm, VTermFree> vt_;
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

TEST(emulator, EveryFrameOfASessionMatchesCellByCell) {
  const TestDocument doc(SessionDocument());
  for (ColourMode mode : {ColourMode::Mono, ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
    for (bool erase : {false, true}) {
      for (bool utf8 : {true, false}) {
        const Terminal terminal{mode, utf8, erase};
        EmulatedMachine m(terminal);
        if (mode == ColourMode::Mono) {
          m.videoMode = 7;
          m.egaVga = false;
        }
        Script(m);
        const RunResult r = RunProgram(m, doc);
        EXPECT_EQ(r.code, 0) << Describe(terminal);
        EXPECT_GT(m.frames, 60) << Describe(terminal);
        EXPECT_EQ(m.mismatches, 0) << Describe(terminal) << "\n" << m.report;
      }
    }
  }
}

}  // namespace
}  // namespace textshow::test
