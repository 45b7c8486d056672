// Messages, questions and the printing banner on row 25. Each writes only the columns of its own
// text, from column 1; whoever ends the interruption puts the key help back.
#include "prompts/messages.h"

namespace textshow {

void ShowError(Prompter& p, std::string_view message) {
  ShortString text(message);
  text.Append(' ');
  WriteAt(p.console, 1, kStatusRow, MakeAttr(0, 15), text);
  // Keys typed meanwhile stay queued for the next read.
  WaitMs(p.console, 2000);
  p.statusLine();
}

bool AskYesNo(Prompter& p, std::string_view question) {
  ShortString text(question);
  text.Append(" ? (Y/N) ");
  WriteAt(p.console, 1, kStatusRow, MakeAttr(14, 1), text);
  // Byte by byte: an extended key's scan code counts as a key of its own, so Shift+F6 (89)
  // answers Yes.
  uint8_t answer;
  do {
    answer = UpperCase(ReadKeyByte(p.console));
  } while (answer != 'Y' && answer != 'N');
  p.statusLine();
  return answer == 'Y';
}

void ShowPrinting(Console& c) {
  WriteAt(c, 1, kStatusRow, MakeAttr(14, 1), "  PRINTING (press Esc to cancel)  ");
}

}  // namespace textshow
