// What the tool reads of a program's ELF headers, in the file's own class and byte order: whether
// the file is whole and made for the machine the tool runs on, and the size of a symbol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textshow::pack {

bool IsElf(std::string_view file);

// What keeps an ELF file from being packed, or an empty string: headers or contents that reach
// past the end of the file, a damaged identification, a file that is not a program, or one
// for another class, byte order or machine than the tool's own.
std::string ElfProblem(std::string_view file);

// The size of the symbol whose name holds `name` and whose value lies at file offset `at`,
// from the symbol table; nothing without one. ElfProblem(file) must be empty.
std::optional<uint64_t> SymbolSizeAt(std::string_view file, std::string_view name, uint64_t at);

}  // namespace textshow::pack
