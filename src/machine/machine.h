// The machine beneath the text screen: what stands in for the PC's video memory, keyboard BIOS,
// timer, speaker, printer port, DOS files and process end. Everything above this interface writes the 2000
// PC cells and reads BIOS keystrokes; it never learns which machine runs it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textshow {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kVideoBytes = kScreenColumns * kScreenRows * 2;

// A BIOS keystroke: the character code, and the keyboard scan code. Extended keys have
// character 0 and their scan code (Up 0/72, F1 0/59, Alt+A 0/30).
struct Keystroke {
  uint8_t character = 0;
  uint8_t scan = 0;
};

// How the screen's rows moved since the frame was last presented: rows `top` to `bottom`, the
// whole width, moved up or down by `rows`, so that a row that stayed in that span shows what
// stood `rows` below (Up) or above (Down) it. A terminal can move its rows the same way instead
// of drawing them again. Unknown: the rows moved as no one such move describes.
struct RowScroll {
  enum class Kind : uint8_t { None, Up, Down, Unknown };
  Kind kind = Kind::None;
  uint8_t top = 0;  // screen rows, 1-based
  uint8_t bottom = 0;
  uint8_t rows = 0;

  // This move and then `next`, as one. Moves of one span add up (a move up and one down cancel
  // out); moves of different spans, or all rows of a span moved out, are Unknown.
  constexpr RowScroll Then(const RowScroll& next) const {
    if (next.kind == Kind::None) return *this;
    if (kind == Kind::None) return next;
    if (kind == Kind::Unknown || next.kind == Kind::Unknown || top != next.top || bottom != next.bottom) {
      return RowScroll{Kind::Unknown};
    }
    const int moved = Upward() + next.Upward();
    const int height = bottom - top + 1;
    if (moved == 0) return RowScroll{};
    if (moved >= height || -moved >= height) return RowScroll{Kind::Unknown};
    return RowScroll{moved > 0 ? Kind::Up : Kind::Down, top, bottom, static_cast<uint8_t>(moved > 0 ? moved : -moved)};
  }

 private:
  constexpr int Upward() const { return kind == Kind::Up ? rows : -rows; }
};

// What the screen shows: the cells exactly as the PC lays them out (offset (row-1)*160 +
// (col-1)*2, character byte first), the cursor, and the blink switch; how its rows moved since
// the last Present; and the attributes of the document's text and status rows, which a terminal
// without colour tells the other attributes apart from.
struct VideoFrame {
  std::array<uint8_t, kVideoBytes> cells{};
  uint8_t cursorColumn = 1;  // screen coordinates, 1-based
  uint8_t cursorRow = 1;
  uint8_t cursorStartLine = 6;  // the BIOS cursor shape; start 14 with end 0 hides it
  uint8_t cursorEndLine = 7;
  bool blinkEnabled = true;  // false: attribute bit 7 is a light background
  RowScroll scroll;
  uint8_t textAttribute = 0x07;
  uint8_t statusAttribute = 0x70;

  // Frames that show the same are equal, however their rows got there.
  bool operator==(const VideoFrame& other) const {
    return cells == other.cells && cursorColumn == other.cursorColumn && cursorRow == other.cursorRow &&
           cursorStartLine == other.cursorStartLine && cursorEndLine == other.cursorEndLine &&
           blinkEnabled == other.blinkEnabled && textAttribute == other.textAttribute &&
           statusAttribute == other.statusAttribute;
  }
  bool CursorVisible() const { return cursorStartLine <= cursorEndLine; }
  uint8_t Char(int column, int row) const { return cells[Offset(column, row)]; }
  uint8_t Attr(int column, int row) const { return cells[Offset(column, row) + 1]; }
  static int Offset(int column, int row) { return (row - 1) * 160 + (column - 1) * 2; }
};

// What the job writes for the reader: the PC's own bytes (code page 437, the codes as they stand
// or, on a printer, as its control sequences, CR LF), or the text as the screen shows it, in
// UTF-8 without codes, with LF or CR LF line ends. A printer that draws the pages itself takes
// Utf8Styled: the glyphs in UTF-8, the page-length command ESC "C" n and the attribute codes as
// their own bytes (no glyph in UTF-8 is a control byte), CR LF.
enum class OutputText : uint8_t { Pc, Utf8Lf, Utf8CrLf, Utf8Styled };

