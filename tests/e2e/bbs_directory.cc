#include "e2e/bbs_directory.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace zantobel::testing {

UserRecord NumberedUser(int n) {
  UserRecord record;
  PutShortString(record.bytes, 0, "User " + std::to_string(n));
  return record;
}

BbsDirectory::BbsDirectory(int user_count) {
  dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  dir.MakeDirectory("DATA");
  dir.MakeDirectory("AFILES");
  std::vector<UserRecord> users;
  for (int n = 0; n < user_count; ++n) users.push_back(NumberedUser(n));
  WriteUsers(users);
}

Bytes UserFileBytes(const std::vector<UserRecord>& users) {
  Bytes bytes;
  for (const UserRecord& user : users) bytes.insert(bytes.end(), user.bytes.begin(), user.bytes.end());
  return bytes;
}

void BbsDirectory::WriteUsers(const std::vector<UserRecord>& users) const {
  dir.Write("DATA/USER.LST", UserFileBytes(users));
}

ProgramRun BbsDirectory::Convert(const std::string& switches) const {
  std::vector<std::string> arguments = {"1", "info.ans", "out.ans"};
  if (!switches.empty()) arguments.push_back(switches);
  return Run(arguments);
}

std::string BbsDirectory::CopyOfProgram() const {
  const std::string copy = dir.Path("zantobel");
  std::filesystem::copy_file(ZANTOBEL_BINARY, copy, std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  return copy;
}

RunOptions BbsDirectory::Unprivileged() const {
  RunOptions options;
  options.binary = CopyOfProgram();
  options.as_unprivileged_user = true;
  return options;
}

std::string ExpandScreen(std::string_view notation) {
  // The PC colours in ANSI foreground order, written out here independently of the program.
  static const int kForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  std::string bytes;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '\n') continue;
    if (notation[i] != '{') {
      bytes += notation[i];
      continue;
    }
    const std::size_t close = notation.find('}', i);
    const std::string_view token = notation.substr(i + 1, close - i - 1);
    i = close;
    if (token == "CLS") {
      bytes += "\x1b[H\x1b[2J";
    } else if (token == "LE") {
      bytes += "\r\n";
    } else if (token == "NORMAL") {
      bytes += "\x1b[0m";
    } else {
      const int colour = std::stoi(std::string(token));
      bytes += "\x1b[" + std::to_string(kForeground[colour % 16]) + (colour >= 16 ? ";5m" : ";25m");
    }
  }
  return bytes;
}

std::string GoldenScreen(const std::string& name) {
  const Bytes bytes = ReadFileBytes(std::string(GOLDEN_DIR) + "/" + name);
  if (bytes.empty()) std::abort();
  return ExpandScreen(std::string(bytes.begin(), bytes.end()));
}

std::string BannerBytes() { return GoldenScreen("banner.screen"); }

std::string UsageStopBytes(std::string_view message) {
  return BannerBytes() + GoldenScreen("usage.screen") + std::string(message) + "\r\n\x1b[0m";
}

}  // namespace zantobel::testing
