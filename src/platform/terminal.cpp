// The POSIX terminal machine: raw mode, frames in the alternate screen, keys from the decoder,
// the monotonic clock, signals acted on while waiting, and the terminal given back on every way
// out.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/colour.h"
#include "platform/frame.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/signals.h"

namespace textshow {
namespace {

constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// One piece, through partial writes and interruptions; false when the terminal is gone.
bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n > 0) {
      data += n;
      count -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view s) { return WriteAll(fd, s.data(), s.size()); }

bool IsColourMono(ColourMode mode) { return mode == ColourMode::Mono; }

ColourMode ModeFromEnvironment() {
  return ChooseColourMode(std::getenv("TEXTSHOW_COLORS"), std::getenv("NO_COLOR"), std::getenv("COLORTERM"),
                          std::getenv("TERM"));
}

bool TermTakesCursorShapes() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strncmp(term, "linux", 5) != 0;
}

// Terminals whose erase fills with the current background colour. GNU screen does so only when
// configured to, and it shares its TERM names with tmux, which always does.
bool TermErasesInPen() {
  if (const char* tmux = std::getenv("TMUX"); tmux != nullptr && *tmux != '\0') return true;
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* prefix : {"xterm", "tmux", "rxvt", "linux", "vte", "gnome", "konsole", "alacritty", "kitty", "foot"}) {
    if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

constexpr uint8_t kCtrlZ = 26;

class TerminalMachine final : public Machine {
 public:
  TerminalMachine()
      : writer_(ModeFromEnvironment(),
                LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")),
                TermTakesCursorShapes(), TermErasesInPen()),
        printer_(std::getenv("TEXTSHOW_PRINTER")) {
    printer_.SetWaiter(&PrinterWaiter, this);
  }

  void Start() {
    tcgetattr(STDIN_FILENO, &original_);
    wakeFd_ = InstallSignalHandlers();
    EnterRawMode();
    ReadSize();
    UpdateEmergencyRestore();
  }

  uint8_t StartVideoMode() override { return IsColourMono(writer_.mode()) ? 7 : 3; }
  bool AnswersEgaVgaQueries() override { return !IsColourMono(writer_.mode()); }
  uint8_t StartAttribute() override { return 0x07; }

  // The frame reaches the terminal at the next wait: every Present is followed by one, or by
  // the end, where a frame would only flash before the main screen comes back.
  void Present(const VideoFrame& frame) override {
    // The print job presents between every two bytes; a frame like the last costs a compare.
    if (haveLatest_ && frame == latest_) return;
    latest_ = frame;
    haveLatest_ = true;
    framePending_ = true;
  }

  // Console output before the first frame is held: if the program ends without showing a frame
  // (a rejected argument), it goes to the user's own screen as given; once a frame is shown, the
  // frames carry it.
  void ConsoleEcho(std::string_view bytes) override {
    if (shown_) return;
    for (char ch : bytes) {
      if (ch == '\a') continue;  // the bell is Bell's
      if (echoLength_ == sizeof echo_) FlushEcho();
      echo_[echoLength_++] = ch;
    }
  }

  Keystroke ReadKeystroke() override {
    WaitUntil(0, true);
    return keys_.TakeKey();
  }

  bool KeystrokeWaiting() override {
    Service();
    return KeyReady();
  }

  void DiscardKeystrokes() override {
    ReadInput();
    keys_.Clear();
  }

  void Wait(uint16_t milliseconds) override { WaitUntil(NowMs() + milliseconds, false); }

  void Bell() override { WriteAll(STDOUT_FILENO, "\a"); }

  bool TakeBreak() override {
    ActOnSignals();
    ReadInput();
    return keys_.TakeBreak();
  }

  uint8_t PrinterStatus() override { return printer_.Status(); }
  bool PrinterOpen() override { return printer_.Open(); }
  bool PrinterWrite(const uint8_t* bytes, size_t count) override {
    const bool ok = printer_.Write(bytes, count);
    ActOnSignals();
    return ok;
  }
  bool PrinterClose() override { return printer_.Close(); }

  [[noreturn]] void Exit(int code, bool afterBreak) override {
    FlushEcho();
    GiveBack();
    if (afterBreak) WriteAll(STDOUT_FILENO, "^C\r\n");
    _exit(code);
  }

 private:
  void EnterRawMode() {
    termios raw = original_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG off: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  // The bytes that undo what the frames changed, as one string.
  size_t RestoreString(char* out) const {
    size_t n = 0;
    auto add = [&](std::string_view s) {
      std::memcpy(out + n, s.data(), s.size());
      n += s.size();
    };
    if (!shown_) return 0;
    add("\x1b[m\x1b[r");
    if (writer_.ShapeSent()) add("\x1b[0 q");
    add("\x1b[?25h\x1b[?1049l");
    return n;
  }

  void UpdateEmergencyRestore() {
    char bytes[64];
    SetEmergencyRestore(bytes, RestoreString(bytes), original_);
  }

  void GiveBack() {
    char bytes[64];
    WriteAll(STDOUT_FILENO, bytes, RestoreString(bytes));
    tcsetattr(STDIN_FILENO, TCSANOW, &original_);
  }

  void TakeOver() {
    EnterRawMode();
    if (shown_) WriteAll(STDOUT_FILENO, kEnterAlternateScreen);
    ReadSize();
  }

  void FlushEcho() {
    WriteAll(STDOUT_FILENO, echo_, echoLength_);
    echoLength_ = 0;
  }

  void ReadSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
    } else {
      columns_ = kScreenColumns;
      rows_ = kScreenRows;
    }
    const bool small = columns_ < kScreenColumns || rows_ < kScreenRows;
    if (small || tooSmall_) {
      noticeShown_ = false;
      framePending_ = true;
    }
    tooSmall_ = small;
    writer_.Invalidate();
    if (haveShownFrame_) framePending_ = true;
  }

  void ActOnSignals() {
    const uint32_t flags = TakeSignals() | carried_;
    carried_ = 0;
    if (flags == 0) return;
    if (flags & kSignalTerminate) {
      GiveBack();
      RaiseDefault(TerminatingSignal());
      _exit(128 + TerminatingSignal());
    }
    if (flags & kSignalInterrupt) keys_.InjectBreak();
    if (flags & kSignalStop) {
      Suspend();
    } else if (flags & kSignalContinue) {
      // Stopped from outside (SIGSTOP): whatever ran meanwhile may have changed the terminal.
      TakeOver();
    } else if (flags & kSignalResize) {
      ReadSize();
    }
  }

  static bool PrinterWaiter(int fd, void* context) { return static_cast<TerminalMachine*>(context)->WaitForPrinter(fd); }

  // While the printer takes no bytes, or its command has not ended, the program stays alive:
  // signals are acted on, keys are read, and Esc or Ctrl-C give the printer up.
  bool WaitForPrinter(int fd) {
    ShowFrame();
    pollfd p[3] = {{fd, POLLOUT, 0}, {keys_.Full() ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    constexpr int kCommandPollMs = 50;
    if (fd >= 0) {
      // A lone Esc settles within its timeout.
      poll(p, 3, keys_.Deadline() != 0 ? static_cast<int>(kEscTimeoutMs) : -1);
    } else {
      poll(p + 1, 2, kCommandPollMs);
    }
    Service();
    if (keys_.BreakPending()) return false;
    return !keys_.TakeEscape();
  }

  // Stops as the shell's job control expects, with the terminal given back meanwhile.
  void Suspend() {
    GiveBack();
    RaiseDefault(SIGTSTP);
    // The SIGCONT that woke us is handled here; a SIGTERM that came meanwhile (the shell's kill
    // sends one before its SIGCONT) ends the program, anything else is acted on next.
    const uint32_t during = TakeSignals();
    if (during & kSignalTerminate) {
      // The terminal is the shell's already; touching it from the background would stop us.
      RaiseDefault(TerminatingSignal());
      _exit(128 + TerminatingSignal());
    }
    carried_ |= during & ~static_cast<uint32_t>(kSignalStop | kSignalContinue);
    TakeOver();
    if (carried_ != 0) ActOnSignals();
  }

  void ShowFrame() {
    if (!framePending_) return;
    framePending_ = false;
    const std::string_view prefix = shown_ ? std::string_view{} : kEnterAlternateScreen;
    if (tooSmall_) {
      if (noticeShown_) return;
      ShowNotice(prefix);
    } else {
      WriteAll(STDOUT_FILENO, writer_.Render(latest_, prefix));
      haveShownFrame_ = true;
    }
    // The restore string grows with the first frame and with the first cursor shape sent.
    if (!shown_ || writer_.ShapeSent() != emergencyHasShape_) {
      shown_ = true;
      echoLength_ = 0;
      emergencyHasShape_ = writer_.ShapeSent();
      UpdateEmergencyRestore();
    }
  }

  void ShowNotice(std::string_view prefix) {
    char text[160];
    size_t n = 0;
    auto add = [&](std::string_view s) {
      if (s.empty()) return;
      std::memcpy(text + n, s.data(), s.size());
      n += s.size();
    };
    add(prefix);
    add("\x1b[m\x1b[r\x1b[?25l\x1b[H\x1b[2J");
    const size_t start = n;
    add("Please enlarge the terminal to 80 x 25");
    const size_t room = static_cast<size_t>(columns_ > 0 ? columns_ : 1);
    if (n - start > room) n = start + room;
    WriteAll(STDOUT_FILENO, text, n);
    writer_.Invalidate();
    noticeShown_ = true;
    haveShownFrame_ = true;
  }

  void ReadInput() {
    for (;;) {
      if (keys_.Full()) return;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return;
      uint8_t bytes[256];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) {
        // Ctrl-Z arrives as a byte in raw mode; it stops the program as it would any other.
        size_t from = 0;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
          if (bytes[i] != kCtrlZ) continue;
          keys_.Feed(bytes + from, i - from, NowMs());
          from = i + 1;
          Suspend();
          ShowFrame();
        }
        keys_.Feed(bytes + from, static_cast<size_t>(n) - from, NowMs());
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
      } else {
        // The terminal is gone: end as a hangup would.
        GiveBack();
        RaiseDefault(SIGHUP);
        _exit(129);
      }
    }
  }

  bool KeyReady() const { return keys_.HasKey() && (!tooSmall_ || keys_.BreakPending()); }

  // Acts on signals, shows the frame, reads input and settles a lone Esc.
  void Service() {
    ActOnSignals();
    ShowFrame();
    ReadInput();
    keys_.Expire(NowMs());
  }

  // Waits until `deadline` (0: none) or, with wantKey, until a key is ready.
  void WaitUntil(uint64_t deadline, bool wantKey) {
    for (;;) {
      Service();
      if (wantKey && KeyReady()) return;
      const uint64_t now = NowMs();
      if (deadline != 0 && now >= deadline) return;
      uint64_t until = deadline;
      const uint64_t escDeadline = keys_.Deadline();
      if (escDeadline != 0 && (until == 0 || escDeadline < until)) until = escDeadline;
      const int timeout = until == 0 ? -1 : until <= now ? 0 : static_cast<int>(until - now);
      pollfd p[2] = {{keys_.Full() ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      poll(p, 2, timeout);
    }
  }

  termios original_{};
  int wakeFd_ = -1;
  uint32_t carried_ = 0;  // signal flags taken while stopped, still to act on
  FrameWriter writer_;
  KeyDecoder keys_;
  PrinterDevice printer_;
  VideoFrame latest_;
  bool haveLatest_ = false;
  bool framePending_ = false;
  char echo_[512];
  size_t echoLength_ = 0;
  bool shown_ = false;          // the alternate screen is entered
  bool haveShownFrame_ = false;
  bool emergencyHasShape_ = false;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
};

}  // namespace

Machine& StartTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    WriteAll(STDERR_FILENO, "textshow: standard input and output must be a terminal\n");
    _exit(1);
  }
  static TerminalMachine machine;
  machine.Start();
  return machine;
}

}  // namespace textshow
