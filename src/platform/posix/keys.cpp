#include "platform/posix/keys.h"

#include <array>
#include <initializer_list>

#include "machine/scan_codes.h"

namespace textshow {
namespace {

// PC scan codes (US layout) of the keys that type each ASCII byte.
constexpr std::array<uint8_t, 128> MakeScanTable() {
  std::array<uint8_t, 128> t{};
  struct LetterRow {
    const char* letters;
    uint8_t first;
  };
  for (const LetterRow& row : {LetterRow{"qwertyuiop", scan::Q}, LetterRow{"asdfghjkl", scan::A}, LetterRow{"zxcvbnm", scan::Z}}) {
    for (int i = 0; row.letters[i] != 0; ++i) {
      const int ch = row.letters[i];
      t[ch] = t[ch - 32] = static_cast<uint8_t>(row.first + i);
      t[ch - 96] = t[ch];  // Ctrl+letter
    }
  }
  const char* digits = "1234567890";
  const char* shifted = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    t[static_cast<int>(digits[i])] = t[static_cast<int>(shifted[i])] = static_cast<uint8_t>(scan::Digit1 + i);
  }
  // Each key's character, and the one it types with Shift.
  struct Punctuation {
    char plain, shifted;
    uint8_t scan;
  };
  for (const Punctuation& key : {Punctuation{'-', '_', scan::Minus}, Punctuation{'=', '+', scan::Equals},
                                 Punctuation{'[', '{', scan::LeftBracket}, Punctuation{']', '}', scan::RightBracket},
                                 Punctuation{';', ':', scan::Semicolon}, Punctuation{'\'', '"', scan::Apostrophe},
                                 Punctuation{'`', '~', scan::Grave}, Punctuation{'\\', '|', scan::Backslash},
                                 Punctuation{',', '<', scan::Comma}, Punctuation{'.', '>', scan::Period},
                                 Punctuation{'/', '?', scan::Slash}}) {
    t[static_cast<int>(key.plain)] = t[static_cast<int>(key.shifted)] = key.scan;
  }
  t[' '] = scan::Space;
  t[8] = t[127] = scan::Backspace;
  t[9] = scan::Tab;
  t[10] = t[13] = scan::Enter;
  t[27] = scan::Esc;
  t[28] = scan::Backslash;     // Ctrl+Backslash
  t[29] = scan::RightBracket;  // Ctrl+]
  t[30] = t['6'];              // Ctrl+^ (Ctrl+6)
  t[31] = scan::Minus;         // Ctrl+_ (Ctrl+-)
  return t;
}
constexpr std::array<uint8_t, 128> kScan = MakeScanTable();

// The editing and cursor keys, plain and with Ctrl.
enum class Nav : uint8_t { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };
constexpr uint8_t kNavPlain[] = {scan::Home, scan::Up,   scan::PgUp, scan::Left, scan::Right,
                                 scan::End,  scan::Down, scan::PgDn, scan::Ins,  scan::Del};
constexpr uint8_t kNavCtrl[] = {scan::CtrlHome, scan::CtrlUp,   scan::CtrlPgUp, scan::CtrlLeft, scan::CtrlRight,
                                scan::CtrlEnd,  scan::CtrlDown, scan::CtrlPgDn, scan::CtrlIns,  scan::CtrlDel};

// Modifier bits as xterm numbers them (parameter minus 1); Meta counts as Alt.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// What a sequence names before modifiers are applied.
struct Named {
  enum Kind : uint8_t { None, NavKey, Function, BackTab, Char } kind = None;
  uint8_t value = 0;  // Nav, function key number 1-12, or the character
};

Named NavNamed(Nav n) { return Named{Named::NavKey, static_cast<uint8_t>(n)}; }
Named FnNamed(int n) { return Named{Named::Function, static_cast<uint8_t>(n)}; }

// VT220-style "CSI n ~" numbers, as xterm, the Linux console, rxvt, tmux and screen send them.
// rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20 (25 to 34).
Named TildeNamed(int n, int& modifiers) {
  switch (n) {
    case 1: case 7: return NavNamed(Nav::Home);
    case 2: return NavNamed(Nav::Ins);
    case 3: return NavNamed(Nav::Del);
    case 4: case 8: return NavNamed(Nav::End);
    case 5: return NavNamed(Nav::PgUp);
    case 6: return NavNamed(Nav::PgDn);
    case 11: case 12: case 13: case 14: case 15: return FnNamed(n - 10);
    case 17: case 18: case 19: case 20: case 21: return FnNamed(n - 11);
    case 23: case 24: return FnNamed(n - 12);
    case 25: case 26: modifiers |= kShift; return FnNamed(n - 22);
    case 28: case 29: modifiers |= kShift; return FnNamed(n - 23);
    case 31: case 32: case 33: case 34: modifiers |= kShift; return FnNamed(n - 24);
    default: return Named{};
  }
}

Named LetterNamed(uint8_t final, bool ss3, int& modifiers) {
  switch (final) {
    case 'A': return NavNamed(Nav::Up);
    case 'B': return NavNamed(Nav::Down);
    case 'C': return NavNamed(Nav::Right);
    case 'D': return NavNamed(Nav::Left);
    case 'H': return NavNamed(Nav::Home);
    case 'F': return NavNamed(Nav::End);
    case 'P': case 'Q': case 'R': case 'S': return FnNamed(final - 'P' + 1);
    case 'Z': return ss3 ? Named{} : Named{Named::BackTab, 0};
    default: break;
  }
  // rxvt: Shift+arrows as CSI a-d, Ctrl+arrows as SS3 a-d.
  if (final >= 'a' && final <= 'd') {
    modifiers |= ss3 ? kCtrl : kShift;
    constexpr Nav arrows[] = {Nav::Up, Nav::Down, Nav::Right, Nav::Left};
    return NavNamed(arrows[final - 'a']);
  }
  if (ss3) {
    // The keypad in application mode.
    if (final >= 'p' && final <= 'y') return Named{Named::Char, static_cast<uint8_t>('0' + final - 'p')};
    if (final >= 'j' && final <= 'o') return Named{Named::Char, static_cast<uint8_t>("*+,-./"[final - 'j'])};
    if (final == 'M') return Named{Named::Char, 13};
    if (final == 'X') return Named{Named::Char, '='};
  }
  return Named{};
}

// The keystroke of a named key with modifiers; character 0 and scan 0 means no key.
Keystroke Resolve(Named named, int modifiers) {
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  const bool shift = (modifiers & kShift) != 0;
  switch (named.kind) {
    case Named::None:
      return {};
    case Named::NavKey:
      if (alt) return {};  // no such key on the keyboard BIOS's standard read
      return {0, ctrl ? kNavCtrl[named.value] : kNavPlain[named.value]};
    case Named::Function: {
      // F1-F10 run in fours of ten, F11 and F12 in fours of two.
      const int n = named.value;
      const bool low = n <= 10;
      const int offset = low ? n - 1 : n - 11;
      const uint8_t first = alt ? (low ? scan::AltF1 : scan::AltF11)
                            : ctrl ? (low ? scan::CtrlF1 : scan::CtrlF11)
                            : shift ? (low ? scan::ShiftF1 : scan::ShiftF11)
                                    : (low ? scan::F1 : scan::F11);
      return {0, static_cast<uint8_t>(first + offset)};
    }
    case Named::BackTab:
      return alt ? Keystroke{} : Keystroke{0, scan::Tab};
    case Named::Char:
      if (alt) return {};
      return {named.value, kScan[named.value]};
  }
  return {};
}

// A mouse report's button number (X10's and urxvt's less their 32): the wheel is Up or Down, as
// the alternate scroll mode sends it; a click or a move is no key.
Keystroke MouseReport(int button) {
  constexpr int kModifierBits = 4 | 8 | 16, kWheelUp = 64, kWheelDown = 65;
  if (button < 0) return {};
  button &= ~kModifierBits;
  if (button == kWheelUp) return {0, scan::Up};
  if (button == kWheelDown) return {0, scan::Down};
  return {};
}

bool IsFinal(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || b == '$'; }
bool IsParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F && b != '$'; }

}  // namespace

