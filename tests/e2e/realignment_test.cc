// Cursor-positioned art stays aligned when real codes change its width.
#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

// User 1: name "Night Owl" (9 characters), sex "F", word at 418 = 123,
// real name 40 characters (its length byte says 200).
void WriteCaller(const BbsDirectory& bbs) {
  UserRecord caller;
  PutShortString(caller.bytes, 0, "Night Owl");
  // 36 R and ABCDEFGH make 44 characters, but the expected screens end the name at ABCD, so
  // anything printed past the 40th character shows up as an E.
  PutShortString(caller.bytes, 37, std::string(36, 'R') + "ABCDEFGH");
  // Set after the string is stored, because storing it fills in this same length byte.
  caller.bytes[37] = 200;
  PutU8(caller.bytes, 169, 'F');
  PutS16(caller.bytes, 418, 123);
  // Position in the list is the user number, so a filler record 0 makes the caller user 1.
  bbs.WriteUsers({NumberedUser(0), caller});
}

TEST(Realignment, BoxBorderStaysInPlace) {
  const std::string wide = std::string(36, 'R') + "ABCD";  // 40 characters: a shift of 38
  // A code takes 2 columns, so the shift is the value's width minus 2: "Night Owl" gives 9 - 2 =
  // 7, undone by \x1b[7D before the next move. After that the count starts again, so "Female"
  // later on the line gives 4, not 11. The 123 below is 3 * 38 + 2 * 4 + 1.
  const struct {
    const char* name;
    std::string template_bytes;
    std::string screen;
  } cases[] = {
      {"wider value, border by cursor forward", "\xBA @N\x1b[20C\xBA\r\n", "\xBA Night Owl\x1b[7D\x1b[20C\xBA\r\n"},
      {"colour between code and move keeps the shift", "\xBA@N\x1b[1;33m\x1b[9C\xBA",
       "\xBANight Owl\x1b[1;33m\x1b[7D\x1b[9C\xBA"},
      {"two codes on one line", "@N\x1b[5C|@3\x1b[5C|", "Night Owl\x1b[7D\x1b[5C|Female\x1b[4D\x1b[5C|"},
      {"narrower value moves forward", "@8\x1b[3C|", "0\x1b[1C\x1b[3C|"},
      {"shifts that cancel write no move", "@5@8\x1b[3C|", "1230\x1b[3C|"},  // "123" +1, "0" -1
      {"shift of 38", "@R\x1b[2B|", wide + "\x1b[38D\x1b[2B|"},
      {"a colour sequence holding A counts as a move", "@N\x1b[1mAB", "Night Owl\x1b[7D\x1b[1mAB"},
      {"a shift of 123 moves back 12", "@R@R@R@3@3@5\x1b[5C|", wide + wide + wide + "FemaleFemale123\x1b[12D\x1b[5C|"},
      {"sequence cut by the end of the template", "@N\x1b[", "Night Owl\x1b[\x1a\x1a\x1a"},
      {"sequence cut by 0x1A",
       "@N\x1b[1\x1a"
       "C|",
       "Night Owl\x1b[7D\x1b[1\x1a"
       "C|"},
      {"position sequences are not moves", "@N\x1b[10;20H|", "Night Owl\x1b[10;20H|"},
  };
  const BbsDirectory bbs;
  WriteCaller(bbs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.WriteTemplate(c.template_bytes);
    // Ends the whole test on failure, since the directory is shared and the screen could be an
    // earlier case's.
    ASSERT_EQ(bbs.Convert().exit_status, 0);
    EXPECT_EQ(bbs.Screen(), c.screen);
  }
}

}  // namespace
}  // namespace zantobel::testing
