// What every end of the process runs first: the cleanup that an open output registered with the
// machine (its close), run once, so that a second ending finds none.
#pragma once

namespace textshow {

class EndingCleanup {
 public:
  // One at a time; null removes it.
  void Set(void (*cleanup)(void* context), void* context) {
    cleanup_ = cleanup;
    context_ = context;
  }
  bool Armed() const { return cleanup_ != nullptr; }
  void Run() {
    const auto cleanup = cleanup_;
    cleanup_ = nullptr;
    if (cleanup != nullptr) cleanup(context_);
  }

 private:
  void (*cleanup_)(void* context) = nullptr;
  void* context_ = nullptr;
};

}  // namespace textshow
