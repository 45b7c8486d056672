// The program on Windows: the console machine, the program's own document block, and the
// viewer. When standard output is no console, a document that may be saved is written there
// as plain text in UTF-8.
#include <cstring>
#include <string>
#include <string_view>

#include "document/block.h"
#include "document/line_index.h"
#include "output/plain_text.h"
#include "platform/windows/console_machine.h"
#include "platform/windows/write_all.h"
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
  windows::WriteAll(GetStdHandle(STD_ERROR_HANDLE), false, line.data(), line.size());
}

class StandardOutput final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override {
    return windows::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), false, bytes, count);
  }
};

int WriteDocumentOut(const Document& doc, std::string_view program) {
  LineIndex index;  // 14 KB, once
  BuildLineIndex(doc, index);
  if (!index.FileAllowed) {
    Complain(program, "standard output is not a console, and this document may not be saved to a file");
    return 1;
  }
  StandardOutput out;
  if (!WritePlainText(doc, index, true, out)) {
    Complain(program, "cannot write the document: the output took no more");
    return 1;
  }
  return 0;
}

// The program's name as the reader knows it: the file name without its folder and ".exe".
std::string_view ProgramName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "textshow";
  std::string_view name(argv[0]);
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.size() > 4 && (name.substr(name.size() - 4) == ".exe" || name.substr(name.size() - 4) == ".EXE"))
    name.remove_suffix(4);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  static const Document doc = ProgramDocument();
  const std::string_view name = ProgramName(argc, argv);
  if (!windows::ScreenOnStandardOutput()) return WriteDocumentOut(doc, name);

  Machine& machine = windows::StartConsoleMachine();
  // The words as the command line gave them, joined by one blank; the viewer splits them again.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  static Console console(machine);
  static Program program(console, doc);
  RunViewer(program, commandLine);
}
