// One case on both machines: the viewer on the scripted machine, and the DOS program with the
// same document, command line and keys in DOSBox under the harness, which types each key into
// the BIOS keyboard when the program waits for it and records the screen there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/block.h"
#include "machine/machine.h"
#include "support/scripted_machine.h"

namespace textshow::test {

// A key of the script; {0xFF, 0xFF} is Ctrl-Break.
struct DosKey {
  uint8_t character;
  uint8_t scan;
};
inline constexpr DosKey kBreakKey{0xFF, 0xFF};
// The key after this one comes at the program's next write to a file (DOSBox only).
inline constexpr DosKey kAtNextWrite{0xFE, 0xFE};

struct DosCase {
  std::string name;          // the run's folder
  std::string adapter = "vgaonly";  // DOSBox's machine: vgaonly, ega, cga, hercules
  std::string program = "TEXTSHOW";  // or TSHOW10K
  std::string text;          // the document block's text
  std::string arguments;
  std::vector<DosKey> keys;
  std::vector<std::pair<std::string, std::string>> files;  // in the folder before the run
  ColourSet colours = kDeliveredColours;  // the block's
  int printerStatus = -1;  // the printer BIOS's status; -1: DOSBox's own (none ready)
  bool blinkOff = false;   // blinking switched off before the program starts, as a program may leave it
  std::string programFile;  // when set, DOC.EXE as it is (text then only for the scripted side)
};

struct DosScreen {
  uint8_t kind = 0;  // 1 a key read, 2 a wait, 3 the end (0 before the program)
  uint8_t mode = 0;
  VideoFrame frame;  // cells, cursor position and shape, blink
};

struct DosResult {
  bool ran = false;  // DOSBox ran and the harness wrote its result
  std::string failure;
  int code = -1;
  bool exhausted = false;  // the program read past the script's keys
  std::vector<int> changedVectors;
  int stackUsed = 0;  // bytes, as deep as the program's stack went
  std::vector<DosScreen> screens;
  DosScreen before;  // the screen and the blink switch before the program started
  std::filesystem::path folder;
  double seconds = 0;

  std::vector<VideoFrame> Of(uint8_t kind) const;
};

// The DOS program of the case with its document in, run in DOSBox.
DosResult RunInDosBox(const DosCase& c);

// The same case on the scripted machine (the adapter as DOSBox's gives it), in `folder` as its
// current folder. Keys reach it as in DOSBox: each only when a key is read.
struct ScriptedResult {
  RunResult run;
  std::vector<VideoFrame> atKeyReads, atWaits;
};
ScriptedResult RunScriptedCase(const DosCase& c, const std::filesystem::path& folder);

// The DOS program's file with `text` and `colours` in its block.
std::string DosProgramWith(const std::string& program, const std::string& text, const ColourSet& colours);

// Runs the case on both machines and compares every screen, the exit code and the vectors;
// returns the DOS run.
DosResult Compare(const DosCase& c);

// What differs between two frames, in words: empty when equal. The blink switch only where it
// is known.
std::string FrameDifference(const VideoFrame& dos, const VideoFrame& scripted, bool blinkKnown = true);

}  // namespace textshow::test
