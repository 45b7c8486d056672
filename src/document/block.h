// The document block: the one record in the program file that carries the document. It stands
// in the file byte for byte as laid out here, so that textshow-pack can find it by its marker
// and fill it in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/colour_schemes.h"

namespace textshow {

// 05h and five "Z": the length-prefixed string "ZZZZZ".
inline constexpr uint8_t kBlockMarker[6] = {0x05, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
inline constexpr size_t kBlockHeaderBytes = 8;  // StoredLength (2) and BlockMarker (6)
inline constexpr size_t kBlockColourBytes = 3;  // status, normal, highlight

// The colours of the bare programs' block.
inline constexpr ColourSet kDeliveredColours = {0x4C, 0x40, 0x3B};

template <size_t TextCapacity>
struct DocumentBlock {
  uint8_t StoredLength[2];  // little-endian: text bytes + 1
  uint8_t BlockMarker[6];
  uint8_t DocText[TextCapacity];
  uint8_t StatusColour;
  uint8_t NormalColour;
  uint8_t HighlightColour;
};
static_assert(sizeof(DocumentBlock<10>) == kBlockHeaderBytes + 10 + kBlockColourBytes);

// The block as the viewer reads it. Position p of the text is text[p - 1]; readers go no
// further than the capacity.
struct Document {
  const uint8_t* text = nullptr;
  uint16_t capacity = 0;
  uint16_t storedLength = 1;
  ColourSet colours = kDeliveredColours;

  uint8_t At(uint32_t position) const { return text[position - 1]; }
  // The text as the format's readers take it: a function from position to byte.
  uint8_t operator()(uint32_t position) const { return At(position); }
};

// The program's own block. Defined in block_data.cpp, which each program compiles with its
// capacity.
Document ProgramDocument();

}  // namespace textshow
