// The key decoder: terminal input bytes and the time they were read in, BIOS keystrokes out. No
// file descriptor and no clock inside, so that a table covers every sequence and the Esc timeout.
#pragma once

#include <cstddef>
#include <cstdint>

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
  void InjectBreak();

  bool HasKey() const { return count_ > 0; }
  // The next key is a plain one (a character, not an extended key).
  bool PlainKeyNext() const { return count_ > 0 && queue_[head_].character != 0 && queue_[head_].character != 0xE0; }
  bool Full() const { return count_ == kQueueSize; }
  Keystroke TakeKey();  // HasKey() must hold
  bool TakeBreak();     // true once after each Ctrl-C byte or InjectBreak
  // Removes the first queued Esc key, or the note of one lost to a full queue; false when there
  // is none.
  bool TakeEscape();
  bool HasEscape() const;
  bool BreakPending() const { return break_; }
  void Clear();         // drops queued keys and any partial sequence

 private:
  static constexpr int kQueueSize = 64;
  static constexpr int kMaxSequence = 32;

  void Push(Keystroke k);
  void Byte(uint8_t b);
  void PlainByte(uint8_t b);
  // Decodes the pending bytes (an Esc and what followed it) once they form a whole sequence;
  // expired: no further byte will come.
  void Decode(bool expired);
  void DecodeSequence(bool expired);
  // Ends the pending sequence, delivering k unless it is (0, 0) (an unknown sequence).
  void Settle(Keystroke k);

  uint64_t escTimeoutMs_;
  Keystroke queue_[kQueueSize];
  int head_ = 0;
  int count_ = 0;
  uint8_t pending_[kMaxSequence];
  size_t pendingLength_ = 0;
  bool altPrefix_ = false;  // an Esc came before the pending one
  bool skipping_ = false;   // dropping the rest of an overlong sequence
  int utf8Left_ = 0;  // continuation bytes still to skip of a non-ASCII character
  uint64_t lastByteMs_ = 0;
  bool break_ = false;
  // An Esc came while the queue was full: a wait that Esc ends must still see it. Forgotten once
  // a key is taken, as the key itself is.
  bool escapeLost_ = false;
};

}  // namespace textshow
