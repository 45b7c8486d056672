// Messages, questions and banners that borrow the start of row 25.
#pragma once

#include <string_view>

#include "prompts/prompter.h"

namespace textshow {

void ShowError(Prompter& p, std::string_view message);  // two seconds, then the key help
bool AskYesNo(Prompter& p, std::string_view question);   // true for Y
void ShowPrinting(Console& c);

}  // namespace textshow
