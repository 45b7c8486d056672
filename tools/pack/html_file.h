// The web page as a program file: the module, with the document block in its data, stands in
// the page inside one element, one character per byte. The block is found and written in the
// decoded module.
#pragma once

#include <string>
#include <string_view>

namespace textshow::pack {

// Whether the file is an HTML page (it begins with the doctype), whatever its state.
bool IsWebPage(std::string_view file);

// What keeps the page from being read as a program, or an empty string: its module element
// missing or given twice, the page cut off, the module's characters damaged, the module not a whole
// WebAssembly module.
std::string WebPageProblem(std::string_view file);

// The decoded module of a page without problems.
std::string WebPageModule(std::string_view file);

// The page with `module` in place of its module.
std::string WithWebPageModule(std::string_view file, std::string_view module);

}  // namespace textshow::pack
