// The produced screen: end-of-file rules, switches, codes and re-alignment,
// through the real program.
#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

using namespace std::string_literals;

struct ConversionCase {
  const char* name;
  std::string template_bytes;
  std::string switches;
  std::string screen;
};

TEST(Conversion, EndOfFileRulesAndSwitches) {
  const ConversionCase cases[] = {
      {"empty", "", "", "\x1a"},
      {"empty with both switches", "", "-AP", "@!\x1a\r\n@9\r\n"},
      {"text after 0x1A dropped", "AB\x1aXYZ", "", "AB"},
      {"ends in @", "x@", "", "x@\x1a"},
      {"0x1A first is handled",
       "\x1a"
       "AB",
       "",
       "\x1a"
       "AB"},
      {"code character takes 0x1A", "x@\x1ayz", "", "x@\x1ayz"},
      {"line ends pass", "Hi\r\n", "", "Hi\r\n"},
      {"NUL bytes pass", "a\0b"s, "", "a\0b"s},
      {"no-abort only", "Hi", "-a", "@!Hi"},
      {"pause only", "Hi", "/p", "Hi\r\n@9\r\n"},
      {"switches in any order, case and form", "Hi", "pA", "@!Hi\r\n@9\r\n"},
      {"other letters are no switch", "Hi", "-x", "Hi"},
      {"@@ consumes both bytes", "@@N", "", "@@N"},
      {"@ before CR", "@\rx", "", "@\rx"},
      {"@! in a template is unlisted", "@!", "", "@!"},
      {"unlisted letter keeps its case", "@m@M@v", "", "@m@M@v"},
      {"escape passes while nothing is shifted", "\x1b[10C@m", "", "\x1b[10C@m"},
  };
  BbsDirectory bbs;
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.WriteTemplate(c.template_bytes);
    const ProgramRun run = bbs.Convert(c.switches);
    ASSERT_EQ(run.exit_status, 0) << run.console;
    EXPECT_EQ(bbs.Screen(), c.screen);
  }
}

TEST(Conversion, ArgumentsPastTheFourthChangeNothing) {
  BbsDirectory bbs;
  bbs.WriteTemplate("Hi");
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans", "-a", "-p", "extra"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "@!Hi");
}

TEST(Conversion, UserNumberForms) {
  BbsDirectory bbs(13);
  bbs.WriteTemplate("@N");
  for (const char* number : {"12", " 12", "+12", "$C", "$c", "$0000000C", "65548"}) {
    SCOPED_TRACE(number);
    std::remove(bbs.dir.Path("AFILES/out.ans").c_str());
    EXPECT_EQ(bbs.Run({number, "info.ans", "out.ans"}).exit_status, 0);
    EXPECT_EQ(bbs.Screen(), "User 12");
  }
}

TEST(Conversion, PathsAreJoinedWithoutSeparator) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  // DataPath "DATA" names DATAuser.lst beside the directory; AfilesPath "" is the current directory.
  bbs.dir.Write("status.dat", StatusFileBytes("DATA", ""));
  bbs.dir.Write("DATAuser.lst", UserFileBytes({NumberedUser(0), NumberedUser(7)}));
  EXPECT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.dir.Read("out.ans"), "User 7");

  // An empty DataPath opens user.lst in the current directory.
  bbs.dir.Write("status.dat", StatusFileBytes("", "AFILES\\"));
  bbs.dir.Write("user.lst", UserFileBytes({NumberedUser(0), NumberedUser(9)}));
  EXPECT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "User 9");
}

TEST(Conversion, StatusFileOfTwoRecordsReadsTheFirst) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  Bytes status = StatusFileBytes("DATA\\", "AFILES\\");
  const Bytes second = StatusFileBytes("nowhere\\", "nowhere\\");
  status.insert(status.end(), second.begin(), second.end());
  bbs.dir.Write("status.dat", status);
  EXPECT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
}

TEST(Conversion, LongPathFieldsKeepTheirFirst79Characters) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  // Length byte 200: the first 79 characters count, the rest of the field is ignored.
  const std::string afiles = std::string(70, 'a') + "\\";
  bbs.dir.MakeDirectory(std::string(70, 'a'));
  Bytes status = StatusFileBytes("DATA\\", afiles + "out.ans" + std::string(30, 'z'));
  status[80] = 200;
  bbs.dir.Write("status.dat", status);
  // AfilesPath is 79 characters; joined with the output name it is cut to 79 again.
  EXPECT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.dir.List(std::string(70, 'a')), std::vector<std::string>{"out.ansz"});
  EXPECT_EQ(bbs.dir.Read(std::string(70, 'a') + "/out.ansz"), "User 1");
}

}  // namespace
}  // namespace zantobel::testing
