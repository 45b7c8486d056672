// The program in a web page: the machine over the page's imports, the program's own document
// block, and the viewer, with the command line that the page puts into `textshow_web_command`.
#include <cstdint>
#include <string_view>

#include "document/block.h"
#include "document/cp437.h"
#include "document/line_index.h"
#include "machine/pc_keys.h"
#include "platform/web/page_machine.h"
#include "screen/console.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace {

using namespace textshow;

web::PageMachine machine;
LineIndex titleIndex;

pc::Modifiers ModifiersOf(uint32_t bits) { return pc::Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}; }

}  // namespace

extern "C" {

// The command line (the page's address after '#'), written by the page before the start.
char textshow_web_command[128];

// Where Asyncify keeps the suspended module's stack while the page waits for a key or the clock:
// the first two words are its start and end, the rest the room.
uint32_t textshow_web_suspended[1024];

// The keys, as the page tells them: a character typed (a code page 437 byte), a grey editing or
// cursor key (pc::GreyKey) or a function key (1 to 12) with the modifiers (1 Shift, 2 Ctrl,
// 4 Alt), an extended key by its code, the break. Each goes into the machine's queue as the
// PC's keyboard BIOS would give it.
__attribute__((export_name("key_typed"))) void textshow_web_key_typed(uint32_t byte) {
  const uint8_t b = static_cast<uint8_t>(byte);
  machine.keys().Push(b < 128 ? pc::Typed(b) : Keystroke{b, 0});
}
__attribute__((export_name("key_grey"))) void textshow_web_key_grey(uint32_t key, uint32_t modifiers) {
  if (key <= static_cast<uint32_t>(pc::GreyKey::Del)) {
    machine.keys().Push(pc::GreyKeystroke(static_cast<pc::GreyKey>(key), ModifiersOf(modifiers)));
  }
}
__attribute__((export_name("key_function"))) void textshow_web_key_function(uint32_t number, uint32_t modifiers) {
  if (number >= 1 && number <= 12) {
    machine.keys().Push(pc::FunctionKeystroke(static_cast<int>(number), ModifiersOf(modifiers)));
  }
}
__attribute__((export_name("key_extended"))) void textshow_web_key_extended(uint32_t code) {
  machine.keys().Push(pc::Extended(static_cast<uint8_t>(code)));
}
__attribute__((export_name("key_break"))) void textshow_web_key_break() { machine.keys().PushBreak(); }

__attribute__((export_name("glyph"))) uint32_t textshow_web_glyph(uint32_t b) {
  return CodePointOf(static_cast<uint8_t>(b));
}

// The document's title, for the page's own title: the header line after its flag.
__attribute__((export_name("title_start"))) const uint8_t* textshow_web_title_start() {
  BuildLineIndex(ProgramDocument(), titleIndex);
  return ProgramDocument().text + 1;
}
__attribute__((export_name("title_length"))) uint32_t textshow_web_title_length() {
  BuildLineIndex(ProgramDocument(), titleIndex);
  return titleIndex.TitleEnd > 1 ? titleIndex.TitleEnd - 1 : 0;
}

__attribute__((export_name("command"))) char* textshow_web_command_buffer() { return textshow_web_command; }

__attribute__((export_name("suspended"))) uint32_t* textshow_web_suspended_stack() {
  textshow_web_suspended[0] = reinterpret_cast<uintptr_t>(&textshow_web_suspended[2]);
  textshow_web_suspended[1] = reinterpret_cast<uintptr_t>(&textshow_web_suspended[1024]);
  return textshow_web_suspended;
}

[[noreturn]] __attribute__((export_name("run"))) void textshow_web_run(uint32_t commandLength) {
  static const Document doc = ProgramDocument();
  static Console console(machine);
  static Program program(console, doc);
  if (commandLength > sizeof textshow_web_command) commandLength = sizeof textshow_web_command;
  RunViewer(program, std::string_view(textshow_web_command, commandLength));
}

}  // extern "C"
