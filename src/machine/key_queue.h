// The keys typed and not read yet, kept as the PC's keyboard buffer keeps them: a queue that
// loses the keys typed behind it once it is full. Two keys are never lost. The break is taken the
// moment it comes, however full the queue, as the PC's break interrupt takes it. An Esc typed
// behind a full queue is noted, so that a wait that Esc ends still sees it. Every platform that
// queues keys keeps them here.
#pragma once

#include "machine/machine.h"

namespace textshow {

class KeyQueue {
 public:
  static constexpr int kSize = 64;

  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == kSize; }
  const Keystroke& Front() const { return keys_[head_]; }  // !Empty()

  // A key at the end; a full queue loses it, as a full BIOS buffer does.
  void Push(Keystroke key) {
    if (Full()) {
      if (key.character == kEsc) escapeLost_ = true;
      return;
    }
    keys_[(head_ + count_) % kSize] = key;
    ++count_;
  }

  // The first key; the note of a lost Esc goes with it, as the Esc would have. !Empty().
  Keystroke Take() {
    escapeLost_ = false;
    const Keystroke key = keys_[head_];
    head_ = (head_ + 1) % kSize;
    --count_;
    return key;
  }

  // The break (Ctrl-C, Ctrl-Break): pending at once, and queued as the Ctrl-Break keystroke (0, 0)
  // where there is room, so that a read for a key returns.
  void PushBreak() {
    break_ = true;
    Push(Keystroke{});
  }
  bool BreakPending() const { return break_; }
  bool TakeBreak() {  // true once after each break
    const bool pending = break_;
    break_ = false;
    return pending;
  }

  // Whether an Esc is queued or was lost behind a full queue.
  bool HasEscape() const {
    if (escapeLost_) return true;
    for (int i = 0; i < count_; ++i) {
      if (keys_[(head_ + i) % kSize].character == kEsc) return true;
    }
    return false;
  }
  // Removes the first queued Esc, or the note of a lost one; false when there is none.
  bool TakeEscape() {
    if (escapeLost_) {
      escapeLost_ = false;
      return true;
    }
    for (int i = 0; i < count_; ++i) {
      if (keys_[(head_ + i) % kSize].character != kEsc) continue;
      for (int j = i; j + 1 < count_; ++j) keys_[(head_ + j) % kSize] = keys_[(head_ + j + 1) % kSize];
      --count_;
      return true;
    }
    return false;
  }

  // Drops the keys and the note of a lost Esc; a pending break stays.
  void Clear() {
    head_ = count_ = 0;
    escapeLost_ = false;
  }

 private:
  static constexpr uint8_t kEsc = 27;

  Keystroke keys_[kSize];
  int head_ = 0;
  int count_ = 0;
  bool break_ = false;
  bool escapeLost_ = false;
};

}  // namespace textshow
