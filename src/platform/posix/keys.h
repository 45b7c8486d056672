// The key decoder: terminal input bytes and the time they were read in, BIOS keystrokes out. No
// file descriptor and no clock inside, so that a table covers every sequence and the Esc timeout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/key_queue.h"
#include "machine/machine.h"

namespace textshow {

// How long a lone Esc waits for the rest of a sequence on a local terminal.
inline constexpr uint64_t kEscTimeoutMs = 25;

class KeyDecoder {
 public:
  // A lone Esc is the Esc key once `escTimeoutMs` passes without a further byte.
  explicit KeyDecoder(uint64_t escTimeoutMs = kEscTimeoutMs) : escTimeoutMs_(escTimeoutMs) {}
  uint64_t EscTimeout() const { return escTimeoutMs_; }

  // Decodes bytes read at time `nowMs`. A sequence may continue in a later call.
  void Feed(const uint8_t* bytes, size_t count, uint64_t nowMs);
  // Settles a sequence left incomplete for the Esc timeout: a lone Esc becomes the Esc key, a
  // broken sequence is dropped.
  void Expire(uint64_t nowMs);
  // When Expire next has something to do; 0 when nothing is pending.
  uint64_t Deadline() const { return pendingLength_ > 0 ? lastByteMs_ + escTimeoutMs_ : 0; }

  // Ctrl-Break from outside the byte stream (SIGINT): the break keystroke and the break flag.
  void InjectBreak() { queue_.PushBreak(); }

  bool HasKey() const { return !queue_.Empty(); }
  // The next key is a plain one (a character, not an extended key).
  bool PlainKeyNext() const { return HasKey() && queue_.Front().character != 0 && queue_.Front().character != 0xE0; }
  bool Full() const { return queue_.Full(); }
  Keystroke TakeKey() { return queue_.Take(); }  // HasKey() must hold
  bool TakeBreak() { return queue_.TakeBreak(); }  // true once after each Ctrl-C byte or InjectBreak
  // Removes the first queued Esc key, or the note of one lost to a full queue; false when there
  // is none.
  bool TakeEscape() { return queue_.TakeEscape(); }
  bool HasEscape() const { return queue_.HasEscape(); }
  bool BreakPending() const { return queue_.BreakPending(); }
  void Clear();         // drops queued keys and any partial sequence

 private:
  static constexpr int kMaxSequence = 32;

  void Push(Keystroke k) { queue_.Push(k); }
  void Byte(uint8_t b);
  void PlainByte(uint8_t b);
  // Decodes the pending bytes (an Esc and what followed it) once they form a whole sequence;
  // expired: no further byte will come.
  void Decode(bool expired);
  void DecodeSequence(bool expired);
  // Ends the pending sequence, delivering k unless it is (0, 0) (an unknown sequence).
  void Settle(Keystroke k);

  uint64_t escTimeoutMs_;
  KeyQueue queue_;
  uint8_t pending_[kMaxSequence];
  size_t pendingLength_ = 0;
  bool altPrefix_ = false;  // an Esc came before the pending one
  bool skipping_ = false;   // dropping the rest of an overlong sequence
  int utf8Left_ = 0;  // continuation bytes still to skip of a non-ASCII character
  uint64_t lastByteMs_ = 0;
};

}  // namespace textshow
