/*
 * Sets up the board directory that end-to-end tests run the program in, and turns readable
 * notations into the bytes a run takes or should give. The constructor writes status.dat, the two
 * directories and the user file, so a test only adds a template before it calls Convert. Expected
 * console output starts from golden notation read by GoldenScreen and expanded by ExpandScreen;
 * the banner opens both kinds of stop. ExpandArt and ArtNotation do the same for CP437 art, in
 * both directions. Both expanders share Token, which leaves the index on the closing brace for the
 * loop to step past.
 */
#include "e2e/bbs_directory.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/cp437.h"
#include "console/version.h"

namespace zantobel::test {

UserRecord NumberedUser(int n) {
  UserRecord record;
  PutShortString(record.Bytes, kUserFieldN, "User " + std::to_string(n));
  return record;
}

UserRecord GoldenCaller() {
  UserRecord caller;
  PutShortString(caller.Bytes, kUserFieldN, "Night Owl");  // @N: 9 characters
  // @R: the length byte says 200, so the 40 characters run past the field's room.
  PutShortString(caller.Bytes, kUserFieldR, std::string(36, 'R') + "ABCDEFGH");
  caller.Bytes[kUserFieldR] = 200;
  PutU8(caller.Bytes, kUserField3, 'F');   // @3: "Female"
  PutS16(caller.Bytes, kUserField5, 123);  // @5
  PutU8(caller.Bytes, kUserFieldI, 7);     // @I: one byte; the next one must not count
  PutU8(caller.Bytes, kUserFieldI + 1, 1);
  PutS32(caller.Bytes, kUserFieldGreater, 1);  // @(: 1 / 1
  PutS32(caller.Bytes, kUserFieldLess, 1);
  return caller;
}

// Any name but out.ans counts as left behind. A missing out.ans changes nothing here, so a test
// that needs the screen must check for it separately.
std::vector<std::string> Leftovers(const BbsDirectory& bbs) {
  std::vector<std::string> names = bbs.Dir.List("AFILES");
  std::erase(names, "out.ans");
  return names;
}

BbsDirectory::BbsDirectory(int user_count) {
  Dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  Dir.MakeDirectory("DATA");
  Dir.MakeDirectory("AFILES");
  std::vector<UserRecord> users;
  // Numbering starts at 0: three users are "User 0" to "User 2", and the user 1 that Convert asks
  // for is the second record.
  for (int n = 0; n < user_count; ++n) users.push_back(NumberedUser(n));
  WriteUsers(users);
}

// There is no header or separator, so a record's place in the vector is its number in the file.
Bytes UserFileBytes(const std::vector<UserRecord>& users) {
  Bytes bytes;
  for (const UserRecord& user : users) bytes.insert(bytes.end(), user.Bytes.begin(), user.Bytes.end());
  return bytes;
}

void BbsDirectory::WriteUsers(const std::vector<UserRecord>& users) const {
  Dir.Write("DATA/USER.LST", UserFileBytes(users));
}

ProgramRun BbsDirectory::Convert(const std::string& switches) const {
  std::vector<std::string> arguments = {"1", "info.ans", "out.ans"};
  // No switches means no fourth argument at all, not an empty one.
  if (!switches.empty()) arguments.push_back(switches);
  return Run(arguments);
}

std::string BbsDirectory::CopyOf(const std::string& binary) const {
  const std::string copy = Dir.Path(std::filesystem::path(binary).filename().string());
  // Overwriting lets one test ask for the same copy twice; without it copy_file would throw the
  // second time.
  std::filesystem::copy_file(binary, copy, std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  return copy;
}

std::string BbsDirectory::CopyOfProgram() const { return CopyOf(ZANTOBEL_BINARY); }

RunOptions BbsDirectory::Unprivileged() const {
  RunOptions options;
  // The build's own files may lie where that user cannot reach them (a
  // clone in a private temporary directory): the run takes copies.
  options.Binary = CopyOfProgram();
  options.NoUnnamedFilesLibrary = CopyOf(NO_UNNAMED_FILES_LIBRARY);
  options.AsUnprivilegedUser = true;
  return options;
}

namespace {

// The text between "{" and "}" at notation[i], and i moved to the "}".
std::string_view Token(std::string_view notation, std::size_t& i) {
  // For "{CLS}" at index 0, close is 4, the token is "CLS" and i becomes 4.
  const std::size_t close = notation.find('}', i);
  if (close == std::string_view::npos) std::abort();
  const std::string_view token = notation.substr(i + 1, close - i - 1);
  i = close;
  return token;
}

// The UTF-8 character at text[i], and i moved to its last byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  // The cast through unsigned char keeps bytes from 0x80 up from turning negative, and at() throws
  // if the text ends inside a character.
  const auto byte = [&](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(text.at(at))); };
  const char32_t first = byte(i);
  if (first < 0x80) return first;
  const int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. "║" is E2 95 91: 0x2, then 0x95, then 0x2551.
  char32_t c = first & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) c = (c << 6) | (byte(++i) & 0x3F);
  return c;
}

}  // namespace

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
    const std::string_view token = Token(notation, i);
    if (token == "CLS") {
      bytes += "\x1b[H\x1b[2J";
    } else if (token == "LE") {
      bytes += "\r\n";
    } else if (token == "NORMAL") {
      bytes += "\x1b[0m";
    } else if (token == "VERSION") {
      bytes += kVersion;
    } else if (token == "DATE") {
      bytes += kReleaseDate;
    } else {
      // A token that is no number makes stoi throw, so a misspelt word cannot pass unnoticed.
      const int colour = std::stoi(std::string(token));
      // Blink is stated each time, so none carries over from an earlier colour. Colour 28 is 12
      // blinking, ESC[91;5m; colour 3 gives ESC[36;25m.
      bytes += "\x1b[" + std::to_string(kForeground[colour % 16]) + (colour >= 16 ? ";5m" : ";25m");
    }
  }
  return bytes;
}

