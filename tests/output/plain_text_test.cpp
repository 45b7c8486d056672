// The document as plain text on a standard output that is not a screen.
#include "output/plain_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/posix/write_all.h"

#include "support/files.h"
#include "support/scripted_machine.h"

namespace textshow::test {
namespace {

class Gathered final : public TextSink {
 public:
  bool Write(const char* bytes, size_t count) override {
    text.append(bytes, count);
    return true;
  }
  std::string text;
};

class ToDescriptor final : public TextSink {
 public:
  explicit ToDescriptor(int fd) : fd_(fd) {}
  bool Write(const char* bytes, size_t count) override { return WriteAll(fd_, bytes, count); }

 private:
  int fd_;
};

// What WritePlainText writes for the text.
std::string PlainText(std::string_view text, bool utf8) {
  TestDocument doc(text);
  LineIndex index;
  BuildLineIndex(doc, index);
  Gathered out;
  EXPECT_TRUE(WritePlainText(doc, index, utf8, out));
  return out.text;
}

TEST(PlainText, WhatTheRowsShowEachLineEndedByLineFeed) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    std::string out;
  };
  const Case cases[] = {
      {"HeaderLeftOut", "fPrice list\rTea\rCoffee\r", true, "Tea\nCoffee\n"},
      {"NoHeader", "Tea\r", true, "Tea\n"},
      {"LastLineWithoutCR", "#T\rTea\rCoffee", true, "Tea\nCoffee\n"},
      {"CodesHidden", "#T\r\x06" "Bold\x05 and \x03under\x04\r", true, "Bold and under\n"},
      // The screen hides the mark and the digits right behind it, and shows a code behind the
      // mark as a code (nothing) and the digits after it.
      {"LinksHidden", "#T\r1\x0f" "12 Tea\r2\x0f\x06" "7x\r", true, "1 Tea\n27x\n"},
      {"TabAsEightBlanks", "#T\ra\tb\r", true, "a        b\n"},
      {"GlyphsInUtf8", "#T\r\xC9\xCD\xBB \x82t\xE9\r", true, "╔═╗ étΘ\n"},
      {"AsciiStandIns", "#T\r\xC9\xCD\xBB \x82t\xE9\r", false, "+=+ etO\n"},
      {"EmptyLinesKept", "#T\r\r\rx\r", true, "\n\nx\n"},
      {"HeaderOnly", "#Title", true, ""},
      {"EmptyText", "", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainText(c.text, c.utf8), c.out) << c.name;
}

TEST(PlainText, AFailedWriteIsReported) {
  TestDocument doc("#T\rTea\r");
  LineIndex index;
  BuildLineIndex(doc, index);
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ToDescriptor out(fd);
  EXPECT_FALSE(WritePlainText(doc, index, true, out));
  close(fd);
}

}  // namespace
}  // namespace textshow::test
