// The program's own document block, in writable initialised data. textshow-pack rewrites it in
// the program file, so the compiler must not fold the built-in values into the code: the length
// and the colours are read through volatile accesses, and the text through a pointer the
// optimiser cannot see through.
#include "document/block.h"

#ifndef TEXTSHOW_TEXT_CAPACITY
#error "TEXTSHOW_TEXT_CAPACITY must be defined by the build"
#endif

namespace textshow {
namespace {

using ProgramBlock = DocumentBlock<TEXTSHOW_TEXT_CAPACITY>;

constexpr ProgramBlock EmptyBlock() {
  ProgramBlock block{};
  block.StoredLength[0] = 1;
  block.StoredLength[1] = 0;
  for (size_t i = 0; i < sizeof block.BlockMarker; ++i) block.BlockMarker[i] = kBlockMarker[i];
  for (auto& byte : block.DocText) byte = 0x20;
  block.StatusColour = kDeliveredColours.status;
  block.NormalColour = kDeliveredColours.normal;
  block.HighlightColour = kDeliveredColours.highlight;
  return block;
}

}  // namespace

// Not const and not static, so that it lands in .data and keeps its layout.
extern ProgramBlock textshow_document_block;
ProgramBlock textshow_document_block = EmptyBlock();

Document ProgramDocument() {
  const volatile ProgramBlock& block = textshow_document_block;
  Document doc;
  const uint8_t* text = textshow_document_block.DocText;
  asm volatile("" : "+r"(text));
  doc.text = text;
  doc.capacity = TEXTSHOW_TEXT_CAPACITY;
  doc.storedLength = static_cast<uint16_t>(block.StoredLength[0] | (block.StoredLength[1] << 8));
  doc.colours = ColourSet{block.NormalColour, block.HighlightColour, block.StatusColour};
  return doc;
}

}  // namespace textshow
