// Finding, reading and rewriting the document block inside a program file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/colour_schemes.h"

namespace textshow::pack {

// The largest TextCapacity a block can have: StoredLength, the text's length + 1, is 16 bits.
inline constexpr size_t kLargestCapacity = 65534;

struct BlockLocation {
  size_t offset = 0;    // of StoredLength, the block's first byte
  size_t capacity = 0;  // TextCapacity
};

// Finds the block by its marker, which must stand exactly once, and learns the capacity.
// Returns an empty string on success, else what is wrong.
std::string LocateBlock(std::string_view file, BlockLocation& where);

struct BlockContents {
  std::string text;  // the stored text, limited to the capacity
  ColourSet colours;
};

BlockContents ReadBlock(std::string_view file, const BlockLocation& where);

// The program file with its block replaced; text.size() must not exceed the capacity.
std::string WithBlock(std::string_view file, const BlockLocation& where, const BlockContents& block);

// The system a program file is made for, as its headers tell.
enum class ProgramKind : uint8_t { Linux, Windows, Dos, Web, Unknown };
ProgramKind KindOfProgram(std::string_view file);
// "a DOS program", for messages.
const char* ProgramKindName(ProgramKind kind);

// Counts the occurrences of the block marker in a program file (a web page: in its module).
size_t CountMarkers(std::string_view bytes);

}  // namespace textshow::pack
