#include "platform/posix/keys.h"

#include "machine/pc_keys.h"
#include "machine/scan_codes.h"

namespace textshow {
namespace {

// The editing and cursor keys.
using Nav = pc::GreyKey;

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
  const pc::Modifiers m{(modifiers & kShift) != 0, (modifiers & kCtrl) != 0, (modifiers & (kAlt | kMeta)) != 0};
  switch (named.kind) {
    case Named::None:
      return {};
    case Named::NavKey:
      return pc::GreyKeystroke(static_cast<Nav>(named.value), m);
    case Named::Function:
      return pc::FunctionKeystroke(named.value, m);
    case Named::BackTab:
      return m.alt ? Keystroke{} : pc::Extended(scan::Tab);
    case Named::Char:
      if (m.alt) return {};
      return pc::Typed(named.value);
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

void KeyDecoder::Clear() {
  queue_.Clear();
  pendingLength_ = 0;
  altPrefix_ = false;
  skipping_ = false;
  utf8Left_ = 0;
}

void KeyDecoder::PlainByte(uint8_t b) {
  if (b == 0) {
    Push(pc::Extended(scan::CtrlNul));
  } else if (b == 3) {
    InjectBreak();
  } else if (b == 127 || b == 8) {
    Push({8, scan::Backspace});
  } else if (b < 0x80) {
    Push(pc::Typed(b));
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
    if (altPrefix_) Push(pc::Typed(27));
    Settle(pc::Typed(27));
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
    Push(pc::Typed(27));
    Decode(expired);
    return;
  }
  if (c == 0x1B || c == 3) {
    // The Esc stands alone, and a Ctrl-C right behind it is still a break.
    Settle(pc::Typed(27));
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
  Settle(pc::Extended(pc::AltCode(c)));
}

void KeyDecoder::DecodeSequence(bool expired) {
  const uint8_t* s = pending_;
  const size_t n = pendingLength_;
  const bool ss3 = s[1] == 'O';
  if (n == 2) {
    if (!expired) return;
    // ESC O alone is Alt+O; ESC [ alone is dropped.
    Settle(ss3 && !altPrefix_ ? pc::Extended(pc::ScanOf('o')) : Keystroke{});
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