// How the print dialog and the job suit the machine's readers. The PC's by default.
struct OutputSettings {
  OutputText file = OutputText::Pc;        // what Send to "F"ile writes
  uint8_t fileNameLength = 28;             // the file-name field's width: 66 reaches column 80
  std::string_view fileName = "OUTFILE";   // the name offered in it
  // A byte's glyph in UTF-8, as the machine's character set has it: every text form needs it,
  // and without it (the PC, which has no room for the table) the job writes the PC's bytes.
  std::string_view (*glyph)(uint8_t) = nullptr;
};
inline constexpr OutputSettings kPcOutput{};

class Machine {
 public:
  virtual ~Machine() = default;

  // What the video BIOS reports when the program starts.
  virtual uint8_t StartVideoMode() = 0;      // 7 monochrome, 3 colour text
  virtual bool AnswersEgaVgaQueries() = 0;   // any of the three EGA/VGA queries answers
  virtual uint8_t StartAttribute() = 0;      // the attribute under the cursor at start

  // Makes the terminal show the frame now. Called before every wait for a key or for time, and
  // before the process ends; a frame equal to the one shown costs nothing. The frame's scroll
  // tells how its rows moved since the previous Present.
  virtual void Present(const VideoFrame& frame) = 0;

  // Console output as a stream. A machine whose screen has not been shown yet writes it where
  // the command was typed (so a usage message appears in the user's own screen); otherwise the
  // frames carry it and this does nothing.
  virtual void ConsoleEcho(std::string_view bytes) = 0;

  virtual Keystroke ReadKeystroke() = 0;    // blocks until a key arrives
  virtual bool KeystrokeWaiting() = 0;      // consumes nothing
  virtual void DiscardKeystrokes() = 0;     // empties the keyboard buffer
  virtual void Wait(uint16_t milliseconds) = 0;  // keys typed meanwhile stay queued
  virtual void Bell() = 0;

  // True once after each Ctrl-Break (Ctrl-C or SIGINT on a terminal).
  virtual bool TakeBreak() = 0;

  // The printer "LPT1". Status is the BIOS status byte of interrupt 17h function 2.
  virtual uint8_t PrinterStatus() = 0;
  virtual bool PrinterOpen() = 0;  // false: the device cannot be opened
  // Hands the bytes to the device at once; false when the device failed.
  virtual bool PrinterWrite(const uint8_t* bytes, size_t count) = 0;
  virtual bool PrinterClose() = 0;  // false: the device reported a failure at the end
  // After PrinterOpen: what the printer opened takes (Pc: the Epson-style stream).
  virtual OutputText PrinterText() { return OutputText::Pc; }
  // After a printer write or close that failed: what to tell the reader instead of "not ready"
  // (a printer command's exit status and its last words), at most 79 characters; null for none.
  virtual const char* PrinterFailure() { return nullptr; }

  // The job's file ("DOS files"), one at a time, named as the reader typed it (relative to the
  // current folder). FileExists: whether the name stands for anything, without opening it (also
  // true for one that cannot be read, so that it is never replaced unasked). FileOpen: a new
  // file; an existing regular file is left untouched until FileClose(true), the output going
  // to a replacement that takes its place only then; a FIFO or a device is written as it is.
  // FileWrite hands all the bytes over, waiting meanwhile for a file that takes none with keys
  // and signals served, and adds each byte written to `written` as it goes (an ending that
  // interrupts the write can finish it without repeating a byte); false when the file failed or
  // the reader gave it up (Esc or Ctrl-Break). FileClose: the bytes made to last; with
  // `complete` false a replaced file stays as it was, and a new file whose writes failed never
  // appears under its name. False when anything failed since the open.
  virtual bool FileExists(std::string_view path) = 0;
  virtual bool FileOpen(std::string_view path) = 0;
  virtual bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) = 0;
  virtual bool FileClose(bool complete) = 0;
  // The process ends while the job's file is open: a replaced file stays as it was, and a new
  // one never appears under its name; a FIFO or a device keeps what it took.
  virtual void FileAbandon() { FileClose(false); }
  // After a FileClose that failed: true when the file could not be given its name at all (its
  // folder was removed while the job ran), which is told as a file not found, not a full disk.
  virtual bool FileNotPlaced() { return false; }
  virtual const OutputSettings& Output() { return kPcOutput; }

  // What every end of the process runs first, before the terminal is given back: Exit (and so
  // Ctrl-Break), and an ending signal (SIGTERM, SIGHUP, ...). An open output registers its
  // close here; one at a time, null removes it; it runs once.
  virtual void SetEndingCleanup(void (*cleanup)(void* context), void* context) = 0;

  // Ends the process. After a Ctrl-Break the terminal is given back first and then "^C" and a
  // line end appear where the user's cursor stands.
  [[noreturn]] virtual void Exit(int code, bool afterBreak) = 0;
};

}  // namespace textshow
