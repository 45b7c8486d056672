// UTF-8, the encoding of the files publishers write, to and from code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textshow::pack {

void AppendUtf8(std::string& out, char32_t c);

struct Utf8Char {
  char32_t codePoint = 0;
  size_t length = 0;  // 0: the bytes there are no valid UTF-8
};

// The character that begins at bytes[at]. A broken or overlong sequence, a surrogate or a code
// point beyond U+10FFFF is no character.
Utf8Char DecodeUtf8(std::string_view bytes, size_t at);

// "U+20AC": how messages name a code point.
std::string CodePointName(char32_t c);

// A name as a message shows it on a terminal: its control characters (C0, DEL, C1) and the bytes
// that are no UTF-8 written as \xNN, so that no name can send a control sequence.
std::string Visible(std::string_view name);

}  // namespace textshow::pack
