// Finding, reading and rewriting the document block inside a program file, and writing files
// so that no partial output is ever left behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "document/colour_schemes.h"

namespace textshow::pack {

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

// Counts the occurrences of the block marker in bytes.
size_t CountMarkers(std::string_view bytes);

// Reads up to the end of the file.
bool ReadAll(int fd, std::string& bytes, std::string& error);
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes a temporary file beside path, syncs it and renames it over path. On any failure the
// temporary file is removed and path is left as it was. mode is masked with the umask.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string& error);

}  // namespace textshow::pack
