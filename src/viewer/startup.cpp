// Start-up, the command-line colour scheme, the title row and the orderly end.
#include "viewer/startup.h"

#include <cstring>

#include "document/text_format.h"
#include "prompts/number.h"
#include "viewer/key_loop.h"
#include "viewer/page.h"
#include "viewer/renderer.h"

namespace textshow {
namespace {

[[noreturn]] void RejectArgument(Program& p) {
  Console& c = p.console;
  ConsoleWrite(c, "\r\n");
  ConsoleWrite(c, "Valid colours 0..");
  ConsoleWrite(c, static_cast<long>(kLastColourScheme), 0);
  ConsoleWrite(c, "\r\n");
  EndProgram(c, 0);
}

// The pointer must be the Program that the constructor below registered with its prompter.
void RestoreStatusLine(void* program) { StatusLine(*static_cast<Program*>(program)); }

}  // namespace

// `first` is a view into `line` and stays untouched when the count is 0. Compared as signed chars,
// bytes from 128 up would be negative and split an argument.
int CountArguments(std::string_view line, std::string_view& first) {
  int count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && static_cast<uint8_t>(line[i]) <= 32) ++i;
    // Without this, blanks at the end would count as one more, empty argument.
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && static_cast<uint8_t>(line[i]) > 32) ++i;
    if (++count == 1) first = line.substr(start, i - start);
  }
  return count;
}

// The row restorer keeps `this`, so the Program must stay at its address while the prompter is in
// use.
Program::Program(Console& c, const Document& d)
    : console(c), doc(d), prompter{c, prompts, colours.normal, RowRestorer{&RestoreStatusLine, this}} {}

void RunViewer(Program& p, std::string_view commandLine) {
  Console& c = p.console;
  ScreenStartup(c);
  p.SearchText.Clear();
  p.SavedAttr = c.CurrentAttr;
  SetVideoMode(c, 3);
  p.AdapterClass = !IsColourAdapter(c) ? 1 : IsEgaOrVga(c) ? 3 : 2;
  BlinkOff(c, p.AdapterClass);
  p.colours = p.doc.colours;

  std::string_view argument;
  // With no argument, or with two or more, the document's own colours stay.
  if (CountArguments(commandLine, argument) == 1) {
    const auto scheme = ParseNumber(argument);
    // Keeps the index in SelectColourScheme, which checks nothing itself, within the table.
    if (!scheme || *scheme < 0 || *scheme > kLastColourScheme) RejectArgument(p);
    SelectColourScheme(p, *scheme);
  }
  SetTextAttributes(c, p.colours.normal, p.colours.status);

  CursorOff(c);
  p.print.PageLength = 66;
  p.prompts.InsertMode = true;
  BuildLineIndex(p.doc, p.vs);
  p.vs.DrawPos = p.vs.TextStart;
  if (p.vs.TextStart > 1) DrawTitleRow(p);
  KeyLoop(p);
}

void SelectColourScheme(Program& p, int scheme) { p.colours = ColourSchemes[scheme]; }

void DrawTitleRow(Program& p) {
  // The title shows in columns 1 to 79 at most; column 80 stays blank.
  char row[kScreenColumns];
  std::memset(row, ' ', sizeof row);
  int column = 1;
  // The byte at position 1 is not shown. A tab adds its full width wherever it stands: after one
  // letter, column 2 becomes 10. One at column 75 leads to 83, which ends the loop before a write
  // past the row.
  for (uint32_t pos = 2; pos <= p.vs.TitleEnd && column <= kTitleColumns; ++pos) {
    const uint8_t b = p.doc.At(pos);
    if (b == kTab) {
      column += kTabWidth;
    } else {
      row[column - 1] = static_cast<char>(b);
      ++column;
    }
  }
  WriteAt(p.console, 1, kTitleRow, p.colours.status, std::string_view(row, sizeof row));
}

void Shutdown(Program& p) {
  Console& c = p.console;
  BlinkOn(c, p.AdapterClass);
  // Comes before the loop, which blanks the screen in this attribute.
  c.CurrentAttr = p.SavedAttr;
  const ShortString blanks = RepeatChar(' ', kScreenColumns);
  for (uint8_t row = 1; row <= kScreenRows; ++row) WriteAt(c, 1, row, c.CurrentAttr, blanks);
  PutCursor(c, 1, 1);
  CursorOn(c);
  EndProgram(c, 0);
}

}  // namespace textshow
