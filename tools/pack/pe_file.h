// What the tool reads of a Windows program's PE headers: whether the file is whole and a
// program at all. The tool writes into a Windows program from any system, so the machine the
// program is made for is not asked.
#pragma once

#include <string>
#include <string_view>

namespace textshow::pack {

// A DOS header whose new-header offset leads to the PE signature.
bool IsPe(std::string_view file);

// What keeps a PE file from being packed, or an empty string (also for a file that is no PE):
// headers, sections or a symbol table that reach past the end of the file, or a file that is
// a DLL or an object rather than a program.
std::string PeProblem(std::string_view file);

// A PE file whose optional header carries a checksum gets the one for its bytes now, as the
// linker computed it; a file without one (0) keeps none. PeProblem(file) must be empty.
void UpdatePeChecksum(std::string& file);

}  // namespace textshow::pack
