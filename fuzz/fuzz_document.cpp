// A whole document block from the input, any stored length and any bytes, in a block of 20000 or
// 10000 bytes, through the viewer: the line index, the first page, every navigation key, each
// digit on the first and the last page, a Find and two Repeats, a print to the printer in memory
// and a save to a file. Each frame is checked against the session model, and the viewer's line
// index against the model's reading of the block; nothing may be allocated once the viewer runs.
//
// Input: [options] [stored length, 2 bytes little-endian] [search length] [search text] [text].
// Options: bit 0 a block of 10000 bytes, bit 1 a monochrome screen, bit 2 a pause after each
// printed page, bit 3 a printer not ready, bit 4 a printer that will not open, bits 5-7 the page
// length.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "screen/console.h"
#include "support/oracle_machine.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace {

using namespace textshow;
using namespace textshow::test;
using Context = SessionModel::Context;

// The key loop's commands, in order; P twice: the printer first, then a file where the document
// allows it.
constexpr Keystroke kCommands[] = {
    Ext(scan::Down), Ext(scan::Up), Ext(scan::PgDn), Ext(scan::PgUp), Ext(scan::End), Ext(scan::Home),
    Ext(scan::CtrlPgDn), Ext(scan::CtrlPgUp), Plain(' '),
    Ext(scan::AltF9), Ext(scan::AltF10), Ext(scan::AltF1), Ext(scan::AltF2), Ext(scan::AltF8), Ext(scan::CtrlF10),
    Ext(scan::ShiftF3), Ext(scan::D),
    Ext(scan::PgDn), Ext(scan::PgDn), Ext(scan::Down), Ext(scan::End), Ext(scan::Up), Ext(scan::Up), Ext(scan::Down),
    Ext(scan::Down),
    Ext(scan::Home), Plain('1'), Ext(scan::Home), Plain('2'), Ext(scan::Home), Plain('3'), Ext(scan::Home), Plain('4'),
    Ext(scan::Home), Plain('5'), Ext(scan::Home), Plain('6'), Ext(scan::Home), Plain('7'), Ext(scan::Home), Plain('8'),
    Ext(scan::Home), Plain('9'),
    Ext(scan::End), Plain('1'), Plain('2'), Plain('3'), Plain('4'), Plain('5'), Plain('6'), Plain('7'), Plain('8'),
    Plain('9'),
    Ext(scan::Home), Plain('f'), Plain('R'), Plain('r'), Ext(scan::Up), Ext(scan::Down),
    Plain('P'), Plain('p'), kEsc,
};

constexpr uint8_t kPageLengths[8] = {66, 13, 14, 20, 199, 54, 100, 255};

class CommandDriver : public KeyDriver {
 public:
  CommandDriver(const uint8_t* search, size_t searchLength, uint8_t options)
      : search_(search), searchLength_(searchLength), options_(options) {}

  Keystroke NextKey(OracleMachine& m, bool&) override {
    if (m.keys == 0) fuzz::ArmAllocationGuard();
    // Each field is typed from its start, also a page-length field offered again.
    const Context ctx = m.model.context();
    if (ctx != typingIn_ || m.model.PageLengthTries() != tries_) typed_ = 0;
    typingIn_ = ctx;
    tries_ = m.model.PageLengthTries();
    switch (ctx) {
      case Context::Loop:
        if (command_ < sizeof kCommands / sizeof *kCommands) {
          m.env.printerStatus = (options_ & 8) ? 0x18 : 0x90;
          m.env.printerOpens = (options_ & 16) == 0;
          return kCommands[command_++];
        }
        return kEsc;
      case Context::FindField:
        if (typed_ < searchLength_) return Plain(search_[typed_++]);
        return kEnter;
      case Context::PageLengthField: {
        // A refused length is followed by the default, so that the dialog goes on.
        char digits[4];
        const int n = std::snprintf(digits, sizeof digits, "%u", m.model.PageLengthTries() == 0 ? unsigned{kPageLengths[options_ >> 5]} : 66u);
        if (typed_ < static_cast<size_t>(n)) return Plain(static_cast<uint8_t>(digits[typed_++]));
        return kEnter;
      }
      case Context::FileNameField: return kEnter;  // OUTFILE, in the fuzz folder
      case Context::DestinationQuestion: return Plain(destinations_++ == 0 ? 'P' : 'F');
      case Context::PauseQuestion: return Plain((options_ & 4) ? 'Y' : 'N');
      case Context::OverwriteQuestion: return Plain('Y');
      case Context::ContinueQuestion: return Plain(continues_++ < 2 ? 'Y' : 'N');
      default: return kEsc;
    }
  }

  bool KeyWaiting(OracleMachine&) override { return false; }

 private:
  const uint8_t* search_;
  size_t searchLength_;
  uint8_t options_;
  size_t command_ = 0;
  size_t typed_ = 0;
  Context typingIn_ = Context::Ended;
  int tries_ = 0;
  int destinations_ = 0;
  int continues_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A short input reads as zeros where it ends.
  uint8_t head[4] = {};
  std::memcpy(head, data, std::min<size_t>(size, 4));
  const size_t rest = size > 4 ? size - 4 : 0;
  const uint8_t options = head[0];
  const uint16_t capacity = (options & 1) ? 10000 : 20000;
  const uint16_t storedLength = static_cast<uint16_t>(head[1] | head[2] << 8);
  const size_t searchLength = std::min<size_t>(head[3] % 29, rest);
  const uint8_t* search = data + (size - rest);
  const uint8_t* text = search + searchLength;
  const size_t textBytes = std::min<size_t>(rest - searchLength, capacity);

  // A block of exactly the capacity, so that a read past it is caught; blanks after the text, as
  // the programs carry them.
  std::unique_ptr<uint8_t[]> block(new uint8_t[capacity]);
  std::memset(block.get(), ' ', capacity);
  std::memcpy(block.get(), text, textBytes);
  Document doc;
  doc.text = block.get();
  doc.capacity = capacity;
  doc.storedLength = storedLength;
  doc.colours = ColourSet{0x07, 0x0E, 0x70};

  fuzz::BeforeRun();
  CommandDriver driver(search, searchLength, options);
  auto machine = std::make_unique<OracleMachine>(doc, (options & 2) != 0, 0x07, driver);
  machine->onFailure = fuzz::OnModelFailure;
  machine->onExit = fuzz::DisarmAllocationGuard;
  auto console = std::make_unique<Console>(*machine);
  auto program = std::make_unique<Program>(*console, doc);
  machine->viewerBottomLine = &program->vs.BottomLine;
  int code = -1;
  try {
    RunViewer(*program, "");
  } catch (const MachineExit& end) {
    code = end.code;
  }
  fuzz::DisarmAllocationGuard();
  if (code != 0) fuzz::Die("the viewer did not end with Esc");

  const SessionModel& model = machine->model;
  const LineIndex& index = program->vs;
  bool same = index.TextStart == model.TextStart() && index.TextEnd == model.TextEnd() &&
              index.LineCount == model.LineCount();
  for (int n = 1; same && n <= model.LineCount() + 1; ++n) same = index.LineStart[n] == model.LineStart(n);
  if (!same) fuzz::Die("the line index differs from the model's reading of the block");
  fuzz::AfterRun();
  return 0;
}
