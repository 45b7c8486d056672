// The printer "LPT1" on Windows, named by TEXTSHOW_PRINTER (default: the default printer, or the
// device LPT1 where there is none):
// - "|COMMAND": the output is piped into the command, run by the command interpreter, with no
//   console input of the reader's;
// - the name of a printer queue: the pages drawn through the printer's driver, in one job;
// - "raw:QUEUE": the output goes to the queue's spooler as raw data, in one job;
// - a device (LPT1, COM1, a printer share): ready when it opens for writing;
// - an existing file: always ready, the output is appended to it;
// - a name that is none of these: never ready.
// All but a drawn queue take the Epson-style stream. A command or device that takes no bytes is
// waited for through the waiter, with keys served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "platform/windows/files.h"
#include "platform/windows/windows_api.h"
#include "platform/windows/write_all.h"

namespace textshow::windows {

// Draws a print job's styled text (UTF-8, the page length ESC "C" n, the attribute codes, CR LF,
// form feeds) as a printer lays out its pages: a page of n lines and 80 columns fills the area
// given, each character in its own cell of a fixed-pitch font, bold, underline and italic as the
// codes say, a new page at each form feed and after the n-th line.
class PageDrawer {
 public:
  static constexpr int kColumns = 80;
  // Where the pages go: Begin gives the context to draw a new page on (null fails the job),
  // End finishes it.
  class Pages {
   public:
    virtual HDC Begin() = 0;
    virtual bool End(HDC dc) = 0;

   protected:
    ~Pages() = default;
  };

  // width, height: the page's drawing area, in the context's units.
  PageDrawer(Pages& pages, int width, int height) : pages_(pages), width_(width), height_(height) {}
  ~PageDrawer();
  PageDrawer(const PageDrawer&) = delete;
  PageDrawer& operator=(const PageDrawer&) = delete;

  bool Take(const uint8_t* bytes, size_t count);  // false once a page could not be drawn
  bool Finish();                                  // ends the page under way

 private:
  void Code(uint8_t code);
  void Glyph(wchar_t ch);
  void Flush();
  bool EndPage();
  HFONT Font();

  Pages& pages_;
  int width_, height_;
  HDC dc_ = nullptr;
  bool failed_ = false;
  int pageLength_ = 66;
  int row_ = 0, column_ = 0;
  int cellWidth_ = 0, cellHeight_ = 0;
  uint8_t style_ = 0;        // bit 0 bold, 1 underline, 2 italic
  uint8_t command_ = 0;      // 1: after ESC; 2: after ESC "C"
  char32_t pending_ = 0;     // a UTF-8 character under way
  int continuation_ = 0;     // its bytes still to come
  wchar_t run_[kColumns * 2];
  int runLength_ = 0, runColumn_ = 0;
  uint8_t runStyle_ = 0;
  HFONT fonts_[8] = {};
};

class Printer final : PageDrawer::Pages {
 public:
  static constexpr uint8_t kReadyStatus = 0x90;     // not busy, selected
  static constexpr uint8_t kNotReadyStatus = 0x08;  // I/O error
  static constexpr uint8_t kPaperOutStatus = 0xB0;

  // setting: TEXTSHOW_PRINTER, or null when it is unset. It must outlive the printer.
  explicit Printer(const wchar_t* setting);
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Called while a pipe or device takes no bytes, and while the command has not ended at the
  // close (the event: the process); false gives up, which counts as a failure.
  void SetWaiter(WaitForRoom waiter, void* context) {
    waiter_ = waiter;
    waiterContext_ = context;
  }

  uint8_t Status();  // the BIOS status byte; ready exactly when (status & 0xB8) == 0x90
  bool Open();
  bool Write(const uint8_t* bytes, size_t count);
  // False when the close failed, a write had failed since the open, or the command did not end
  // with exit code 0.
  bool Close();
  bool IsOpen() const { return kind_ != Kind::Closed; }
  // What the printer opened takes: a drawn queue the styled text, the others the PC's stream.
  OutputText Text() const { return kind_ == Kind::Drawn ? OutputText::Utf8Styled : OutputText::Pc; }
  // After a command that failed by itself: its exit status, for row 25; null otherwise.
  const char* Failure() const { return failure_[0] ? failure_ : nullptr; }

 private:
  enum class Kind : uint8_t { Closed, File, Device, Command, Queue, Drawn };
  bool IsCommand() const { return setting_[0] == L'|'; }
  bool StartCommand();
  bool WaitForCommand(DWORD& code);  // true when it ended by itself, with its exit code
  bool OpenDrawn();
  void CloseDrawn(bool ok);
  // The queue the setting names, drawn or raw; false for none.
  bool NamedQueue(const wchar_t*& name, bool& raw);

  // The drawn queue's pages.
  HDC Begin() override;
  bool End(HDC dc) override;

  const wchar_t* setting_;  // null: the default printer
  wchar_t defaultPrinter_[512] = {};
  HDC printerDc_ = nullptr;
  std::optional<PageDrawer> drawer_;
  char failure_[48] = {};
  Kind kind_ = Kind::Closed;
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // the file, device or pipe; the queue's printer handle
  HANDLE process_ = nullptr;
  bool failed_ = false;
  WaitForRoom waiter_ = nullptr;
  void* waiterContext_ = nullptr;
};

}  // namespace textshow::windows
