#include "prompts/messages.h"

#include "viewer/program.h"

namespace textshow {

void ShowError(Program&, std::string_view) {}
bool AskYesNo(Program&, std::string_view) { return false; }
void ShowPrinting(Program&) {}

}  // namespace textshow
