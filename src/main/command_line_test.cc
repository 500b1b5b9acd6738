#include "main/command_line.h"

#include <gtest/gtest.h>

namespace zantobel {
namespace {

TEST(ToNumber, ReadsTheTextsTheCommandLineAccepts) {
  const struct {
    const char* Text;
    std::optional<std::int32_t> Number;
  } cases[] = {
      {"12", 12},
      {" 12", 12},
      {"   +12", 12},
      {"-5", -5},
      {"$C", 12},
      {"$c", 12},
      {"$f", 15},  // lower-case hexadecimal digits
      {"$ff", 255},
      {"$aBcD", 0xABCD},
      {"-$C", -12},
      {"$0000000000C", 12},  // leading zero digits are harmless
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483647", -INT32_MAX},
      {"007", 7},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"12 ", std::nullopt},
      {"12x", std::nullopt},
      {"abc", std::nullopt},
      {"\t12", std::nullopt},  // only blanks are skipped
      {"+-1", std::nullopt},
      {"$-1", std::nullopt},
      {"$G", std::nullopt},
      {"2147483648", std::nullopt},  // decimal values stay below 2^31
      {"-2147483648", std::nullopt},
      {"99999999999", std::nullopt},
      {"$100000000", std::nullopt},  // a set bit pushed out of 32
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToNumber(c.Text), c.Number) << '"' << c.Text << '"';
  }
}

TEST(ParseCommandLine, UserNumberIsTheLow16Bits) {
  const struct {
    const char* Text;
    std::int16_t UserNumber;
  } cases[] = {{"65548", 12}, {"2147483647", -1}, {"-5", -5}, {"$FFFF", -1}, {"32768", -32768}};
  for (const auto& c : cases) {
    // No template: the stop after the number test shows the number passed.
    const std::string words[] = {c.Text};
    CommandLine command_line;
    int error = -1;
    EXPECT_EQ(ParseCommandLine(words, command_line, error), Stop::kNoInputFilename) << c.Text;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(command_line.UserNumber, c.UserNumber) << c.Text;
  }
}

TEST(ParseCommandLine, UserNumberZeroStopsTheRun) {
  // Not a number, or a number whose low 16 bits are 0.
  for (const char* text : {"0", "65536", "-65536", "$10000", "abc", ""}) {
    const std::string words[] = {text, "info.ans", "out.ans"};
    CommandLine command_line;
    int error = -1;
    EXPECT_EQ(ParseCommandLine(words, command_line, error), Stop::kInvalidUserNumberZero) << text;
  }
}

}  // namespace
}  // namespace zantobel
