/*
 * Chooses how many colours to use, turns PC text attributes into pens, and writes the SGR
 * sequences that switch the terminal between pens. PenFor does all the reasoning about an
 * attribute; the writers see only pens, and the mode must be the same for both. Parameters are
 * first gathered as text by Params, then Format wraps them into a whole sequence. Nothing is kept
 * between calls, so the caller has to remember which pen the terminal has.
 */
#include "platform/posix/colour.h"

#include <cstring>
#include <string_view>

#include "document/decimal.h"

namespace textshow {
namespace {

// PC colour order (blue 1, red 4) against ANSI order (red 1, blue 4).
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  uint8_t r, g, b;
};
// The VGA text palette: brown is AA5500, not dark yellow.
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// The nearest colours of the xterm 256-colour cube and grey ramp to the VGA palette.
constexpr uint8_t kVga256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// Whether the background is lighter than the foreground, by the VGA palette's luminance.
bool DarkOnLight(uint8_t attribute) {
  // The weights add up to 1000, so integers suffice: grey 7 gives 170 * 1000 = 170000 against 0
  // for black, which makes 0x70 dark on light and 0x07 not. Equal colours give false.
  const auto luminance = [](uint8_t colour) {
    const Rgb& c = kVga[colour & 0x0F];
    return 299 * c.r + 587 * c.g + 114 * c.b;
  };
  return luminance(attribute >> 4) > luminance(attribute & 0x0F);
}

bool NonEmpty(const char* s) { return s != nullptr && s[0] != '\0'; }

// Builds a ';'-separated parameter list in the caller's buffer, without a terminator. It does not
// check the size, so the buffer must hold the longest list.
class Params {
 public:
  explicit Params(char* out) : out_(out) {}
  void Add(std::string_view text) {
    if (count_++ > 0) Put(';');
    for (char ch : text) Put(ch);
  }
  void AddNumber(unsigned n) {
    const Decimal d(n);
    Add(std::string_view(d.digits, d.length));
  }
  // Continues the previous parameter with ";n" (the parts of 38;5;n and 38;2;r;g;b).
  void More(unsigned n) {
    // A count of 1 makes Add write the ';' even after the first parameter; restoring it keeps a
    // whole colour counted as one. Add("38;5") and More(16) give "38;5;16" with Count() still 1.
    const int saved = count_;
    count_ = 1;
    AddNumber(n);
    count_ = saved;
  }
  int Length() const { return length_; }
  int Count() const { return count_; }

 private:
  void Put(char ch) { out_[length_++] = ch; }
  char* out_;
  int length_ = 0;
  int count_ = 0;
};

void AddColour(Params& p, uint8_t colour, bool background, ColourMode mode) {
  // Handled before the switch, as the default colour is no index into the palette tables.
  if (colour == kDefaultColour) {
    p.Add(background ? "49" : "39");
    return;
  }
  switch (mode) {
    case ColourMode::Mono:
      return;
    case ColourMode::Ansi16: {
      // The low three bits are reordered and bit 3 picks the light range: PC light red 12 has low
      // bits 4, ANSI 1, hence 91 as foreground and 101 as background.
      const unsigned ansi = kPcToAnsi[colour & 7];
      if (colour & 8) {
        p.AddNumber((background ? 100 : 90) + ansi);
      } else {
        p.AddNumber((background ? 40 : 30) + ansi);
      }
      return;
    }
    case ColourMode::Palette256:
      p.Add(background ? "48;5" : "38;5");
      p.More(kVga256[colour]);
      return;
    case ColourMode::TrueColour:
      p.Add(background ? "48;2" : "38;2");
      p.More(kVga[colour].r);
      p.More(kVga[colour].g);
      p.More(kVga[colour].b);
      return;
  }
}

// The parameters that turn `from` into `to`; with `reset`, from a reset ("0") instead.
void AddChanges(Params& p, Pen from, const Pen& to, ColourMode mode, bool reset) {
  // After "0" the terminal is taken to hold Pen{}, so the comparisons below add just what `to` has
  // beyond that. This is why `from` is passed by value.
  if (reset) {
    p.Add("0");
    from = Pen{};
  }
  if (from.bold != to.bold) p.Add(to.bold ? "1" : "22");
  if (from.underline != to.underline) p.Add(to.underline ? "4" : "24");
  if (from.blink != to.blink) p.Add(to.blink ? "5" : "25");
  if (from.reverse != to.reverse) p.Add(to.reverse ? "7" : "27");
  if (from.fg != to.fg) AddColour(p, to.fg, false, mode);
  if (from.bg != to.bg) AddColour(p, to.bg, true, mode);
}

}  // namespace

