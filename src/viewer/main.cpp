// The program: the terminal machine, the program's own document block, and the viewer. When
// standard output is no screen, a document that may be saved is written there as plain text.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "document/block.h"
#include "document/line_index.h"
#include "document/write_all.h"
#include "output/plain_text.h"
#include "platform/glyphs.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace {

using namespace textshow;

// A terminal that can show a full screen: not a file or a pipe, and not one that TERM says
// cannot move the cursor.
bool ScreenOnStandardOutput() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void Complain(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += message;
  line += '\n';
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

int WriteDocumentOut(const Document& doc, std::string_view program) {
  LineIndex index;  // 14 KB, once
  BuildLineIndex(doc, index);
  if (!index.FileAllowed) {
    Complain(program, "standard output is not a terminal, and this document may not be saved to a file");
    return 1;
  }
  const bool utf8 = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (!WritePlainText(doc, index, utf8, STDOUT_FILENO)) {
    Complain(program, std::string("cannot write the document: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const Document doc = ProgramDocument();
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  const std::string_view name = argc > 0 ? (slash ? slash + 1 : argv[0]) : "textshow";
  if (!ScreenOnStandardOutput()) return WriteDocumentOut(doc, name);

  Machine& machine = StartTerminal();
  // The words as the shell passed them, joined by one blank; the viewer splits them again.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  static Console console(machine);
  static Program program(console, doc);
  RunViewer(program, commandLine);
}
