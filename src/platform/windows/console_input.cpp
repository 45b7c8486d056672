#include "platform/windows/console_input.h"

namespace textshow::windows {
namespace {

// What the control handler, which the system runs on a thread of its own, tells the program.
HANDLE controlEvent = nullptr;
volatile LONG breaks = 0;
volatile LONG endingAsked = 0;
volatile LONG ended = 0;

// How the system ends a process at a console's control event.
constexpr int kControlExit = static_cast<int>(0xC000013A);
// Once the program ends: how long an output may take to take its last bytes.
constexpr uint64_t kOutputEndMs = 600;
// How often a wait looks at the window's size.
constexpr DWORD kSizeCheckMs = 250;

BOOL WINAPI OnControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    InterlockedIncrement(&breaks);
    SetEvent(controlEvent);
    return TRUE;
  }
  // The window closes or the session ends: the program ends itself, output closed and screen
  // given back, while the system waits for this handler to return.
  InterlockedExchange(&endingAsked, 1);
  SetEvent(controlEvent);
  for (int waited = 0; waited < 4000 && !ended; waited += 20) Sleep(20);
  return FALSE;
}

}  // namespace

bool ConsoleInput::Open() {
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode)) {
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (input_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode)) return false;
  }
  savedMode_ = mode;
  // Key and size events only; Ctrl-C comes as a control event. Quick edit stays as the user has it.
  const DWORD keep = mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS | keep);
  modeSet_ = true;
  controlEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  return true;
}

void ConsoleInput::GiveBack() {
  if (modeSet_) SetConsoleMode(input_, savedMode_);
  modeSet_ = false;
}

void ConsoleInput::Pump() {
  for (;;) {
    DWORD available = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &available) || available == 0) return;
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, 32, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        screen_.Resized();
        continue;
      }
      if (r.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      const ConsoleKeyEvent event{k.bKeyDown != 0, k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                                  static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
      const KeyMeaning meaning = TranslateKey(event);
      if (meaning.kind == KeyMeaning::Kind::Break) {
        keys_.PushBreak();
      } else if (meaning.kind == KeyMeaning::Kind::Key) {
        for (uint16_t n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1); ++n) keys_.Push(meaning.key);
      }
    }
  }
}

void ConsoleInput::ActOnControl() {
  if (InterlockedExchange(&breaks, 0) != 0) keys_.PushBreak();
  if (endingAsked && !ending_) End(kControlExit);
}

// While the window is too small only the break gets through; Esc ends the program, as Esc on
// the page would.
bool ConsoleInput::KeyReady() {
  if (keys_.BreakPending()) return true;
  if (screen_.TooSmall()) {
    if (keys_.TakeEscape()) {
      BeginEnding();
      End(0);
    }
    return false;
  }
  return !keys_.Empty();
}

bool ConsoleInput::WaitOnce(uint64_t deadline, HANDLE extra) {
  screen_.Show();
  DWORD timeout = INFINITE;
  if (deadline != 0) {
    const uint64_t now = GetTickCount64();
    timeout = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
  }
  if (timeout > kSizeCheckMs) timeout = kSizeCheckMs;
  HANDLE handles[3] = {input_, controlEvent, extra};
  const DWORD n = extra ? 3 : 2;
  const DWORD woke = WaitForMultipleObjects(n, handles, FALSE, timeout);
  ActOnControl();
  Pump();
  screen_.CheckSize();
  return extra && woke == WAIT_OBJECT_0 + 2;
}

Keystroke ConsoleInput::ReadKeystroke() {
  Pump();
  while (!KeyReady()) WaitOnce(0);
  // A break behind a full queue reads as the Ctrl-Break keystroke (character and scan code 0);
  // TakeBreak acts on it.
  if (keys_.Empty()) return Keystroke{};
  return keys_.Take();
}

bool ConsoleInput::KeystrokeWaiting() {
  ActOnControl();
  Pump();
  screen_.Show();
  // A pending break counts as a key, so that a print job reads it and the break path runs.
  return KeyReady();
}

void ConsoleInput::DiscardKeystrokes() {
  Pump();
  keys_.Clear();
}

void ConsoleInput::Wait(uint16_t milliseconds) {
  const uint64_t deadline = GetTickCount64() + milliseconds;
  screen_.Show();
  // The break ends the wait: it is taken at once, whatever stands on the screen.
  while (GetTickCount64() < deadline && !keys_.BreakPending()) WaitOnce(deadline);
}

bool ConsoleInput::TakeBreak() {
  ActOnControl();
  return keys_.TakeBreak();
}

bool ConsoleInput::WaitForRoom(HANDLE event) {
  if (ending_) {
    // The last bytes get a short while, then the output is given up.
    const uint64_t now = GetTickCount64();
    if (now >= endDeadline_) return false;
    WaitForSingleObject(event, static_cast<DWORD>(endDeadline_ - now));
    return true;
  }
  if (keys_.BreakPending()) return false;
  WaitOnce(0, event);
  if (keys_.BreakPending()) return false;
  return !keys_.TakeEscape();
}

void ConsoleInput::BeginEnding() {
  if (!ending_) {
    ending_ = true;
    endDeadline_ = GetTickCount64() + kOutputEndMs;
  }
  cleanup_.Run();
}

void ConsoleInput::End(int code, std::string_view after) {
  BeginEnding();
  GiveBack();
  screen_.GiveBack(after);
  InterlockedExchange(&ended, 1);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace textshow::windows
