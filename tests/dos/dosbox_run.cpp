/*
 * Runs a case's DOS side in DOSBox and its scripted side in this process, and puts the difference
 * between two frames into words. RunInDosBox fills the run's folder with the program, the harness
 * and the small files the harness looks for, starts DOSBox there through the shell, and has
 * ParseResult decode the RESULT file left behind. RunScriptedCase queues the same keys in a
 * ScriptedMachine before RunProgram starts and returns the frames it kept. Both runs empty the
 * folder they are given first, so two runs must not share one.
 */
#include "dosbox_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "pack/program_file.h"
#include "support/files.h"
#include "viewer/program.h"

namespace textshow::test {
namespace fs = std::filesystem;

namespace {

// Eight bytes of header and 80 x 25 cells of two bytes: 8 + 4000. The harness writes records of
// this size, so the two constants must change together.
constexpr size_t kScreenRecordBytes = 4008;

// The run's folder becomes drive C: and the current directory there, which is how the harness
// finds its files by bare name. The closing exit ends DOSBox once the harness returns.
std::string Config(const DosCase& c, const fs::path& folder) {
  std::ostringstream s;
  s << "[sdl]\nusescancodes=false\n"
    << "[dosbox]\nmachine=" << c.adapter << "\nmemsize=4\n"
    << "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 100000\n"
    << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
    << "[autoexec]\nmount c \"" << folder.string() << "\"\nc:\nHARNESS.COM " << c.arguments << "\nexit\n";
  return s.str();
}

// Sets r.ran as its last step, so a caller that finds it false finds the reason in r.failure.
// After a wrong size the code and the stack figure are already filled in, but no vectors or
// screens.
void ParseResult(const std::string& bytes, DosResult& r) {
  constexpr size_t kHead = 10;
  // The length comes first: the reads of bytes 4 to 9 below rely on it.
  if (bytes.size() < kHead || bytes.compare(0, 4, "TSRS") != 0) {
    r.failure = "the harness wrote no result";
    return;
  }
  r.code = static_cast<uint8_t>(bytes[4]);
  r.exhausted = bytes[5] != 0;
  const size_t vectors = static_cast<uint8_t>(bytes[6]), screens = static_cast<uint8_t>(bytes[7]);
  r.stackUsed = static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8);
  // With 2 changed vectors and 3 screens the file must hold 10 + 2 + 3 * 4008 = 12036 bytes. The
  // exact match keeps the indexes in both loops below inside the string.
  if (bytes.size() != kHead + vectors + screens * kScreenRecordBytes) {
    r.failure = "the harness's result has the wrong size";
    return;
  }
  for (size_t i = 0; i < vectors; ++i) r.changedVectors.push_back(static_cast<uint8_t>(bytes[kHead + i]));
  size_t at = kHead + vectors;
  for (size_t i = 0; i < screens; ++i, at += kScreenRecordBytes) {
    DosScreen s;
    s.kind = static_cast<uint8_t>(bytes[at]);
    s.mode = static_cast<uint8_t>(bytes[at + 1]);
    s.frame.cursorColumn = static_cast<uint8_t>(bytes[at + 2]);
    s.frame.cursorRow = static_cast<uint8_t>(bytes[at + 3]);
    s.frame.cursorStartLine = static_cast<uint8_t>(bytes[at + 4]);
    s.frame.cursorEndLine = static_cast<uint8_t>(bytes[at + 5]);
    s.frame.blinkEnabled = bytes[at + 6] != 0;
    // Byte 7 of the header is a filler the harness writes as 0, so the cells start at 8.
    std::copy_n(bytes.begin() + static_cast<long>(at + 8), kVideoBytes, s.frame.cells.begin());
    // The screen from before the program is kept apart, so r.screens starts with the first one
    // recorded while the program ran.
    if (s.kind == 0) {
      r.before = s;
    } else {
      r.screens.push_back(s);
    }
  }
  r.ran = true;
}

}  // namespace

// Keeps the order of recording, so the frames of kind 1 can be set one by one against the scripted
// machine's atKeyReads, and those of kind 2 against atWaits.
std::vector<VideoFrame> DosResult::Of(uint8_t kind) const {
  std::vector<VideoFrame> frames;
  for (const DosScreen& s : screens) {
    if (s.kind == kind) frames.push_back(s.frame);
  }
  return frames;
}

// Replaces the text and colours in the contents read from the bare program's block and hands the
// rest back to WithBlock as it was read.
std::string DosProgramWith(const std::string& program, const std::string& text, const ColourSet& colours) {
  const std::string bare = ReadFile(std::string(TEXTSHOW_DOS_DIR) + "/obj/" + program + "-BARE.EXE");
  pack::BlockLocation where;
  const std::string problem = pack::LocateBlock(bare, where);
  EXPECT_EQ(problem, "");
  pack::BlockContents block = pack::ReadBlock(bare, where);
  block.text = text;
  block.colours = colours;
  return pack::WithBlock(bare, where, block);
}

