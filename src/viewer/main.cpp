// The program: the terminal machine, the program's own document block, and the viewer.
#include <string>

#include "document/block.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

int main(int argc, char** argv) {
  using namespace textshow;
  Machine& machine = StartTerminal();
  // The words as the shell passed them, joined by one blank; the viewer splits them again.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  static const Document doc = ProgramDocument();
  static Console console(machine);
  static Program program(console, doc);
  RunViewer(program, commandLine);
}
