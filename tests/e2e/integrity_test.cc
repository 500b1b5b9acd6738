// The program's check of its own code and read-only data: every built
// binary passes, also once packaged (stripped, with a debug link, execute
// only); a copy with one changed byte of code or read-only data warns and stops.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "console/version.h"
#include "e2e/bbs_directory.h"
#include "main/integrity.h"
#include "platform/posix/elf_segments.h"
#include "stamping.h"

namespace zantobel::test {
namespace {

const std::string kCorruptedLine =
    ExpandScreen("{28}The ZANTOBEL program file has been corrupted. Please install it again.{LE}{NORMAL}");

std::string WriteProgram(const BbsDirectory& bbs, const Bytes& bytes, mode_t mode = 0755) {
  const std::string program = bbs.Dir.Path("zantobel-copy");
  std::remove(program.c_str());
  WriteFileBytes(program, bytes);
  chmod(program.c_str(), mode);
  return program;
}

ProgramRun RunCopy(const BbsDirectory& bbs, const std::string& program, bool unprivileged = false) {
  RunOptions options;
  options.Binary = program;
  options.AsUnprivilegedUser = unprivileged;
  return bbs.Run({"1", "info.ans", "out.ans"}, options);
}

// The file offset of text in the program's bytes.
std::size_t OffsetOf(const Bytes& program, std::string_view text) {
  const auto found = std::search(program.begin(), program.end(), text.begin(), text.end());
  EXPECT_NE(found, program.end()) << text;
  return static_cast<std::size_t>(found - program.begin());
}

// The file offset of a function's code or an object's data, from the symbol
// table (nm) and the program headers. The name is matched whole ("kUsage"
// is not "kUsageTexts"), with what nm writes before it where that is given.
std::size_t OffsetOfFunction(const Bytes& program, const char* name) {
  const std::string command = std::string("nm --defined-only -C ") + ZANTOBEL_BINARY + " | grep -F '" + name + "'";
  std::FILE* nm = popen(command.c_str(), "r");
  unsigned long long address = 0;
  bool found = false;
  char line[4096];
  while (nm != nullptr && !found && std::fgets(line, sizeof line, nm) != nullptr) {
    const std::string_view text(line);
    const std::size_t at = text.find(name);
    const std::size_t after = at + std::strlen(name);
    found = at != std::string_view::npos &&
            (after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_')) &&
            std::sscanf(line, "%llx", &address) == 1;
  }
  if (nm != nullptr) pclose(nm);
  EXPECT_TRUE(found) << command;
  const std::optional<ProgramSegments> segments = ReadOnlySegmentsOfFile(program);
  for (std::size_t i = 0; segments && i < segments->Count; ++i) {
    const ProgramSegment& segment = segments->Segment[i];
    if (address >= segment.Address && address < segment.Address + segment.Bytes.size()) {
      return static_cast<std::size_t>(segment.FileOffset + (address - segment.Address));
    }
  }
  ADD_FAILURE() << name << " is in no read-only segment";
  return 0;
}

TEST(Integrity, PackagedCopiesPass) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
  const std::string copy = bbs.CopyOfProgram();
  const struct {
    const char* Name;
    std::string Command;  // changes copy; empty for the copy as built
    bool ExecuteOnly;
  } cases[] = {
      {"as built", "", false},
      {"stripped", "strip " + copy, false},
      {"stripped as dh_strip does", "strip --remove-section=.comment --remove-section=.note --strip-unneeded " + copy,
       false},
      {"with a debug link",
       "objcopy --only-keep-debug " + copy + " " + copy + ".debug && objcopy --add-gnu-debuglink=" + copy + ".debug " +
           copy,
       false},
      {"execute-only, run by another user", "chmod 0111 " + copy, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::copy_file(ZANTOBEL_BINARY, copy, std::filesystem::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0755);
    if (!c.Command.empty()) {
      ASSERT_EQ(std::system(c.Command.c_str()), 0) << c.Command;
    }
    std::remove(bbs.Dir.Path("AFILES/out.ans").c_str());
    const ProgramRun run = RunCopy(bbs, copy, c.ExecuteOnly);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, BannerBytes());
    EXPECT_EQ(bbs.Screen(), "ok");
  }
}

TEST(Integrity, OneChangedByteOfCodeOrReadOnlyDataIsCaught) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  const Bytes original = ReadFileBytes(ZANTOBEL_BINARY);
  const struct {
    const char* Name;
    std::size_t Offset;
  } cases[] = {
      {"ELF header padding, which the loader ignores", 9},
      {"the ELF header's last padding byte", 15},
      {"code run only after the check", OffsetOfFunction(original, "T zantobel::RenderRatio") + 7},
      {"read-only data: the usage screen's text", OffsetOf(original, "Correct command line syntax")},
      {"the stamp", FindSingleStamp(original).value()},
  };
  for (const auto& c : cases) {
    for (unsigned flip : {0x01u, 0x80u}) {
      SCOPED_TRACE(c.Name);
      Bytes copy = original;
      copy[c.Offset] = static_cast<std::uint8_t>(copy[c.Offset] ^ flip);
      const ProgramRun run = RunCopy(bbs, WriteProgram(bbs, copy));
      EXPECT_EQ(run.ExitStatus, 0);
      EXPECT_EQ(run.Console, kCorruptedLine);
      EXPECT_FALSE(bbs.HasScreen());
    }
  }
}

TEST(Integrity, TablesOfTextsAreCovered) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  const Bytes original = ReadFileBytes(ZANTOBEL_BINARY);
  // Each table of texts starts with its entries: where the entry's text ends
  // (two bytes), then its fields. The first stop's message, "Invalid user
  // number #0", ends at 22; the banner's first part is yellow (14).
  const std::size_t first_end = OffsetOfFunction(original, "zantobel::(anonymous namespace)::kStopMessages");
  ASSERT_EQ(original[first_end], 22);
  const std::size_t first_colour = OffsetOfFunction(original, "zantobel::(anonymous namespace)::kBanner") + 2;
  ASSERT_EQ(original[first_colour], 14);
  const struct {
    const char* Name;
    std::size_t Offset;
  } cases[] = {
      {"where a message ends in the table of stops", first_end},
      {"a colour in the banner's table", first_colour},
      {"the banner's version", OffsetOf(original, std::string("ZANTOBEL v") + kVersion) + 10},
      {"the table of the usage screen", OffsetOfFunction(original, "zantobel::(anonymous namespace)::kUsage") + 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes copy = original;
    copy[c.Offset] = static_cast<std::uint8_t>(copy[c.Offset] ^ 0x01);
    const ProgramRun run = RunCopy(bbs, WriteProgram(bbs, copy));
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, kCorruptedLine);
    EXPECT_FALSE(bbs.HasScreen());
  }