ColourMode ChooseColourMode(const char* textshowColors, const char* noColor, const char* colorTerm,
                            const char* term) {
  // The program's own variable outranks NO_COLOR. A word not listed here is ignored and the choice
  // falls through to the other variables.
  if (NonEmpty(textshowColors)) {
    const std::string_view v = textshowColors;
    if (v == "mono") return ColourMode::Mono;
    if (v == "16") return ColourMode::Ansi16;
    if (v == "256") return ColourMode::Palette256;
    if (v == "truecolor") return ColourMode::TrueColour;
  }
  if (NonEmpty(noColor)) return ColourMode::Mono;
  if (NonEmpty(colorTerm)) {
    const std::string_view v = colorTerm;
    if (v == "truecolor" || v == "24bit") return ColourMode::TrueColour;
  }
  // Matches names such as "xterm-256color" anywhere in TERM.
  if (NonEmpty(term) && std::string_view(term).find("256col") != std::string_view::npos) {
    return ColourMode::Palette256;
  }
  return ColourMode::Ansi16;
}

// With colour, the attribute's nibbles become the pen's colours. In Mono the colours stay as Pen
// starts them, and bold and reverse alone carry the difference; `hidden` reports a cell whose
// foreground equals its background, which such a pen would otherwise make visible.
Pen PenFor(uint8_t attribute, bool blinkEnabled, ColourMode mode, const TextColours& colours, bool* hidden) {
  Pen pen;
  *hidden = false;
  const uint8_t fg = attribute & 0x0F;
  const bool bit7 = (attribute & 0x80) != 0;
  if (mode != ColourMode::Mono) {
    pen.fg = fg;
    // Bit 7 means either blink or a light background, never both: 0x9E gives background 9 with
    // blinking off, and background 1 plus blink with it on.
    pen.bg = static_cast<uint8_t>(((attribute >> 4) & 0x07) | (bit7 && !blinkEnabled ? 8 : 0));
    pen.blink = bit7 && blinkEnabled;
    return pen;
  }
  // Without colour bit 7 is the background's light half: a blinking bar would tell nothing more.
  const uint8_t bg = attribute >> 4;
  *hidden = fg == bg;
  if (attribute == colours.text) return pen;
  if (attribute == colours.status) {
    pen.reverse = true;
    return pen;
  }
  // Anything but plain text and status is bold, so that it stands out from both.
  pen.bold = true;
  if (bg == colours.text >> 4) return pen;
  // Reverse when the background is the status line's or the contrast runs opposite to the text's.
  // With text 0x07, attribute 0x30 is black on cyan, 0 against 119170, so it is reversed.
  pen.reverse = bg == colours.status >> 4 || DarkOnLight(attribute) != DarkOnLight(colours.text);
  return pen;
}

namespace {

// CSI, the parameters, m; a reset alone as CSI m.
int Format(const char* text, const Params& p, bool resetAlone, char* out) {
  // A missing parameter means 0 in SGR, which saves a byte over "0".
  if (resetAlone) {
    std::memcpy(out, "\x1b[m", 3);
    return 3;
  }
  out[0] = '\x1b';
  out[1] = '[';
  std::memcpy(out + 2, text + 2, p.Length());
  out[p.Length() + 2] = 'm';
  return p.Length() + 3;
}

}  // namespace

// Tries both routes, changing only what differs or resetting and building up again, and keeps the
// shorter; a tie goes to the changes. From bold to underline alone, "22;4" loses to "0;4". Returns
// the byte count, 0 for equal pens; `from` must be the pen the terminal really has.
int WriteSgrDelta(const Pen& from, const Pen& to, ColourMode mode, char* out) {
  if (from == to) return 0;
  char changed[kMaxSgrBytes];
  char reset[kMaxSgrBytes];
  // The first two bytes stay free for the CSI, so the space counted against kMaxSgrBytes covers
  // the whole sequence.
  Params a(changed + 2);
  AddChanges(a, from, to, mode, false);
  Params b(reset + 2);
  AddChanges(b, from, to, mode, true);
  if (b.Length() < a.Length()) return Format(reset, b, b.Count() == 1, out);
  return Format(changed, a, false, out);
}

// Starts with a reset whatever the target, since no difference can be worked out; unlike
// WriteSgrDelta it therefore never returns 0.
int WriteSgrFromUnknown(const Pen& to, ColourMode mode, char* out) {
  char text[kMaxSgrBytes];
  Params p(text + 2);
  AddChanges(p, Pen{}, to, mode, true);
  return Format(text, p, p.Count() == 1, out);
}

}  // namespace textshow
