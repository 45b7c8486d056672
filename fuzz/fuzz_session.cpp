// Key streams from the input into the viewer on a handful of fixed documents, the line editor, the
// questions and the print dialog included, each frame checked against the session model and no
// allocation allowed once the viewer runs. When the input runs out, the keys that end the
// session soonest follow.
//
// Input: [document and screen] [start attribute] then keys, one byte each:
//   00h Esc; 01h-7Fh that character, a "/" taken as "\" so that no file is saved outside the fuzz
//   folder; 80h-9Fh an extended key from a table of the viewer's and the editor's keys; A0h-EFh
//   the extended key of scan code 20h-6Fh; F0h/F1h the printer not ready/ready for the next
//   dialog; F2h/F3h the printer will not/will open; FDh Ctrl-Break; FEh the next byte as an
//   extended key's scan code; FFh at a job's poll: a key waits (elsewhere skipped).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "screen/console.h"
#include "support/oracle_machine.h"
#include "viewer/program.h"
#include "viewer/startup.h"

namespace {

using namespace textshow;
using namespace textshow::test;
using Context = SessionModel::Context;

struct Block {
  std::vector<uint8_t> bytes;
  Document doc;
};

Block MakeBlock(const std::string& text, uint16_t capacity, ColourSet colours) {
  Block b;
  b.bytes.assign(capacity, ' ');
  std::memcpy(b.bytes.data(), text.data(), std::min<size_t>(text.size(), capacity));
  b.doc.capacity = capacity;
  b.doc.storedLength = static_cast<uint16_t>(std::min<size_t>(text.size(), capacity) + 1);
  b.doc.colours = colours;
  return b;
}

std::string Numbered(int count) {
  std::string s;
  for (int n = 1; n <= count; ++n) s += "Line " + std::to_string(n) + " aab\r";
  return s;
}

std::string Menu() {
  std::string s = "fMenus\r";
  for (int n = 1; n <= 80; ++n) {
    switch (n % 8) {
      case 1: s += "\t\x06" "1\x05\x0f" "40. Forty, 2\x0f" "0 zero\r"; break;
      case 2: s += "\t3\x0f" "81 past the end, 4\x03\x0f" "12345 long\r"; break;
      case 3: s += "33\x0f" "9 two threes, 5\x0f\x03" "7 code after the mark\r"; break;
      case 5: s += "\t6\x0f" "80. The last line\r"; break;
      default: s += "Text " + std::to_string(n) + " 1 2 3 hel\x06lo\r"; break;
    }
  }
  return s;
}

std::string Codes(size_t bytes) {
  static const uint8_t alphabet[] = {3, 4, 5, 6, 16, 17, 15, 15, 9, 10, 0, 0xB3, 0xFF, 0x7F, '0', '1', '9',
                                     'a', 'b', 'A', ' ', '.', 'x', 13, 13};
  std::mt19937 random(77);
  std::string s = "pCodes\r";
  while (s.size() < bytes) s += static_cast<char>(alphabet[random() % sizeof alphabet]);
  return s + "\r";
}

std::string Wide() {
  std::string s = "fWide\r";
  for (int n = 1; n <= 30; ++n) s += std::string(n % 3 == 0 ? 85 : 70, 'w') + "\t\x03z\x0f" "12 " + std::to_string(n) + "\r";
  return s;
}

std::vector<Block>& Blocks() {
  static std::vector<Block> blocks = [] {
    std::vector<Block> b;
    b.push_back(MakeBlock(Menu(), 20000, {0x4C, 0x40, 0x3B}));
    b.push_back(MakeBlock(Codes(3000), 20000, {0x07, 0x0E, 0x70}));
    b.push_back(MakeBlock("pThree hundred\r" + Numbered(300), 20000, {0x1F, 0x1E, 0x90}));
    b.push_back(MakeBlock(Numbered(60) + "no final CR", 20000, {0x03, 0x0F, 0x30}));
    b.push_back(MakeBlock(Wide(), 20000, {0x4C, 0x40, 0x3B}));
    b.push_back(MakeBlock(Codes(9990), 10000, {0x5E, 0x5F, 0x40}));
    b.push_back(MakeBlock("", 20000, {0x07, 0x0E, 0x70}));
    b.push_back(MakeBlock("fOnly a header\r", 20000, {0x07, 0x0E, 0x70}));
    for (Block& block : b) block.doc.text = block.bytes.data();
    return b;
  }();
  return blocks;
}

constexpr uint8_t kExtended[32] = {
    // The viewer's and the editor's keys.
    scan::Down, scan::Up, scan::PgDn, scan::PgUp, scan::Home, scan::End, scan::Left, scan::Right, scan::Ins,
    scan::Del, scan::CtrlPgDn, scan::CtrlPgUp,
    // Codes that fold to a navigation key, and Ctrl+Home, Ctrl+End and F1, which do not.
    scan::AltF9, scan::AltF10, scan::AltF1, scan::AltF2, scan::CtrlF10, scan::AltF8, scan::ShiftF3, scan::D,
    scan::CtrlHome, scan::CtrlEnd, scan::F1,
    // Codes that are bytes a question or a field acts on: 'Y', 'N', Esc, CR, 'F'.
    scan::ShiftF6, scan::KeypadPlus, scan::RightBracket, scan::Equals, scan::ScrollLock,
    // The codes of the keys P, F, Esc and Enter themselves.
    scan::P, scan::F, scan::Esc, scan::Enter};

class InputDriver : public KeyDriver {
 public:
  InputDriver(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  Keystroke NextKey(OracleMachine& m, bool& isBreak) override {
    if (m.keys == 0) fuzz::ArmAllocationGuard();
    while (at_ < size_) {
      const uint8_t b = data_[at_++];
      if (b == 0) return kEsc;
      if (b < 0x80) return Plain(b == '/' ? '\\' : b);
      if (b < 0xA0) return Ext(kExtended[b - 0x80]);
      if (b < 0xF0) return Ext(static_cast<uint8_t>(b - 0x80));
      switch (b) {
        case 0xF0: m.env.printerStatus = 0x08; break;
        case 0xF1: m.env.printerStatus = 0x90; break;
        case 0xF2: m.env.printerOpens = false; break;
        case 0xF3: m.env.printerOpens = true; break;
        case 0xFD: isBreak = true; return {};
        case 0xFE:
          if (at_ < size_) return Ext(data_[at_++]);
          break;
        default: break;
      }
    }
    // The input is spent: whatever ends the session soonest from where it stands.
    const Context ctx = m.model.context();
    return ctx == Context::PauseQuestion || ctx == Context::OverwriteQuestion || ctx == Context::ContinueQuestion
               ? Plain('N')
               : kEsc;
  }

  bool KeyWaiting(OracleMachine&) override {
    if (at_ < size_ && data_[at_] == 0xFF) {
      ++at_;
      return true;
    }
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize(true);
  Blocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t screen = size > 0 ? data[0] : 0;
  const uint8_t startAttr = size > 1 ? data[1] : 0x07;
  const size_t head = std::min<size_t>(size, 2);
  const Document& doc = Blocks()[screen % Blocks().size()].doc;
  fuzz::BeforeRun();
  InputDriver driver(data + head, size - head);
  auto machine = std::make_unique<OracleMachine>(doc, (screen & 0x80) != 0, startAttr, driver);
  machine->onFailure = fuzz::OnModelFailure;
  machine->onExit = fuzz::DisarmAllocationGuard;
  auto console = std::make_unique<Console>(*machine);
  auto program = std::make_unique<Program>(*console, doc);
  machine->viewerBottomLine = &program->vs.BottomLine;
  try {
    RunViewer(*program, "");
  } catch (const MachineExit&) {
  }
  fuzz::AfterRun();
  return 0;
}
