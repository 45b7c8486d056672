// Frames out to the terminal: the alternate screen (where the terminal has one), the wheel as
// cursor keys in it and the keypad mode entered with the first frame, the frame presented last
// written at the next wait, the notice on a terminal too small for the screen, console output
// held until a frame shows, and the bytes that undo what the frames changed.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

#include "platform/posix/write_all.h"
#include "platform/posix/capabilities.h"
#include "platform/posix/frame.h"
#include "machine/machine.h"

namespace textshow {

class FrameOutput {
 public:
  static constexpr size_t kMaxRestoreBytes = 96;

  explicit FrameOutput(const TerminalCapabilities& caps);

  // The terminal's descriptor, non-blocking, and what waits while it takes no bytes: `running`
  // while the program runs (false gives the frame up: it is drawn anew at the next Show),
  // `givingBack` while the terminal is given back (false gives the bytes up). Until attached,
  // standard output, waited for as long as it takes.
  void Attach(int fd, WaitForRoom running, WaitForRoom givingBack, void* context);

  // Bytes to the terminal as they come (the bell, the alternate screen again), waited for as
  // frames are. False when they were given up or the terminal failed.
  bool Write(std::string_view bytes);
  // Bytes that give the terminal back; a terminal that does not read gets up to the waiter's
  // patience.
  bool WriteAtEnd(std::string_view bytes);
  // A write to the terminal failed for good (it is gone).
  bool Gone() const { return gone_; }

  // Keeps the frame for the next Show; row moves of frames not shown yet add up.
  void Present(const VideoFrame& frame);
  // Writes the frame kept, or the notice when the terminal is too small. True when the restore
  // string changed.
  bool Show();

  // The terminal's size is read again (at start, after a resize): everything is drawn again.
  void ReadSize();
  // The same with the size given.
  void SetSize(int columns, int rows);
  // After a stop, when anything may have changed the terminal: the alternate screen again.
  void Resume();
  bool TooSmall() const { return tooSmall_; }
  // A frame waits to be written (given up by its waiter, or presented since the last Show).
  bool FramePending() const { return framePending_; }

  // Console output before the first frame: held, and written where the command was typed if the
  // program ends without a frame.
  void Echo(std::string_view bytes);
  void FlushEcho();

  // The bytes that give the terminal back as it was found; at most kMaxRestoreBytes.
  size_t RestoreString(char* out) const;
  // Writes them, as WriteAtEnd does.
  void WriteRestore();

 private:
  void ShowNotice(std::string_view prefix);
  static bool WhileRunning(int fd, void* self);

  TerminalCapabilities caps_;
  char enter_[64];  // what the first frame and a return from a stop begin with
  size_t enterLength_ = 0;
  FrameWriter writer_;
  VideoFrame latest_;  // its scroll: how its rows moved from the frame written last
  bool haveLatest_ = false;
  bool framePending_ = false;
  char echo_[512];
  size_t echoLength_ = 0;
  bool shown_ = false;  // the alternate screen is entered
  bool haveShownFrame_ = false;
  bool restoreHasShape_ = false;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  int columns_ = kScreenColumns;
  int fd_ = STDOUT_FILENO;
  WaitForRoom running_ = nullptr;
  WaitForRoom givingBack_ = nullptr;
  void* waitContext_ = nullptr;
  bool gaveUp_ = false;  // the last Write was given up by its waiter
  bool gone_ = false;
};

}  // namespace textshow
