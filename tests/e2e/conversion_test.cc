// The produced screen through the real program: golden conversions (a
// template beside the screen it gives, in tests/e2e/conversions), and how
// the status file's paths and the user number lead to the files.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

// Each NAME.template is converted with "1 info.ans out.ans" and the words in
// NAME.args, if there is one, and the screen must be NAME.screen. Both are in
// the readable art notation. With ZANTOBEL_UPDATE_GOLDEN set, a screen that
// differs is written back instead, for review.
TEST(Conversions, GoldenFiles) {
  BbsDirectory bbs;
  bbs.WriteUsers({NumberedUser(0), GoldenCaller()});
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CONVERSIONS_DIR)) {
    if (entry.path().extension() != ".template") continue;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    SCOPED_TRACE(base.filename().string());
    ++cases;
    std::vector<std::string> arguments = {"1", "info.ans", "out.ans"};
    if (std::filesystem::exists(base.string() + ".args")) {
      std::istringstream words(ReadText(base.string() + ".args"));
      for (std::string word; words >> word;) arguments.push_back(word);
    }
    bbs.WriteTemplate(ExpandArt(ReadText(entry.path())));
    const ProgramRun run = bbs.Run(arguments);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, BannerBytes());
    const std::string screen = bbs.Screen();
    const std::string expected = ExpandArt(ReadText(base.string() + ".screen"));
    EXPECT_EQ(screen, expected) << "the screen is:\n" << ArtNotation(screen);
    if (screen != expected && std::getenv("ZANTOBEL_UPDATE_GOLDEN") != nullptr) {
      WriteFileBytes(base.string() + ".screen", ToBytes(ArtNotation(screen)));
    }
  }
  EXPECT_GT(cases, 0);
}

TEST(Conversion, UserNumberChoosesTheRecord) {
  // The number's forms are the command line's unit tests; here it reaches user.lst.
  BbsDirectory bbs(13);
  bbs.WriteTemplate("@N");
  for (const char* number : {"12", "65548"}) {
    SCOPED_TRACE(number);
    std::remove(bbs.Dir.Path("AFILES/out.ans").c_str());
    EXPECT_EQ(bbs.Run({number, "info.ans", "out.ans"}).ExitStatus, 0);
    EXPECT_EQ(bbs.Screen(), "User 12");
  }
}

TEST(Conversion, StatusFileRecordFromItsOwnBytes) {
  // Written byte by byte rather than by the fixture, which uses the
  // program's own offsets: DataPath at 0, AfilesPath at 80.
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  bbs.Dir.MakeDirectory("A");
  Bytes status(5666, 0);
  const std::string data_path = "DATA\\", afiles_path = "A\\";
  status[0] = static_cast<std::uint8_t>(data_path.size());
  std::copy(data_path.begin(), data_path.end(), status.begin() + 1);
  status[80] = static_cast<std::uint8_t>(afiles_path.size());
  std::copy(afiles_path.begin(), afiles_path.end(), status.begin() + 81);
  bbs.Dir.Write("status.dat", status);
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Dir.List("A"), std::vector<std::string>{"out.ans"});
  EXPECT_EQ(bbs.Dir.Read("A/out.ans"), "User 1");
}

TEST(Conversion, TemplateThatFailsToReadIsADiskReadError) {
  // Every read of the template fails as a disk error would.
  BbsDirectory bbs;
  bbs.WriteTemplate(std::string(300000, 'x'));
  bbs.Dir.Write("AFILES/out.ans", "the previous screen");
  RunOptions failing;
  failing.UnderStrace = StraceInjecting("read", "error=EIO", bbs.Dir.Path("info.ans"));
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, failing);
  EXPECT_EQ(run.ExitStatus, 100);
  EXPECT_EQ(run.Console, FatalBytes("Runtime error 100 at ConvertTemplate.\r\n"));
  EXPECT_EQ(bbs.Screen(), "the previous screen");
  EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Conversion, PathsAreJoinedWithoutSeparator) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  // DataPath "DATA" names DATAuser.lst beside the directory; AfilesPath "" is the current directory.
  bbs.Dir.Write("status.dat", StatusFileBytes("DATA", ""));
  bbs.Dir.Write("DATAuser.lst", UserFileBytes({NumberedUser(0), NumberedUser(7)}));
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Dir.Read("out.ans"), "User 7");

  // An empty DataPath opens user.lst in the current directory.
  bbs.Dir.Write("status.dat", StatusFileBytes("", "AFILES\\"));
  bbs.Dir.Write("user.lst", UserFileBytes({NumberedUser(0), NumberedUser(9)}));
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "User 9");
}

TEST(Conversion, StatusFileOfTwoRecordsReadsTheFirst) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  Bytes status = StatusFileBytes("DATA\\", "AFILES\\");
  const Bytes second = StatusFileBytes("nowhere\\", "nowhere\\");
  status.insert(status.end(), second.begin(), second.end());
  bbs.Dir.Write("status.dat", status);
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
}

TEST(Conversion, LongPathFieldsKeepTheirFirst79Characters) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  // Length byte 200: the first 79 characters count, the rest of the field is ignored.
  const std::string afiles = std::string(70, 'a') + "\\";
  bbs.Dir.MakeDirectory(std::string(70, 'a'));
  Bytes status = StatusFileBytes("DATA\\", afiles + "out.ans" + std::string(30, 'z'));
  status[80] = 200;
  bbs.Dir.Write("status.dat", status);
  // AfilesPath is 79 characters; joined with the output name it is cut to 79 again.
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Dir.List(std::string(70, 'a')), std::vector<std::string>{"out.ansz"});
  EXPECT_EQ(bbs.Dir.Read(std::string(70, 'a') + "/out.ansz"), "User 1");
}

}  // namespace
}  // namespace zantobel::test
