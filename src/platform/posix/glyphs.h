// The reader's character set: the terminal shows each cell byte as its code page 437 glyph in
// UTF-8 (Utf8Glyph), else as its ASCII stand-in (AsciiGlyph).
#pragma once

#include <cstdint>

#include "document/cp437.h"

namespace textshow {

// Whether the locale's character set is UTF-8, from LC_ALL, LC_CTYPE and LANG in the C library's
// order (the first non-empty one wins). A static program cannot load locales, so the names are
// read rather than set with setlocale.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace textshow