  // No table of the program's own is left in data that is relocated at load
  // time, where the check cannot compare it with the file.
  const std::string command =
      std::string("objdump -t -C ") + ZANTOBEL_BINARY + " | grep -F .data.rel.ro | grep -F zantobel::";
  std::FILE* objdump = popen(command.c_str(), "r");
  ASSERT_NE(objdump, nullptr);
  std::string relocated;
  char line[512];
  while (std::fgets(line, sizeof line, objdump) != nullptr) relocated += line;
  pclose(objdump);
  EXPECT_EQ(relocated, "");
}

// The file offset of the dynamic entry with tag, from the program headers.
std::size_t OffsetOfDynamicEntry(const Bytes& program, std::uint64_t tag) {
  const std::optional<ProgramSegments> segments = ReadOnlySegmentsOfFile(program);
  const std::span<const std::uint8_t> dynamic = segments ? segments->LoaderTables : std::span<const std::uint8_t>();
  for (std::size_t at = 0; at + 16 <= dynamic.size(); at += 16) {
    std::uint64_t entry_tag = 0;
    for (int i = 7; i >= 0; --i) entry_tag = entry_tag << 8 | dynamic[at + static_cast<std::size_t>(i)];
    if (entry_tag == tag) return static_cast<std::size_t>(dynamic.data() - program.data()) + at;
  }
  ADD_FAILURE() << "no dynamic entry with tag " << tag;
  return 0;
}

// Whether a run crashed: killed by the signal, or in a sanitizer build
// caught by the sanitizer, which reports it and ends the run with status 1.
bool Crashed(const ProgramRun& run) {
#if defined(__SANITIZE_ADDRESS__)
  if (run.ExitStatus == 1) return true;
#endif
  return run.Signal != 0;
}

