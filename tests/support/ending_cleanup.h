// The cleanup that an open output registers with the machine, run once when the process ends,
// as the terminal machine runs it: shared by the test machines.
#pragma once

namespace textshow::test {

class EndingCleanup {
 public:
  void Set(void (*cleanup)(void* context), void* context) {
    cleanup_ = cleanup;
    context_ = context;
  }
  bool Armed() const { return cleanup_ != nullptr; }
  // Runs the cleanup once; a second ending finds none.
  void Run() {
    const auto cleanup = cleanup_;
    cleanup_ = nullptr;
    if (cleanup != nullptr) cleanup(context_);
  }

 private:
  void (*cleanup_)(void* context) = nullptr;
  void* context_ = nullptr;
};

}  // namespace textshow::test