DosResult RunInDosBox(const DosCase& c) {
  DosResult r;
  r.folder = fs::path(TEXTSHOW_DOS_RUNS) / c.name;
  // A RESULT left from an earlier run would otherwise be read as this one's if the harness wrote
  // none.
  fs::remove_all(r.folder);
  fs::create_directories(r.folder);
  WriteFile(r.folder / "DOC.EXE", c.programFile.empty() ? DosProgramWith(c.program, c.text, c.colours) : c.programFile);
  fs::copy_file(TEXTSHOW_DOS_HARNESS, r.folder / "HARNESS.COM");
  // The break and next-write marks go out as ordinary pairs, FFh FFh and FEh FEh, which the
  // harness recognises. It reads at most 256 pairs.
  std::string keys;
  for (const DosKey& k : c.keys) {
    keys.push_back(static_cast<char>(k.character));
    keys.push_back(static_cast<char>(k.scan));
  }
  WriteFile(r.folder / "KEYS", keys);
  for (const auto& [name, bytes] : c.files) WriteFile(r.folder / name, bytes);
  // The harness opens this file and closes it unread: being there is the whole message.
  if (c.blinkOff) WriteFile(r.folder / "BLINKOFF", "");
  if (c.printerStatus >= 0) WriteFile(r.folder / "PRINTER", std::string(1, static_cast<char>(c.printerStatus)));
  WriteFile(r.folder / "dosbox.conf", Config(c, r.folder));
  // HOME in the folder: DOSBox writes its own settings there, and runs in parallel must not share them.
  const std::string command = "cd '" + r.folder.string() + "' && HOME='" + r.folder.string() +
                              "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " TEXTSHOW_DOSBOX
                              " -conf dosbox.conf -exit > dosbox.log 2>&1";
  const auto start = std::chrono::steady_clock::now();
  // The shell's status is that of cd or of timeout, so a missing folder and a run past 60 seconds
  // both end up nonzero. On POSIX systems the exit code sits in the high byte: timeout's 124 shows
  // as 31744.
  const int status = std::system(command.c_str());
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) {
    r.failure = "DOSBox failed or timed out (status " + std::to_string(status) + ")";
    return r;
  }
  ParseResult(ReadFile(r.folder / "RESULT"), r);
  return r;
}

ScriptedResult RunScriptedCase(const DosCase& c, const fs::path& folder) {
  ScriptedMachine m;
  // Mode 7 is the monochrome text mode, mode 3 the 80-column colour one.
  m.videoMode = c.adapter == "hercules" ? 7 : 3;
  m.egaVga = c.adapter == "vgaonly" || c.adapter == "ega";
  m.printerStatus = c.printerStatus >= 0 ? static_cast<uint8_t>(c.printerStatus) : 0x00;  // DOSBox has no printer
  for (const DosKey& k : c.keys) {
    // Keys arrive only when the program reads one, as the harness types them.
    m.Pause(INT_MAX);
    // E0h marks a grey key when a scan code comes with it; with scan code 0 it is a character in
    // its own right and goes in through Key.
    if (k.character == kBreakKey.character && k.scan == kBreakKey.scan) {
      m.Break();
    } else if (k.character == 0xE0 && k.scan != 0) {
      m.Ext(k.scan);  // a grey key, as the enhanced BIOS functions tell it
    } else {
      m.Key(k.character, k.scan);
    }
  }
  const uint16_t capacity = c.program == "TSHOW10K" ? 10000 : 20000;
  TestDocument doc(c.text, capacity);
  doc.Colours(c.colours.status, c.colours.normal, c.colours.highlight);
  // The current folder belongs to the whole process, so it is put back after the run. The folder
  // is made and filled before the switch, because a relative path would mean another place
  // afterwards.
  const fs::path previous = fs::current_path();
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, bytes] : c.files) WriteFile(folder / name, bytes);
  fs::current_path(folder);
  ScriptedResult r;
  r.run = RunProgram(m, doc, c.arguments);
  fs::current_path(previous);
  r.atKeyReads = m.atKeyReads;
  r.atWaits = m.atWaits;
  return r;
}

std::string FrameDifference(const VideoFrame& dos, const VideoFrame& scripted, bool blinkKnown) {
  std::ostringstream s;
  int rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // The count rises for rows whose text differs. If rows 2, 5, 9 and 12 differ, 12 is left out,
    // while rows with equal text still go on to the attribute check below.
    if (RowText(dos, row) != RowText(scripted, row) && ++rows > 3) continue;  // the first three tell enough
    if (RowText(dos, row) != RowText(scripted, row)) {
      s << "row " << row << ": DOS \"" << RowText(dos, row) << "\"\n   scripted \"" << RowText(scripted, row) << "\"\n";
      continue;
    }
    // Reached when the row's text agrees; the first differing attribute stands for the row.
    for (int col = 1; col <= kScreenColumns; ++col) {
      if (dos.Attr(col, row) != scripted.Attr(col, row)) {
        s << "row " << row << " column " << col << ": attribute DOS " << int(dos.Attr(col, row)) << ", scripted "
          << int(scripted.Attr(col, row)) << "\n";
        break;
      }
    }
  }
  if (dos.cursorColumn != scripted.cursorColumn || dos.cursorRow != scripted.cursorRow) {
    s << "cursor DOS " << int(dos.cursorColumn) << "," << int(dos.cursorRow) << ", scripted "
      << int(scripted.cursorColumn) << "," << int(scripted.cursorRow) << "\n";
  }
  if (dos.cursorStartLine != scripted.cursorStartLine || dos.cursorEndLine != scripted.cursorEndLine) {
    s << "cursor shape DOS " << int(dos.cursorStartLine) << "-" << int(dos.cursorEndLine) << ", scripted "
      << int(scripted.cursorStartLine) << "-" << int(scripted.cursorEndLine) << "\n";
  }
  if (blinkKnown && dos.blinkEnabled != scripted.blinkEnabled) {
    s << "blink DOS " << dos.blinkEnabled << ", scripted " << scripted.blinkEnabled << "\n";
  }
  return s.str();
}

}  // namespace textshow::test
