// What the tool reads of a DOS program's MZ header: whether the file holds the whole load
// image the header declares, so that a program cut off on its way is refused.
#pragma once

#include <string>
#include <string_view>

namespace textshow::pack {

// A DOS program of its own (a file that begins with "MZ" and is no Windows program).
bool IsDosProgram(std::string_view file);

// What keeps a DOS program from being packed, or an empty string: a header cut off or
// inconsistent, or a load image that reaches past the end of the file. Files that are no DOS
// program are left to the other readers: empty.
std::string MzProblem(std::string_view file);

}  // namespace textshow::pack