void KeyDecoder::Push(Keystroke k) {
  if (count_ == kQueueSize) {
    // As a full BIOS buffer does: the key is lost.
    if (k.character == 27) escapeLost_ = true;
    return;
  }
  queue_[(head_ + count_) % kQueueSize] = k;
  ++count_;
}

Keystroke KeyDecoder::TakeKey() {
  escapeLost_ = false;
  const Keystroke k = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --count_;
  return k;
}

bool KeyDecoder::HasEscape() const {
  if (escapeLost_) return true;
  for (int i = 0; i < count_; ++i) {
    if (queue_[(head_ + i) % kQueueSize].character == 27) return true;
  }
  return false;
}

bool KeyDecoder::TakeEscape() {
  if (escapeLost_) {
    escapeLost_ = false;
    return true;
  }
  for (int i = 0; i < count_; ++i) {
    if (queue_[(head_ + i) % kQueueSize].character != 27) continue;
    for (int j = i; j + 1 < count_; ++j) queue_[(head_ + j) % kQueueSize] = queue_[(head_ + j + 1) % kQueueSize];
    --count_;
    return true;
  }
  return false;
}

bool KeyDecoder::TakeBreak() {
  const bool b = break_;
  break_ = false;
  return b;
}

void KeyDecoder::InjectBreak() {
  break_ = true;
  Push({0, 0});
}