// The loader runs the static constructors by the dynamic section's entries
// for the list of them and its size, and the destructors likewise: a flipped
// bit there could skip them and leave a program that seems whole. Every
// flip of such a tag or size ends before any file is touched: with the
// warning (and perhaps a crash at the exit, in the destructors), or in a
// crash at load, before a word is written.
TEST(Integrity, ChangedEntriesOfTheConstructorListsAreCaught) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  const Bytes original = ReadFileBytes(ZANTOBEL_BINARY);
  constexpr std::uint64_t kInitArray = 25, kFiniArray = 26, kInitArraySize = 27, kFiniArraySize = 28;
  const struct {
    const char* Name;
    std::size_t Offset;
  } cases[] = {
      {"DT_INIT_ARRAY's tag", OffsetOfDynamicEntry(original, kInitArray)},
      {"DT_INIT_ARRAYSZ's tag", OffsetOfDynamicEntry(original, kInitArraySize)},
      {"DT_INIT_ARRAYSZ's value", OffsetOfDynamicEntry(original, kInitArraySize) + 8},
      {"DT_FINI_ARRAY's tag", OffsetOfDynamicEntry(original, kFiniArray)},
      {"DT_FINI_ARRAYSZ's tag", OffsetOfDynamicEntry(original, kFiniArraySize)},
      {"DT_FINI_ARRAYSZ's value", OffsetOfDynamicEntry(original, kFiniArraySize) + 8},
  };
  RunOptions options;
  options.Binary = bbs.Dir.Path("zantobel-copy");
  options.Environment = {{"ASAN_OPTIONS", "symbolize=0"}};  // a sanitizer build's crash report, quickly
  int warned = 0;
  for (const auto& c : cases) {
    for (std::size_t bit = 0; bit < 64; ++bit) {
      SCOPED_TRACE(std::string(c.Name) + ", bit " + std::to_string(bit));
      Bytes copy = original;
      copy[c.Offset + bit / 8] = static_cast<std::uint8_t>(copy[c.Offset + bit / 8] ^ (1u << (bit % 8)));
      ASSERT_EQ(WriteProgram(bbs, copy), options.Binary);
      const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
      const bool warned_here = run.Console == kCorruptedLine;
      EXPECT_TRUE(warned_here || (Crashed(run) && run.Console.empty())) << run.Console;
      EXPECT_TRUE(run.ExitStatus == 0 ? warned_here : Crashed(run)) << run.ExitStatus;
      if (warned_here) ++warned;
      EXPECT_TRUE(bbs.Dir.List("AFILES").empty());
      std::remove(bbs.Dir.Path("AFILES/out.ans").c_str());
    }
  }
  // Most flips leave a program that starts: the check is what stops it.
  EXPECT_GT(warned, 64);
}

TEST(Integrity, StampingRepairsTheCheck) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  Bytes copy = ReadFileBytes(ZANTOBEL_BINARY);
  copy[OffsetOf(copy, "Correct command line syntax")] ^= 0x20;
  const std::string program = WriteProgram(bbs, copy);
  ASSERT_EQ(RunCopy(bbs, program).Console, kCorruptedLine);
  ASSERT_EQ(std::system((std::string(ZANTOBEL_STAMP) + " " + program).c_str()), 0);
  EXPECT_EQ(RunCopy(bbs, program).Console, BannerBytes());
}

TEST(Integrity, StampingRefusesAFileWithoutExactlyOneMarker) {
  BbsDirectory bbs;
  const Bytes original = ReadFileBytes(ZANTOBEL_BINARY);
  const std::size_t value = FindSingleStamp(original).value();
  const Bytes marker(original.begin() + static_cast<std::ptrdiff_t>(value - kStampMarkerSize),
                     original.begin() + static_cast<std::ptrdiff_t>(value));
  Bytes twice = original;
  twice.insert(twice.end(), marker.begin(), marker.end());
  twice.resize(twice.size() + kStampValueSize, 0);
  Bytes none = original;
  none[value - 1] ^= 0xFF;
  for (const Bytes* bytes : {&twice, &none}) {
    const std::string program = WriteProgram(bbs, *bytes);
    EXPECT_NE(std::system((std::string(ZANTOBEL_STAMP) + " " + program + " 2>/dev/null").c_str()), 0);
    EXPECT_EQ(ReadFileBytes(program), *bytes);
  }
  EXPECT_EQ(FindSingleStamp(twice), std::nullopt);
  EXPECT_EQ(FindSingleStamp(none), std::nullopt);
}

}  // namespace
}  // namespace zantobel::test
