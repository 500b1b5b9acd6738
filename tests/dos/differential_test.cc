// The DOS program against the Linux build, on 2,000 generated runs: boards
// with callers, status files and templates made from a fixed seed, and
// command lines that reach every stop. Both programs run every case in
// copies of the same tree; they must leave the same files, byte for byte,
// the same exit status (DOS's ERRORLEVEL, tested exactly), the same runtime
// error line on standard output, and the same text screen (the Linux
// console's output laid out on the PC's 80x25 screen).
//
// The cases keep to what both systems name alike: 8.3 names, command tails
// under DOS's 126 characters without the batch file's special characters
// (%, <, >, |), drive letters only in full paths, no device that waits for
// input. The shards are separate DOSBox sessions that ctest runs in parallel.
// ZANTOBEL_DIFFERENTIAL_SEED=N in the environment draws other cases.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "dos/dosbox_session.h"
#include "e2e/bbs_directory.h"
#include "template/code_table.h"

namespace zantobel::test {
namespace {

constexpr int kShards = 4;
constexpr int kRunsPerShard = 500;
constexpr int kRunsPerBoard = 5;
constexpr int kBoardsPerGroup = 20;  // board directories per directory: DOSBox slows down in crowded ones
constexpr std::uint32_t kSeed = 20261224;

// Draws from a seeded std::mt19937, whose numbers the standard fixes, with
// arithmetic of its own (the standard distributions differ between libraries).
struct Draw {
  std::mt19937 Random;
  unsigned Below(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(Random() % n); }
  bool Percent(unsigned p) { return Below(100) < p; }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Random()); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<unsigned>(items.size()))];
  }
};

