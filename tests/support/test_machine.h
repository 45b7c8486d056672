// What the test machines share: the job's file as real files in the test's folder (through the
// POSIX file service, so that a test reads back the bytes a job wrote), a wait for a file that
// takes no bytes that each machine decides, and the ending cleanup that an open output
// registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "platform/posix/files.h"
#include "support/ending_cleanup.h"

namespace textshow::test {

class TestMachine : public Machine {
 public:
  TestMachine() { file_.SetWaiter(&RoomWaiter, this); }

  bool FileExists(std::string_view path) override { return textshow::FileExists(path); }
  bool FileOpen(std::string_view path) override { return file_.Open(path); }
  bool FileWrite(const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.Write(bytes, count, written);
  }
  bool FileClose(bool complete) override { return file_.Close(complete); }
  bool FileNotPlaced() override { return file_.Failure() == FileFailure::NotPlaced; }
  void SetEndingCleanup(void (*cleanup)(void* context), void* context) override { endingCleanup.Set(cleanup, context); }

  // A file that takes no bytes (a FIFO, a device) is waited for here: true to try again, false
  // to give the output up. Nothing waits by default.
  virtual bool WaitForRoom(int /*fd*/) { return false; }

  EndingCleanup endingCleanup;  // run first by every end of the process

 private:
  static bool RoomWaiter(int fd, void* self) { return static_cast<TestMachine*>(self)->WaitForRoom(fd); }
  OutputFile file_;
};

}  // namespace textshow::test
