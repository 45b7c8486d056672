// The built-in manual's colours read well wherever it is shown: on the VGA palette of a
// 256-colour or truecolor terminal, on xterm's own 16 colours, and on 8 colours, where the light
// foregrounds show in their dark form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "support/files.h"

namespace textshow::test {
namespace {

struct Rgb {
  int r, g, b;
};
using Palette = std::array<Rgb, 16>;  // in PC colour order: 1 blue, 4 red

constexpr Palette kVga = {{{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
                           {170, 85, 0}, {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},
                           {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
// xterm's default colours 0-15, reordered from ANSI (1 red, 4 blue) into PC order.
constexpr Palette kXterm = {{{0, 0, 0}, {0, 0, 238}, {0, 205, 0}, {0, 205, 205}, {205, 0, 0}, {205, 0, 205},
                             {205, 205, 0}, {229, 229, 229}, {127, 127, 127}, {92, 92, 255}, {0, 255, 0},
                             {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}}};

double Luminance(Rgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The WCAG 2 contrast ratio of an attribute's foreground against its background, with blinking
// off (bit 7 a light background); `eight` drops the light bit of both.
double Contrast(uint8_t attribute, const Palette& palette, bool eight) {
  int fg = attribute & 15, bg = attribute >> 4;
  if (eight) fg &= 7, bg &= 7;
  double a = Luminance(palette[fg]), b = Luminance(palette[bg]);
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

TEST(ManualColours, TextHighlightAndStatusReadWell) {
  const std::string program = ReadFile(Built("textshow"));
  const std::string marker = "\x05ZZZZZ";
  const size_t at = program.find(marker);
  ASSERT_NE(at, std::string::npos) << "no document block in " << Built("textshow");
  const size_t colours = at + marker.size() + 20000;  // textshow holds 20000 bytes of text
  ASSERT_LE(colours + 3, program.size());
  const struct {
    const char* name;
    uint8_t attribute;
  } roles[] = {{"status", static_cast<uint8_t>(program[colours])},
               {"normal", static_cast<uint8_t>(program[colours + 1])},
               {"highlight", static_cast<uint8_t>(program[colours + 2])}};
  for (const auto& role : roles) {
    EXPECT_GE(Contrast(role.attribute, kVga, false), 4.5) << role.name << " on the VGA palette";
    EXPECT_GE(Contrast(role.attribute, kXterm, false), 3.0) << role.name << " on xterm's 16 colours";
    EXPECT_GE(Contrast(role.attribute, kXterm, true), 3.0) << role.name << " on 8 colours";
  }
}

// The PC's monochrome adapter knows no colours: foreground 0 on background 7 is reverse video,
// 0 on 0 nothing, 1 on 0 underlined, anything else normal text, bright with bit 3. The manual's
// three colours must still look three ways there.
TEST(ManualColours, ToldApartOnAMonochromeAdapter) {
  const std::string program = ReadFile(Built("textshow"));
  const size_t at = program.find("\x05ZZZZZ");
  ASSERT_NE(at, std::string::npos);
  const size_t colours = at + 6 + 20000;
  ASSERT_LE(colours + 3, program.size());
  const auto look = [](uint8_t a) {
    const int fg = a & 7, bg = (a >> 4) & 7, bright = (a >> 3) & 1;
    if (fg == 0 && bg == 0) return std::string("nothing");
    if (fg == 0 && bg == 7) return std::string("reverse");
    return std::string(fg == 1 ? "underlined" : "normal") + (bright ? " bright" : "");
  };
  const std::string status = look(program[colours]), normal = look(program[colours + 1]),
                    highlight = look(program[colours + 2]);
  EXPECT_NE(normal, highlight);
  EXPECT_NE(normal, status);
  EXPECT_NE(highlight, status);
  EXPECT_NE(normal, "nothing");
}

}  // namespace
}  // namespace textshow::test
