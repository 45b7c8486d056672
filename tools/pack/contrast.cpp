/*
 * Judges screen colour attributes, whose low four bits pick the text colour and high four the
 * background. One check turns both into luminances through a fixed palette and warns for each role
 * whose contrast ratio is too low. The other reduces the attributes to the looks of a monochrome
 * adapter and gathers invisible or matching roles into a single warning. Both only add warnings to
 * the caller's diagnostics, and neither depends on the other having run.
 */
#include "pack/contrast.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "pack/hex.h"

namespace textshow::pack {
namespace {

struct Colour {
  const char* name;
  uint8_t r, g, b;
};

// The VGA text palette in PC colour order: brown is AA5500.
constexpr Colour kVga[16] = {
    {"black", 0x00, 0x00, 0x00},       {"blue", 0x00, 0x00, 0xAA},          {"green", 0x00, 0xAA, 0x00},
    {"cyan", 0x00, 0xAA, 0xAA},        {"red", 0xAA, 0x00, 0x00},           {"magenta", 0xAA, 0x00, 0xAA},
    {"brown", 0xAA, 0x55, 0x00},       {"light grey", 0xAA, 0xAA, 0xAA},    {"dark grey", 0x55, 0x55, 0x55},
    {"light blue", 0x55, 0x55, 0xFF},  {"light green", 0x55, 0xFF, 0x55},   {"light cyan", 0x55, 0xFF, 0xFF},
    {"light red", 0xFF, 0x55, 0x55},   {"light magenta", 0xFF, 0x55, 0xFF}, {"yellow", 0xFF, 0xFF, 0x55},
    {"white", 0xFF, 0xFF, 0xFF}};

// A ratio of exactly 3.0 passes. The warning text spells out 3:1 itself, so the two must change
// together.
constexpr double kLeastContrast = 3.0;

// WCAG's relative luminance of an sRGB colour.
double Luminance(const Colour& c) {
  // Undoes the sRGB gamma, as the weights below hold only for linear light: AA is 0.667 of full
  // scale but about 0.402 linear.
  const auto linear = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

// Bit 7 counts as part of the background colour here, not as blinking. For 70, black on light
// grey, this gives (0.402 + 0.05) / (0 + 0.05), about 9.0.
double ContrastRatio(uint8_t attribute) {
  double a = Luminance(kVga[attribute & 0x0F]), b = Luminance(kVga[attribute >> 4]);
  // The lighter colour goes on top, so the ratio is at least 1 and swapping text and background
  // changes nothing.
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

void CheckContrast(const ColourSet& colours, int line, Diagnostics& out) {
  const std::pair<const char*, uint8_t> roles[] = {
      {"normal", colours.normal}, {"highlight", colours.highlight}, {"status", colours.status}};
  for (const auto& [role, attribute] : roles) {
    const double ratio = ContrastRatio(attribute);
    if (ratio >= kLeastContrast) continue;
    char shown[16];
    // A ratio of 2.96 shows as 2.9; plain rounding would print 3.0 and contradict "below 3:1".
    std::snprintf(shown, sizeof shown, "%.1f", std::floor(ratio * 10) / 10);  // never rounded up to 3.0
    out.Add({line, 0, Severity::Warning,
             std::string("the ") + role + " colour " + HexByte(attribute) + " (" + kVga[attribute & 0x0F].name +
                 " on " + kVga[attribute >> 4].name + ") has a contrast of " + shown +
                 ":1 on the VGA palette, below 3:1: hard to read"});
  }
}

// Bit 7 is masked off, and the bright bit does not affect the first two cases: 08 is still
// invisible and 78 still reverse.
MonoLook MonochromeLook(uint8_t attribute) {
  const uint8_t fg = attribute & 0x07, bg = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  if (fg == 0 && bg == 0) return MonoLook::Invisible;
  if (fg == 0 && bg == 7) return MonoLook::Reverse;
  // Any other background shows as black.
  if (fg == 1) return bright ? MonoLook::BrightUnderline : MonoLook::Underline;
  return bright ? MonoLook::Bright : MonoLook::Normal;
}

void CheckMonochrome(const ColourSet& colours, int line, Diagnostics& out) {
  // Indexed by the numeric value of MonoLook, so the order must follow its enumerators.
  constexpr const char* kLooks[] = {"nothing", "normal text", "bright text", "underlined text",
                                    "bright underlined text", "reverse video"};
  const std::pair<const char*, uint8_t> roles[] = {
      {"normal", colours.normal}, {"highlight", colours.highlight}, {"status", colours.status}};
  MonoLook looks[3];
  for (size_t k = 0; k < 3; ++k) looks[k] = MonochromeLook(roles[k].second);
  std::string same;
  for (size_t a = 0; a < 3; ++a) {
    const auto look = [&](size_t k) {
      return std::string(roles[k].first) + " " + HexByte(roles[k].second) + " as " +
             kLooks[static_cast<size_t>(looks[k])];
    };
    if (looks[a] == MonoLook::Invisible) same += (same.empty() ? "" : "; ") + look(a);
    // Starting at a + 1 names each pair once; 07, 02 and 03 all look normal and give three
    // entries. Invisible roles are left out, having been reported singly above.
    for (size_t b = a + 1; b < 3; ++b)
      if (looks[a] == looks[b] && looks[a] != MonoLook::Invisible)
        same += (same.empty() ? "" : "; ") + look(a) + ", like " + look(b);
  }
  if (!same.empty())
    out.Add({line, 0, Severity::Warning,
             "on a monochrome adapter (MDA, Hercules) the colours are not told apart: " + same +
                 "; cyan on blue (13), yellow on blue (1E) and black on light grey (70) show as normal, "
                 "bright and reverse"});
}

}  // namespace textshow::pack
