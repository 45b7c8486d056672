// The PC's text screen: the adapter as the video BIOS reports it at start, and the frames shown
// by direct stores into its video memory, with the BIOS for the mode, the cursor, the blink
// switch and row scrolling.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace textshow::dos {

class PcScreen {
 public:
  // Asks the video BIOS for the mode, the EGA/VGA functions and the attribute under the cursor.
  void Start();

  uint8_t startMode() const { return startMode_; }
  bool egaVga() const { return egaVga_; }
  uint8_t startAttribute() const { return startAttribute_; }
  uint16_t videoSegment() const { return monochrome() ? 0xB000 : 0xB800; }
  // A colour adapter without EGA/VGA functions shows snow unless each store waits for a retrace.
  bool snowCheck() const { return !monochrome() && !egaVga_; }

  // The first call sets the text mode; then only the cells that differ are stored.
  void Present(const VideoFrame& frame);

  // Someone else wrote to the screen (DOS's device CON as the output file): the next Present
  // stores every cell and sets the cursor again.
  void Forget();

  // For an end without the viewer's own (Ctrl-Break): the screen stays as it is, but the cursor
  // is shown in the shape it had at start, so that DOS's prompt is usable.
  void GiveBack();
  // Blinking as it was found (the BIOS's copy of the mode register), for every way out: a PCjr
  // or a program before may have left it off.
  void RestoreBlink();

 private:
  bool monochrome() const { return startMode_ == 7; }
  void SetMode();
  void SetBlink(bool enabled);
  void Scroll(const RowScroll& scroll, const VideoFrame& frame);
  void Store(uint16_t offset, uint16_t cell);
  void StoreRun(const VideoFrame& frame, int first, int count);

  uint8_t startMode_ = 3;
  bool egaVga_ = true;
  uint8_t startAttribute_ = 0x07;
  uint16_t startCursorShape_ = 0x0607;
  bool startBlink_ = true;

  bool modeSet_ = false;
  bool forgotten_ = false;
  bool blink_ = true;
  uint8_t cursorColumn_ = 0, cursorRow_ = 0;
  uint8_t cursorStart_ = 0, cursorEnd_ = 0;
};

}  // namespace textshow::dos
