// Messages, questions and banners that borrow the start of row 25.
#pragma once

#include <string_view>

namespace textshow {

struct Program;

void ShowError(Program& p, std::string_view message);  // two seconds, then the key help
bool AskYesNo(Program& p, std::string_view question);   // true for Y
void ShowPrinting(Program& p);

}  // namespace textshow