std::string InRandomCase(Draw& draw, const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z' && draw.Percent(50)) c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A value for a text field: mostly what a caller types, sometimes any byte,
// its length byte now and then past the field's room or past 40.
void PutText(Draw& draw, UserRecord& record, const FieldSource& field) {
  const std::size_t room = FieldRoom(field);
  const unsigned length = draw.Percent(15) ? draw.Byte() : draw.Below(static_cast<unsigned>(room));
  record.Bytes[field.Offset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 1; i <= length && field.Offset + i < record.Bytes.size(); ++i) {
    const unsigned kind = draw.Below(100);
    std::uint8_t c = static_cast<std::uint8_t>(' ' + draw.Below(95));
    if (kind >= 80 && kind < 92) c = static_cast<std::uint8_t>(0x80 + draw.Below(128));
    if (kind >= 92) c = draw.Byte();  // ESC, CR, 0x1A, @ and all
    record.Bytes[field.Offset + i] = c;
  }
}

std::int32_t Number(Draw& draw) {
  static const std::vector<std::int64_t> kEdges = {
      0,   1,    -1,    2,      3,     7,      8,     10,        99,        100,        127, 128, 255, 256,
      999, 1000, 32767, -32768, 65535, 100000, 99999, INT32_MAX, INT32_MIN, 1000000000, -5,  87,  3};
  if (draw.Percent(60)) return static_cast<std::int32_t>(draw.Pick(kEdges));
  return static_cast<std::int32_t>(draw.Random() >> draw.Below(32));
}

void PutNumber(Draw& draw, UserRecord& record, const FieldSource& field) {
  const std::int32_t value = Number(draw);
  switch (field.Type) {
    case FieldType::kU8:
      PutU8(record.Bytes, field.Offset, static_cast<std::uint8_t>(value));
      break;
    case FieldType::kS16:
      PutS16(record.Bytes, field.Offset, static_cast<std::int16_t>(value));
      break;
    case FieldType::kS32:
      PutS32(record.Bytes, field.Offset, value);
      break;
    case FieldType::kSexCharacter:
      PutU8(record.Bytes, field.Offset, draw.Pick(std::vector<std::uint8_t>{'M', 'm', 'F', 'f', 0, 'x'}));
      break;
    case FieldType::kText:
      PutText(draw, record, field);
      break;
  }
}

UserRecord Caller(Draw& draw) {
  UserRecord record;
  if (draw.Percent(25)) {
    for (std::uint8_t& byte : record.Bytes) byte = draw.Byte();
    return record;
  }
  for (const CodeEntry& entry : CodeTable()) {
    PutNumber(draw, record, entry.Source);
    if (entry.ShownAs == Rendering::kRatio) PutNumber(draw, record, entry.Divisor);
  }
  return record;
}

std::string Template(Draw& draw) {
  static const std::string kNotCodes = "@!M ~x#*9";
  std::string codes;
  for (const CodeEntry& entry : CodeTable()) codes += entry.Code;
  std::string bytes;
  const unsigned tokens = draw.Percent(10) ? 200 + draw.Below(800) : draw.Below(60);
  for (unsigned t = 0; t < tokens; ++t) {
    const unsigned kind = draw.Below(100);
    if (kind < 25) {
      for (unsigned i = 0, n = 1 + draw.Below(12); i < n; ++i) bytes += static_cast<char>('A' + draw.Below(58));
    } else if (kind < 35) {
      for (unsigned i = 0, n = 1 + draw.Below(5); i < n; ++i) bytes += static_cast<char>(0x80 + draw.Below(128));
    } else if (kind < 60) {
      bytes += '@';
      const unsigned which = draw.Below(10);
      char code = codes[draw.Below(static_cast<unsigned>(codes.size()))];
      if (which < 2 && code >= 'A' && code <= 'Z') code = static_cast<char>(code - 'A' + 'a');
      if (which == 8) code = kNotCodes[draw.Below(static_cast<unsigned>(kNotCodes.size()))];
      if (which == 9) code = static_cast<char>(draw.Byte());
      bytes += code;
    } else if (kind < 72) {
      bytes += "\x1b[";
      if (!draw.Percent(15)) bytes += std::to_string(draw.Percent(70) ? draw.Below(30) : draw.Below(300));
      if (draw.Percent(5)) bytes.insert(bytes.size() - 1, 1, '0');  // a leading zero moves the letter on
      bytes += "ABCD"[draw.Below(4)];
    } else if (kind < 77) {
      bytes += "\x1b[" + std::to_string(1 + draw.Below(25)) + ";" + std::to_string(1 + draw.Below(80)) +
               (draw.Percent(50) ? "H" : "f");
    } else if (kind < 85) {
      bytes += draw.Pick(std::vector<std::string>{"\x1b[0m", "\x1b[1;33m", "\x1b[0;1;44;37m", "\x1b[5m", "\x1b[0mB",
                                                  "\x1b[s", "\x1b[u", "\x1b[2J", "\x1b[K", "\x1b[1;3"});
    } else if (kind < 95) {
      bytes += "\r\n";
    } else if (kind < 97) {
      bytes += static_cast<char>(draw.Below(32));
    } else if (kind < 98) {
      bytes += '\x1a';
    } else {
      bytes += draw.Percent(50) ? "@" : "\x1b";
    }
  }
  if (draw.Percent(3)) bytes += '@';  // a code cut off by the end of the file
  return bytes;
}

std::string UserNumberWord(Draw& draw, unsigned users) {
  const unsigned valid = users > 1 ? 1 + draw.Below(users - 1) : 1;
  const unsigned kind = draw.Below(100);
  if (kind < 72) return std::to_string(valid);
  if (kind < 76) {
    char hex[16];
    std::snprintf(hex, sizeof hex, draw.Percent(50) ? "$%x" : "$0%X", valid);
    return hex;
  }
  if (kind < 79) return Numbered("+", valid);
  if (kind < 82) return std::to_string(65536 + valid);
  if (kind < 86) return std::to_string(users + draw.Below(3));  // at or past the end
  return draw.Pick(std::vector<std::string>{"0", "abc", "-1", "-", "$", "12x", "2147483648", "2147483647", "$FFFFFFFF",
                                            "$100000000", "-32768", "1e2", "00001", "+", "$g", "1;2", "=1", "1,"});
}

struct Case {
  std::string HostDirectory;  // the board, relative to the drive's root
  std::string DosDirectory;
  std::string Tail;
};

// The seed: kSeed, or $ZANTOBEL_DIFFERENTIAL_SEED to explore other cases.
std::uint32_t Seed() {
  const char* seed = std::getenv("ZANTOBEL_DIFFERENTIAL_SEED");
  return seed != nullptr ? static_cast<std::uint32_t>(std::stoul(seed)) : kSeed;
}

// Writes the shard's boards under root and returns its runs.
std::vector<Case> GenerateShard(int shard, const TempDir& root) {
  Draw draw{std::mt19937(Seed() + static_cast<std::uint32_t>(shard))};
  std::vector<Case> cases;
  for (int board = 0; static_cast<int>(cases.size()) < kRunsPerShard; ++board) {
    const std::string group = Numbered("G", static_cast<std::size_t>(board / kBoardsPerGroup));
    const std::string name = Numbered("B", static_cast<std::size_t>(board % kBoardsPerGroup));
    const std::string host = group + "/" + name;
    const std::string dos = "\\" + group + "\\" + name;
    std::filesystem::create_directories(root.Path(host));
    const std::string at = host + "/";

    const unsigned users = draw.Percent(3) ? 0 : draw.Percent(5) ? 1 : 2 + draw.Below(6);
    std::vector<UserRecord> records;
    for (unsigned u = 0; u < users; ++u) records.push_back(Caller(draw));
    WriteBoard(root, host, records);
    root.MakeDirectory(at + "ART");
    if (draw.Percent(30)) root.MakeDirectory(at + "AFILES/SUB");
    if (draw.Percent(10)) {
      Bytes partial = UserFileBytes(records);
      for (unsigned i = 0, n = 1 + draw.Below(2088); i < n; ++i) partial.push_back(draw.Byte());
      root.Write(at + "DATA/USER.LST", partial);
    }
    const unsigned status = draw.Below(150);
    if (status < 8) {
      const std::string c = draw.Percent(50) ? "C:" : "c:";
      root.Write(at + "STATUS.DAT",
                 StatusFileBytes(InRandomCase(draw, c + dos + "\\DATA\\"), InRandomCase(draw, c + dos + "\\AFILES\\")));
    } else if (status < 11) {
      root.Write(at + "STATUS.DAT", StatusFileBytes("DATA\\", ""));
    } else if (status < 14) {
      std::filesystem::remove(root.Path(at + "STATUS.DAT"));
    } else if (status < 17) {
      Bytes short_status = StatusFileBytes("DATA\\", "AFILES\\");
      short_status.resize(draw.Below(5666));
      root.Write(at + "STATUS.DAT", short_status);
    } else if (status < 20) {
      root.Write(at + "STATUS.DAT", StatusFileBytes("NODATA\\", "AFILES\\"));
    } else if (status < 23) {
      root.Write(at + "STATUS.DAT", StatusFileBytes("DATA", "AFILES\\"));
      if (draw.Percent(50)) root.Write(at + "DATAUSER.LST", UserFileBytes(records));
    } else if (status < 26) {
      root.Write(at + "STATUS.DAT", StatusFileBytes("DATA\\", "NOAFILES\\"));
    } else if (status < 28) {
      Bytes two = StatusFileBytes("DATA\\", "AFILES\\");
      const Bytes second = StatusFileBytes("NODATA\\", "NOAFILES\\");
      two.insert(two.end(), second.begin(), second.end());
      root.Write(at + "STATUS.DAT", two);
    } else if (status < 30) {
      std::filesystem::remove(root.Path(at + "DATA/USER.LST"));
    } else if (status < 31) {
      std::filesystem::remove(root.Path(at + "DATA/USER.LST"));
      root.MakeDirectory(at + "DATA/USER.LST");
    } else if (status < 34) {
      // Paths through "." and "..", back into this board.
      root.Write(at + "STATUS.DAT", StatusFileBytes("..\\" + name + "\\DATA\\", ".\\AFILES\\"));
    } else if (status < 36) {
      // No separator: the screen "O12.ANS" becomes "XO12.ANS" beside the afiles directory.
      root.Write(at + "STATUS.DAT", StatusFileBytes("DATA\\", "X"));
    }
    for (int t = 0; t < 3; ++t) root.Write(at + Numbered("T", static_cast<std::size_t>(t)) + ".ANS", Template(draw));

    for (int r = 0; r < kRunsPerBoard && static_cast<int>(cases.size()) < kRunsPerShard; ++r) {
      const std::string output = Numbered("O", cases.size()) + ".ANS";
      std::vector<std::string> words;
      words.push_back(UserNumberWord(draw, users));
      words.push_back(draw.Percent(88) ? InRandomCase(draw, Numbered("T", draw.Below(3)) + ".ANS")
                                       : draw.Pick(std::vector<std::string>{"MISSING.ANS", "ART", "NUL", "nul.txt",
                                                                            "ART\\NUL", "T9.ANS", "DATA\\USER.LST"}));
      words.push_back(draw.Percent(90) ? output : draw.Percent(80) ? "SUB\\" + output : "SUB");
      if (draw.Percent(40)) {
        words.push_back(draw.Pick(std::vector<std::string>{"-a", "-p", "-ap", "-PA", "/p", "pa", "-x", "A", "-", "-ax",
                                                           "/A/P", "-pq", "xyz"}));
      }
      if (draw.Percent(8)) words.push_back(draw.Pick(std::vector<std::string>{"extra", "-p", "1"}));
      if (draw.Percent(6)) words.resize(draw.Below(3));
      if (draw.Percent(20)) root.Write(at + "AFILES/" + output, Template(draw));  // the previous screen
      // Words apart by a blank mostly, by other characters of code 0x20 or below now and
      // then: those that DOSBox's batch files pass on (it drops the other control characters).
      std::string tail;
      for (const std::string& word : words) {
        if (!tail.empty())
          tail += draw.Percent(85) ? " " : draw.Pick(std::vector<std::string>{"  ", "\t", " \t ", "\x1b", "\b"});
        tail += word;
      }
      cases.push_back({host, dos, tail});
    }
  }
  return cases;
}

class Differential : public testing::TestWithParam<int> {};

TEST_P(Differential, DosProgramAgainstLinuxBuild) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  const std::vector<Case> cases = GenerateShard(GetParam(), session.Root);
  TempDir linux_root;
  std::filesystem::copy(session.Root.Root, linux_root.Root,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(linux_root.Path("RUNS"));
  RunOptions options;
  options.Environment = {{"ZANTOBEL_DRIVE_C", linux_root.Root}};
  std::vector<ProgramRun> linux_runs;
  for (const Case& c : cases) {
    // The Linux build joins its arguments with blanks and splits them again as DOS does.
    std::vector<std::string> words;
    for (std::size_t start = 0; start < c.Tail.size();) {
      const std::size_t end = std::min(c.Tail.find(' ', start), c.Tail.size());
      words.push_back(c.Tail.substr(start, end - start));
      start = end + 1;
    }
    linux_runs.push_back(RunProgram(linux_root.Path(c.HostDirectory), words, options));
    session.Add(Program(c.DosDirectory, c.Tail, linux_runs.back().ExitStatus));
  }
  const std::vector<DosRunResult> results = session.Run(240);
  ASSERT_EQ(results.size(), cases.size());

  int differing = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string console, line;
    SplitRuntimeErrorLine(linux_runs[i].Console, console, line);
    const testing::AssertionResult screen = ScreenShows(results[i], console);
    if (results[i].ExitCodeMatches && results[i].Output == line && screen) continue;
    if (++differing > 5) continue;
    ADD_FAILURE() << "run " << i << " in " << cases[i].DosDirectory << ": ZANTOBEL.COM " << cases[i].Tail
                  << "\nERRORLEVEL: " << results[i].ExitCodeFound << ", the Linux build's exit status "
                  << linux_runs[i].ExitStatus << "\nstandard output: \"" << results[i].Output
                  << "\", the Linux build's line \"" << line << "\"\n"
                  << (screen ? "the screens agree" : screen.message());
  }
  EXPECT_EQ(differing, 0) << "runs in which the DOS program and the Linux build differ";

  const std::map<std::string, std::string> dos_files = Files(session.Root.Root);
  const std::map<std::string, std::string> linux_files = Files(linux_root.Root);
  int files_differing = 0;
  for (const auto& [path, bytes] : linux_files) {
    const auto dos = dos_files.find(path);
    if (dos != dos_files.end() && dos->second == bytes) continue;
    if (++files_differing > 5) continue;
    ADD_FAILURE() << path << ": the Linux build left " << bytes.size() << " bytes:\n"
                  << ArtNotation(bytes.substr(0, 600)) << "\n"
                  << (dos == dos_files.end() ? "and DOS left no such file"
                                             : "and DOS " + std::to_string(dos->second.size()) + " bytes:\n" +
                                                   ArtNotation(dos->second.substr(0, 600)));
  }
  for (const auto& [path, bytes] : dos_files) {
    if (linux_files.count(path) == 0 && ++files_differing <= 5)
      ADD_FAILURE() << path << ": DOS left it and the Linux build did not (" << bytes.size() << " bytes)";
  }
  EXPECT_EQ(files_differing, 0) << "files in which the two differ";
  // The generator reaches the stops and errors, and conversions often.
  std::map<std::string, int> outcomes;
  for (const ProgramRun& run : linux_runs) {
    const std::size_t message = run.Console.rfind("\x1b[91;5m");
    const std::size_t fatal = run.Console.rfind("Runtime error ");
    ++outcomes[fatal != std::string::npos     ? run.Console.substr(fatal)
               : message != std::string::npos ? run.Console.substr(message)
                                              : "converted"];
  }
  EXPECT_GE(outcomes.size(), 8u);
  EXPECT_GE(outcomes["converted"], kRunsPerShard * 2 / 5);
}

INSTANTIATE_TEST_SUITE_P(Shards, Differential, testing::Range(0, kShards));

}  // namespace
}  // namespace zantobel::test
