#include "platform/posix/frame_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "machine/window_fit.h"
#include "platform/posix/write_all.h"

namespace textshow {
namespace {


}  // namespace

FrameOutput::FrameOutput(const TerminalCapabilities& caps) : caps_(caps), writer_(caps) {
  // The wheel scrolls the alternate screen as Up and Down (DEC mode 1007); no mouse reporting.
  const std::string_view alternate = caps.alternateScreen ? "\x1b[?1049;1007h" : "";
  const std::string_view keypad = caps.keypadOn.view();
  std::memcpy(enter_, alternate.data(), alternate.size());
  std::memcpy(enter_ + alternate.size(), keypad.data(), keypad.size());
  enterLength_ = alternate.size() + keypad.size();
}

void FrameOutput::Attach(int fd, WaitForRoom running, WaitForRoom givingBack, void* context) {
  fd_ = fd;
  running_ = running;
  givingBack_ = givingBack;
  waitContext_ = context;
}

bool FrameOutput::WhileRunning(int fd, void* self) {
  auto* output = static_cast<FrameOutput*>(self);
  if (output->running_(fd, output->waitContext_)) return true;
  output->gaveUp_ = true;
  return false;
}

bool FrameOutput::Write(std::string_view bytes) {
  gaveUp_ = false;
  if (WriteAll(fd_, bytes.data(), bytes.size(), running_ ? &WhileRunning : nullptr, this)) return true;
  if (!gaveUp_) gone_ = true;
  return false;
}

bool FrameOutput::WriteAtEnd(std::string_view bytes) {
  return WriteAll(fd_, bytes.data(), bytes.size(), givingBack_, waitContext_);
}

// The frame reaches the terminal at the next wait: every Present is followed by one, or by the
// end, where a frame would only flash before the main screen comes back.
void FrameOutput::Present(const VideoFrame& frame) {
  // The print job presents between every two bytes; a frame like the last costs a compare. Its
  // rows may have moved meanwhile, but they show as they did.
  if (haveLatest_ && frame == latest_) return;
  const RowScroll moved = latest_.scroll.Then(frame.scroll);
  latest_ = frame;
  latest_.scroll = moved;
  haveLatest_ = true;
  framePending_ = true;
}

bool FrameOutput::Show() {
  if (!framePending_) return false;
  framePending_ = false;
  const std::string_view prefix = shown_ ? std::string_view{} : std::string_view(enter_, enterLength_);
  if (tooSmall_) {
    if (noticeShown_) return false;
    ShowNotice(prefix);
  } else {
    if (!Write(writer_.Render(latest_, prefix))) {
      // What the terminal shows is not known any more: the whole frame again at the next Show.
      writer_.Invalidate();
      framePending_ = true;
    }
    haveShownFrame_ = true;
  }
  latest_.scroll = RowScroll{};
  // The restore string grows with the first frame and with the first cursor shape sent.
  if (shown_ && writer_.ShapeSent() == restoreHasShape_) return false;
  shown_ = true;
  echoLength_ = 0;
  restoreHasShape_ = writer_.ShapeSent();
  return true;
}

void FrameOutput::ShowNotice(std::string_view prefix) {
  char text[160];
  size_t n = 0;
  auto add = [&](std::string_view s) {
    if (s.empty()) return;
    std::memcpy(text + n, s.data(), s.size());
    n += s.size();
  };
  add(prefix);
  add("\x1b[m\x1b[r\x1b[?25l\x1b[2J");  // resetting the margins also homes the cursor
  const size_t start = n;
  add("Please enlarge the terminal to 80 x 24");
  const size_t room = static_cast<size_t>(columns_ > 0 ? columns_ : 1);
  if (n - start > room) n = start + room;
  writer_.Invalidate();
  noticeShown_ = Write(std::string_view(text, n));
  if (!noticeShown_) framePending_ = true;
  haveShownFrame_ = true;
}

void FrameOutput::ReadSize() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    SetSize(ws.ws_col, ws.ws_row);
  } else {
    SetSize(kScreenColumns, kScreenRows);
  }
}

void FrameOutput::SetSize(int columns, int rows) {
  columns_ = columns;
  const bool small = !FitScreen(columns, rows).fits;
  if (small || tooSmall_) {
    noticeShown_ = false;
    framePending_ = true;
  }
  tooSmall_ = small;
  if (small) {
    writer_.Invalidate();
  } else {
    writer_.SetTerminalSize(columns, rows);
  }
  if (haveShownFrame_) framePending_ = true;
}

void FrameOutput::Resume() {
  if (shown_) Write(std::string_view(enter_, enterLength_));
  ReadSize();
}

void FrameOutput::Echo(std::string_view bytes) {
  if (shown_) return;
  for (char ch : bytes) {
    if (ch == '\a') continue;  // the bell is Bell's
    if (echoLength_ == sizeof echo_) FlushEcho();
    echo_[echoLength_++] = ch;
  }
}

void FrameOutput::FlushEcho() {
  WriteAtEnd(std::string_view(echo_, echoLength_));
  echoLength_ = 0;
}

size_t FrameOutput::RestoreString(char* out) const {
  size_t n = 0;
  auto add = [&](std::string_view s) {
    std::memcpy(out + n, s.data(), s.size());
    n += s.size();
  };
  if (!shown_) return 0;
  add("\x1b[m\x1b[r");
  // As less leaves: the cursor on the terminal's last row, cleared in its own colours, so that
  // on a terminal without an alternate screen (or one that ignores it, as GNU screen does by
  // default) the shell's prompt comes below the last page. Resetting the margins put the
  // cursor at the top-left, over the page. The alternate screen, where there is one, then
  // gives back the main screen and its cursor.
  add("\x1b[999;1H\x1b[K");
  if (writer_.ShapeSent()) add("\x1b[0 q");
  add("\x1b[?25h");
  add(caps_.keypadOff.view());
  if (caps_.alternateScreen) add("\x1b[?1007;1049l");
  return n;
}

void FrameOutput::WriteRestore() {
  char bytes[kMaxRestoreBytes];
  WriteAtEnd(std::string_view(bytes, RestoreString(bytes)));
}

}  // namespace textshow
