/*
 * Checks the console by the bytes left in Screen.Pending: nothing here flushes, so each expected
 * string holds all the output since its Console was made. The last test covers the runtime error
 * text, which is formatted in a buffer of its own and needs no console.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/screens.h"

namespace zantobel {
namespace {

// The PC numbers blue 1 and red 4, SGR the other way round, hence 1 becomes 34. Colours 8 to 15
// use the bright codes from 90, and 255 is 15 with blink, since 255 % 16 is 15.
TEST(Console, ColoursAreForegroundAndBlinkOnly) {
  const struct {
    int Colour;
    const char* Sgr;
  } cases[] = {{0, "\x1b[30;25m"}, {1, "\x1b[34;25m"}, {6, "\x1b[33;25m"},  {7, "\x1b[37;25m"},
               {8, "\x1b[90;25m"}, {9, "\x1b[94;25m"}, {14, "\x1b[93;25m"}, {15, "\x1b[97;25m"},
               {16, "\x1b[30;5m"}, {28, "\x1b[91;5m"}, {31, "\x1b[97;5m"},  {255, "\x1b[97;5m"}};
  for (const auto& c : cases) {
    Console console;
    SetTextColour(console, c.Colour);
    EXPECT_EQ(console.Screen.Pending, c.Sgr) << c.Colour;
  }
  Console console;
  RestoreNormalColour(console);
  ClearScreen(console);
  EXPECT_EQ(console.Screen.Pending, "\x1b[0m\x1b[H\x1b[2J");
}

TEST(Console, WrapsBeforeColumn81AndWritesCrLf) {
  Console console;
  WriteText(console, std::string(80, 'a'));
  EXPECT_EQ(console.Screen.Pending, std::string(80, 'a'));  // a full line does not wrap yet
  WriteText(console, "b");
  WriteLineEnd(console);
  WriteText(console, "c");
  EXPECT_EQ(console.Screen.Pending, std::string(80, 'a') + "\r\nb\r\nc");

  Console exact;
  WriteText(exact, std::string(80, 'a'));
  WriteLineEnd(exact);  // no empty line after a full one
  EXPECT_EQ(exact.Screen.Pending, std::string(80, 'a') + "\r\n");
}

TEST(Console, TextIsCp437ShownAsUtf8) {
  Console console;
  // The literal is split because A is a hex digit and would be read as part of \xFF.
  WriteText(console,
            "\xF9\xFA\xC9\xCD\xBB\x01\x7F\xFF"
            "A");
  EXPECT_EQ(console.Screen.Pending, "\u2219\u00B7\u2554\u2550\u2557\u263A\u2302\u00A0A");
}

TEST(Screens, RuntimeErrorIsWordedOnce) {
  const struct {
    int Number;
    const char* Step;
    const char* Text;
  } cases[] = {{2, "LoadCallerRecord", "Runtime error 002 at LoadCallerRecord."},
               {100, "ReadStatusFile", "Runtime error 100 at ReadStatusFile."},
               {1234, "X", "Runtime error 1234 at X."}};
  for (const auto& c : cases) {
    RuntimeErrorText text;
    EXPECT_EQ(FormatRuntimeError(c.Number, c.Step, text), c.Text);
  }
  // A step too long for the line is cut, and room for the line end stays.
  RuntimeErrorText text;
  // The 21 characters before the step leave it 73 of the 94, so the closing full stop is cut too.
  const std::string step(200, 's');
  EXPECT_EQ(FormatRuntimeError(5, step.c_str(), text).size(), sizeof text.Bytes - 2);
}

}  // namespace
}  // namespace zantobel
