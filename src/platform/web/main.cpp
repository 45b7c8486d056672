// The program in a web page: the machine over the page's imports and the page as standard output,
// handed to the entry with the words of the page's address after '#', which the page puts into
// `textshow_web_command`; the keys the page hands over; the document's title and glyphs.
#include <cstdint>
#include <string_view>

#include "document/block.h"
#include "document/cp437.h"
#include "document/line_index.h"
#include "machine/pc_keys.h"
#include "platform/web/page_machine.h"
#include "platform/web/imports.h"
#include "viewer/entry.h"

namespace {

using namespace textshow;

web::PageMachine machine;
LineIndex titleIndex;

// Standard output and standard error are the page's notice: the usage, the version, a complaint.
class PageNotice final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override {
    textshow_web_echo(bytes, count);
    return true;
  }
};

// The page is always the screen: the entry never takes the way out without it.
class PagePlatform final : public Platform {
 public:
  PagePlatform() { conventions_.screen = "web page"; }
  const Conventions& Convention() override { return conventions_; }
  bool ScreenOnStandardOutput() override { return true; }
  int WithoutScreen(std::string_view) override { return 1; }
  Machine& StartMachine() override { return machine; }
  TextSink& StandardOutput() override { return notice_; }
  void WriteError(std::string_view bytes) override { notice_.Write(bytes.data(), bytes.size()); }
  std::string_view WriteFailure() override { return "the page took no more"; }

 private:
  Conventions conventions_;
  PageNotice notice_;
};

PagePlatform platform;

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

// The command (its length in `textshow_web_command`) split at blanks into the program's words.
[[noreturn]] __attribute__((export_name("run"))) void textshow_web_run(uint32_t commandLength) {
  static const char* words[sizeof textshow_web_command / 2];
  size_t count = 0;
  if (commandLength >= sizeof textshow_web_command) commandLength = sizeof textshow_web_command - 1;
  textshow_web_command[commandLength] = '\0';
  for (uint32_t i = 0; i < commandLength; ++i) {
    if (textshow_web_command[i] == ' ') {
      textshow_web_command[i] = '\0';
    } else if (i == 0 || textshow_web_command[i - 1] == '\0') {
      words[count++] = &textshow_web_command[i];
    }
  }
  textshow_web_exit(static_cast<uint32_t>(RunProgram(platform, ProgramArguments{"textshow", {words, count}})), 0);
}

}  // extern "C"