void KeyDecoder::Clear() {
  head_ = count_ = 0;
  escapeLost_ = false;
  pendingLength_ = 0;
  altPrefix_ = false;
  skipping_ = false;
  utf8Left_ = 0;
}

void KeyDecoder::PlainByte(uint8_t b) {
  if (b == 0) {
    Push({0, kScan['2']});  // as Ctrl-2 on the PC; (0, 0) would read as the Ctrl-Break keystroke
  } else if (b == 3) {
    InjectBreak();
  } else if (b == 127 || b == 8) {
    Push({8, scan::Backspace});
  } else if (b < 0x80) {
    Push({b, kScan[b]});
  } else if (b >= 0xC2 && b <= 0xF4) {
    // A non-ASCII character has no code-page key: skip its continuation bytes.
    utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  }
}

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, uint64_t nowMs) {
  for (size_t i = 0; i < count; ++i) Byte(bytes[i]);
  if (count > 0) lastByteMs_ = nowMs;
}

void KeyDecoder::Byte(uint8_t b) {
  if (skipping_) {
    // The rest of an overlong sequence, up to its final byte.
    if (IsFinal(b)) {
      skipping_ = false;
      return;
    }
    if (b >= 0x20 && b < 0x7F) return;
    skipping_ = false;
  }
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      --utf8Left_;
      return;
    }
    utf8Left_ = 0;
  }
  if (pendingLength_ == 0) {
    if (b == 27) {
      pending_[pendingLength_++] = b;
    } else {
      PlainByte(b);
    }
    return;
  }
  if (pendingLength_ == 1 && b == 27 && !altPrefix_) {
    altPrefix_ = true;  // ESC ESC: Alt with a sequence (rxvt), or two Esc keys
    return;
  }
  if (pendingLength_ == kMaxSequence) {
    pendingLength_ = 0;
    altPrefix_ = false;
    skipping_ = true;
    Byte(b);
    return;
  }
  pending_[pendingLength_++] = b;
  Decode(false);
}

void KeyDecoder::Expire(uint64_t nowMs) {
  if (pendingLength_ == 0 || nowMs < lastByteMs_ + escTimeoutMs_) return;
  // Settling may leave a further Esc pending (ESC ESC ESC); it has waited just as long.
  for (int round = 0; round < 4 && pendingLength_ > 0; ++round) Decode(true);
}

void KeyDecoder::Settle(Keystroke k) {
  pendingLength_ = 0;
  altPrefix_ = false;
  if (k.character != 0 || k.scan != 0) Push(k);
}

void KeyDecoder::Decode(bool expired) {
  const uint8_t* s = pending_;
  const size_t n = pendingLength_;
  if (n == 1) {
    if (!expired) return;
    if (altPrefix_) Push({27, scan::Esc});
    Settle({27, scan::Esc});
    return;
  }
  const uint8_t c = s[1];
  if (c == '[' || c == 'O') {
    DecodeSequence(expired);
    return;
  }
  if (altPrefix_) {
    // ESC ESC x: the first Esc stands alone; decode ESC x afresh.
    altPrefix_ = false;
    Push({27, scan::Esc});
    Decode(expired);
    return;
  }
  if (c == 0x1B || c == 3) {
    // The Esc stands alone, and a Ctrl-C right behind it is still a break.
    Settle({27, scan::Esc});
    Byte(c);
    return;
  }
  if (c < 0x20 || c >= 0x80) {
    // The Linux console sends Shift+Tab as ESC Tab. Alt with another control key (Alt+Enter,
    // Ctrl+Alt+letter) or with a non-ASCII character: no key of the PC's, and never the Esc key
    // that starts it.
    Settle(c == '\t' ? Keystroke{0, scan::Tab} : Keystroke{});
    if (c >= 0x80) Byte(c);  // skips the rest of the character
    return;
  }
  // Alt with a key that types a character.
  uint8_t code = 0;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    code = kScan[c];
  } else if (c >= '1' && c <= '9') {
    code = static_cast<uint8_t>(scan::Alt1 + c - '1');
  } else if (c == '0') {
    code = scan::Alt0;
  } else if (c == '-') {
    code = scan::AltMinus;
  } else if (c == '=') {
    code = scan::AltEquals;
  }
  Settle({0, code});
}

