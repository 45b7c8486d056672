// The screens the scripted machine shows for a key script: the oracle that the tests under wine
// hold the Windows console to. It reads the document block out of the program under test, runs
// the whole viewer on the scripted machine in the current folder (where a file job writes its
// file) and prints the frame at every key read.
//   windows_expected PROGRAM [--args TEXT] [--printed FILE] [--save-cp437] [--drawn-printer]
//                    CHAR,SCAN...
// Output: per key read, "screen N", 25 rows of "GLYPHS<TAB>ATTRIBUTES" (UTF-8, hex), and
// "cursor COLUMN ROW VISIBLE"; then "exit CODE" (-1: still running at the script's end).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "document/cp437.h"
#include "pack/program_file.h"
#include "support/scripted_machine.h"

using namespace textshow;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  pack::BlockLocation where;
  if (const std::string problem = pack::LocateBlock(file, where); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], problem.c_str());
    return 2;
  }
  const pack::BlockContents block = pack::ReadBlock(file, where);
  test::TestDocument doc(block.text, static_cast<uint16_t>(where.capacity));
  doc.Colours(block.colours.status, block.colours.normal, block.colours.highlight);

  test::ScriptedMachine machine;
  // The console machine's saves: UTF-8 text with CR LF, a name as long as the row allows.
  machine.output = {OutputText::Utf8CrLf, 66, "OUTFILE.TXT", &Utf8Glyph};
  std::string args, printedFile;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--args") == 0 && i + 1 < argc) {
      args = argv[++i];
    } else if (std::strcmp(argv[i], "--printed") == 0 && i + 1 < argc) {
      printedFile = argv[++i];
    } else if (std::strcmp(argv[i], "--drawn-printer") == 0) {
      machine.printerText = OutputText::Utf8Styled;
    } else if (std::strcmp(argv[i], "--save-cp437") == 0) {
      machine.output.file = OutputText::Pc;
    } else if (std::strcmp(argv[i], "break") == 0) {
      machine.Break();
    } else {
      unsigned character = 0, scanCode = 0;
      if (std::sscanf(argv[i], "%u,%u", &character, &scanCode) != 2) return 2;
      machine.Key(static_cast<uint8_t>(character), static_cast<uint8_t>(scanCode));
    }
  }
  const test::RunResult result = test::RunProgram(machine, doc, args);
  for (size_t n = 0; n < machine.atKeyReads.size(); ++n) {
    const VideoFrame& f = machine.atKeyReads[n];
    std::printf("screen %zu\n", n);
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string glyphs, attributes;
      for (int column = 1; column <= kScreenColumns; ++column) {
        glyphs += f.Char(column, row) == 0 ? std::string_view(" ") : Utf8Glyph(f.Char(column, row));
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", f.Attr(column, row));
        attributes += hex;
      }
      std::printf("%s\t%s\n", glyphs.c_str(), attributes.c_str());
    }
    std::printf("cursor %d %d %d\n", f.cursorColumn, f.cursorRow, f.CursorVisible() ? 1 : 0);
  }
  std::printf("exit %d\n", result.code);
  if (!printedFile.empty()) {
    std::ofstream out(printedFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(machine.printed.data()), static_cast<std::streamsize>(machine.printed.size()));
  }
  return 0;
}
