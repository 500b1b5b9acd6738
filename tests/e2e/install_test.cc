// What cmake --install puts under its prefix: every file of the build that
// a SysOp needs, as the build made it, and nothing else.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace zantobel::test {
namespace {

const std::string kBuild = ZANTOBEL_BUILD_DIR;

// Each installed file, relative to the prefix, and the build's file it must equal.
std::map<std::string, std::string> ExpectedFiles() {
  const std::string bin = std::string(INSTALL_BINDIR) + "/";
  const std::string man = std::string(INSTALL_MANDIR) + "/man1/";
  const std::string doc = std::string(INSTALL_DOCDIR) + "/";
  const std::string sample = kBuild + "/sample/bbs/";
  std::map<std::string, std::string> files = {
      {bin + "zantobel", ZANTOBEL_BINARY},
      {bin + "zantobel-check", CHECK_BINARY},
      {man + "zantobel.1.gz", kBuild + "/man/zantobel.1.gz"},
      {man + "zantobel-check.1.gz", kBuild + "/man/zantobel-check.1.gz"},
      {doc + "copyright", kBuild + "/packaging/copyright"},
      {doc + "changelog.gz", kBuild + "/packaging/changelog.gz"},
      // The sample board, to try the programs on (zantobel(1), EXAMPLES).
      {doc + "examples/status.dat", sample + "status.dat"},
      {doc + "examples/DATA/USER.LST", sample + "DATA/USER.LST"},
      {doc + "examples/INFO.ANS", sample + "INFO.ANS"},
      {doc + "examples/HABITS.ANS", sample + "HABITS.ANS"},
      {doc + "examples/MENDED.ANS", sample + "MENDED.ANS"},
  };
  if (ZANTOBEL_DOS_RELEASE) {
    const std::string dos = std::string(INSTALL_DATADIR) + "/zantobel/dos/";
    files[dos + "ZANTOBEL.COM"] = kBuild + "/packaging/dos/ZANTOBEL.COM";
    files[dos + "ZANTOBEL.ZIP"] = kBuild + "/dos/ZANTOBEL.ZIP";
  }
  return files;
}

TEST(Install, PutsEveryFileInPlace) {
  TempDir prefix;
  RunOptions options;
  options.Binary = ZANTOBEL_CMAKE;
  options.StderrToConsole = true;
  // Only the component that every file is in: the install then writes its
  // list of files to install_manifest_Unspecified.txt, and leaves the
  // build's install_manifest.txt, which a SysOp may keep to uninstall with.
  const ProgramRun install =
      RunProgram(kBuild, {"--install", kBuild, "--prefix", prefix.Root, "--component", "Unspecified"}, options);
  ASSERT_EQ(install.ExitStatus, 0) << install.Console;

  std::map<std::string, std::string> installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.Root)) {
    if (!entry.is_directory()) installed[std::filesystem::relative(entry.path(), prefix.Root).string()] = entry.path();
  }
  const std::map<std::string, std::string> expected = ExpectedFiles();
  for (const auto& [name, path] : installed)
    EXPECT_TRUE(expected.contains(name)) << "installed, not expected: " << name;
  for (const auto& [name, build_file] : expected) {
    SCOPED_TRACE(name);
    if (!installed.contains(name)) {
      ADD_FAILURE() << "not installed";
      continue;
    }
    const Bytes built = ReadFileBytes(build_file);
    EXPECT_FALSE(built.empty()) << "the build has no " << build_file;
    EXPECT_TRUE(ReadFileBytes(installed[name]) == built) << "differs from " << build_file;
  }
}

}  // namespace
}  // namespace zantobel::test