void KeyDecoder::DecodeSequence(bool expired) {
  const uint8_t* s = pending_;
  const size_t n = pendingLength_;
  const bool ss3 = s[1] == 'O';
  if (n == 2) {
    if (!expired) return;
    // ESC O alone is Alt+O; ESC [ alone is dropped.
    Settle(ss3 && !altPrefix_ ? Keystroke{0, kScan['o']} : Keystroke{});
    return;
  }
  size_t i = 2;
  if (!ss3 && s[2] == '[') {
    // The Linux console's F1-F5: ESC [ [ A to E.
    if (n == 3) {
      if (expired) Settle({});
      return;
    }
    if (!IsFinal(s[3])) {
      Settle({});
      Byte(s[3]);
      return;
    }
    int modifiers = altPrefix_ ? kAlt : 0;
    Settle(s[3] >= 'A' && s[3] <= 'E' ? Resolve(FnNamed(s[3] - 'A' + 1), modifiers) : Keystroke{});
    return;
  }
  if (!ss3 && s[2] == 'M') {
    // An X10 mouse report: the button and the place follow as three bytes of any value.
    constexpr size_t kX10Length = 6;
    if (n < kX10Length) {
      if (expired) Settle({});
      return;
    }
    Settle(MouseReport(s[3] - 32));
    return;
  }
  int params[4] = {0, 0, 0, 0};
  int paramCount = 0;
  bool privateOrOdd = false;
  // ESC [ < button ; column ; row M (pressed) or m (released).
  const bool sgrMouse = !ss3 && s[2] == '<';
  if (sgrMouse) ++i;
  for (; i < n; ++i) {
    const uint8_t b = s[i];
    if (IsParam(b)) {
      if (b >= '0' && b <= '9') {
        if (paramCount == 0) paramCount = 1;
        int& p = params[paramCount - 1];
        if (p < 1000) p = p * 10 + (b - '0');
      } else if (b == ';') {
        if (paramCount == 0) paramCount = 1;
        if (paramCount < 4) {
          ++paramCount;
        } else {
          privateOrOdd = true;
        }
      } else {
        privateOrOdd = true;  // < = > ? : private or sub-parameters: no key of ours
      }
      continue;
    }
    if (IsIntermediate(b)) {
      privateOrOdd = true;
      continue;
    }
    if (IsFinal(b)) break;
    // A control byte inside a sequence: the sequence is broken, the byte is a key of its own.
    Settle({});
    Byte(b);
    return;
  }
  if (i == n) {
    if (expired) Settle({});
    return;
  }
  const uint8_t final = s[i];
  if (sgrMouse && !privateOrOdd) {
    Settle(final == 'M' && paramCount == 3 ? MouseReport(params[0]) : Keystroke{});
    return;
  }
  if (privateOrOdd) {
    Settle({});
    return;
  }
  if (!ss3 && final == 'M' && paramCount == 3) {
    // urxvt: ESC [ button ; column ; row M, the button with X10's 32 added.
    Settle(MouseReport(params[0] - 32));
    return;
  }
  int modifiers = altPrefix_ ? kAlt : 0;
  Named named;
  if (!ss3 && (final == '~' || final == '$' || final == '^' || final == '@')) {
    if (final == '$') modifiers |= kShift;
    if (final == '^') modifiers |= kCtrl;
    if (final == '@') modifiers |= kCtrl | kShift;
    named = TildeNamed(params[0], modifiers);
    if (paramCount >= 2 && params[1] >= 1) modifiers |= params[1] - 1;
  } else {
    named = LetterNamed(final, ss3, modifiers);
    // xterm: "1;m" before the letter; older forms send "m" alone.
    const int m = paramCount >= 2 ? params[1] : paramCount == 1 ? params[0] : 0;
    if (m >= 2) modifiers |= m - 1;
  }
  Settle(Resolve(named, modifiers));
}

}  // namespace textshow
