/*
 * Runs ParseNumber over a table of texts and compares each result with the expected 32-bit value,
 * or with no value where the text must be refused.
 */
#include "prompts/number.h"

#include <gtest/gtest.h>

namespace textshow {
namespace {

struct NumberCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(ParseNumber, AcceptsDecimalAndHexWithSignAndLeadingBlanks) {
  // A sign may stand before the $, so "-$10" gives -16. Both ends of the range pass, and
  // 2147483648, one past the upper end, is refused.
  const NumberCase cases[] = {
      {"18", 18},           {"+7", 7},           {"-1", -1},          {"$0A", 10},
      {"$0a", 10},          {"  70", 70},        {"007", 7},          {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"$7FFFFFFF", 2147483647}, {"-$10", -16},
      {"", std::nullopt},   {"+", std::nullopt}, {"$", std::nullopt}, {"70 ", std::nullopt},
      {"7x", std::nullopt}, {"x", std::nullopt}, {"7.0", std::nullopt}, {"2147483648", std::nullopt},
      // Hexadecimal digits are a magnitude, never wrapped into the range.
      {"$100000012", std::nullopt}, {"$FFFFFFFF", std::nullopt}, {"$G", std::nullopt},
      {"\t5", std::nullopt}, {"- 5", std::nullopt},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace textshow
