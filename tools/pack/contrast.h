// Colours a reader can read: the contrast of each colour's text against its background.
#pragma once

#include <cstdint>

#include "document/colour_schemes.h"
#include "pack/document.h"

namespace textshow::pack {

// WCAG's contrast ratio of an attribute's foreground against its background on the VGA
// palette, blinking off (bit 7 a light background): from 1 (the same colour) to 21.
double ContrastRatio(uint8_t attribute);

// A warning, at the line given (0: the options), for each of the normal, highlight and status
// colours whose text stands below 3:1 against its background.
void CheckContrast(const ColourSet& colours, int line, Diagnostics& diagnostics);

// How the PC's monochrome adapter (MDA, Hercules) shows an attribute: it knows no colours, only
// these looks.
enum class MonoLook : uint8_t { Invisible, Normal, Bright, Underline, BrightUnderline, Reverse };
MonoLook MonochromeLook(uint8_t attribute);

// A warning, at the line given, when the normal, highlight and status colours do not all look
// different there (or one of them shows nothing).
void CheckMonochrome(const ColourSet& colours, int line, Diagnostics& diagnostics);

}  // namespace textshow::pack