std::string GoldenScreen(const std::string& name) {
  const Bytes bytes = ReadFileBytes(std::string(GOLDEN_DIR) + "/" + name);
  // Stops at once rather than let a test compare against an empty screen.
  if (bytes.empty()) std::abort();
  return ExpandScreen(std::string(bytes.begin(), bytes.end()));
}

std::string BannerBytes() { return GoldenScreen("banner.screen"); }

// The message is put in as it stands, so it shows in whatever colour usage.screen leaves set.
std::string UsageStopBytes(std::string_view message) {
  return BannerBytes() + GoldenScreen("usage.screen") + std::string(message) + "\r\n\x1b[0m";
}

// Unlike UsageStopBytes, adds no line end or colour reset: the line must bring its own.
std::string FatalBytes(std::string_view line) { return BannerBytes() + std::string(line); }

std::string ExpandArt(std::string_view notation) {
  std::string bytes;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '\n') continue;
    if (notation[i] == '{') {
      const std::string_view token = Token(notation, i);
      if (token == "ESC") bytes += '\x1b';
      if (token == "CR") bytes += '\r';
      if (token == "LF") bytes += '\n';
      if (token == "CRLF") bytes += "\r\n";
      if (token == "EOF") bytes += '\x1a';
      if (token.size() == 3 && token[0] == 'x')
        bytes += static_cast<char>(std::stoi(std::string(token.substr(1)), nullptr, 16));
      continue;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(DecodeUtf8(notation, i));
    // A character that CP437 lacks has no byte to stand for, so the notation itself is wrong.
    if (!byte) std::abort();
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::string ArtNotation(std::string_view bytes) {
  std::string notation;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    // The pair is tested before a lone CR, or it would come out as "{CR}{LF}". The newline added
    // after it is only for reading; ExpandArt drops it.
    if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      notation += "{CRLF}\n";
      ++i;
    } else if (byte == 0x1B) {
      notation += "{ESC}";
    } else if (byte == 0x1A) {
      notation += "{EOF}";
    } else if (byte == '\r') {
      notation += "{CR}";
    } else if (byte == '\n') {
      // A bare newline would be lost on the way back, hence the token.
      notation += "{LF}";
    } else if (byte < 0x20 || byte == 0x7F || byte == '{') {
      // "{" is written as "{x7B}", since ExpandArt would take it for the start of a token.
      char hex[8];
      std::snprintf(hex, sizeof hex, "{x%02X}", byte);
      notation += hex;
    } else {
      AppendUtf8(notation, Cp437ToUnicode(byte));
    }
  }
  return notation;
}

}  // namespace zantobel::test
