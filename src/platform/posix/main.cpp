// The program on a POSIX system: the terminal machine, the program's own document block, and the viewer. When
// standard output is no screen, a document that may be saved is written there as plain text.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "document/block.h"
#include "document/line_index.h"
#include "output/plain_text.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/terminal_machine.h"
#include "platform/posix/write_all.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace {

using namespace textshow;

void Complain(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += message;
  line += '\n';
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

class StandardOutput final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override { return WriteAll(STDOUT_FILENO, bytes, count); }
};

int WriteDocumentOut(const Document& doc, std::string_view program, bool utf8) {
  LineIndex index;  // 14 KB, once
  BuildLineIndex(doc, index);
  if (!index.FileAllowed) {
    Complain(program, "standard output is not a terminal, and this document may not be saved to a file");
    return 1;
  }
  StandardOutput out;
  if (!WritePlainText(doc, index, utf8, out)) {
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
  const Environment env = ReadEnvironment();
  if (!ScreenOnStandardOutput(env)) {
    return WriteDocumentOut(doc, name, LocaleIsUtf8(env.lcAll, env.lcCtype, env.lang));
  }

  Machine& machine = StartTerminalMachine(env);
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
