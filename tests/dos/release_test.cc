// The DOS release archive, build/dos/ZANTOBEL.ZIP: the three files of one
// version, the manual as DOS text, FILE_ID.DIZ within its limits, and the
// same bytes from every builder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "console/version.h"
#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace zantobel::test {
namespace {

// What a local header or a central directory entry says of one file.
struct ArchiveEntry {
  std::string Name;
  std::uint32_t Crc32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t Size = 0;
  std::uint16_t DosTime = 0;
  std::uint16_t DosDate = 0;
  std::uint16_t ExtraLength = 0;
  std::uint16_t CommentLength = 0;       // central directory only
  std::uint32_t ExternalAttributes = 0;  // central directory only
  std::uint32_t LocalHeaderOffset = 0;   // where the file's local header starts
};

std::uint32_t Little(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

std::uint16_t Little16(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(Little(bytes, at, 2)); }

std::string NameAt(const Bytes& bytes, std::size_t at, std::size_t length) {
  if (at + length > bytes.size()) return "(past the end)";
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// The fields a local header and a central directory entry share, in the
// same order from at (byte 10 of a local header, 12 of a central directory
// entry); returns the length of the name.
std::uint16_t ReadSharedFields(const Bytes& bytes, std::size_t at, ArchiveEntry& entry) {
  entry.DosTime = Little16(bytes, at);
  entry.DosDate = Little16(bytes, at + 2);
  entry.Crc32 = Little(bytes, at + 4, 4);
  entry.CompressedSize = Little(bytes, at + 8, 4);
  entry.Size = Little(bytes, at + 12, 4);
  entry.ExtraLength = Little16(bytes, at + 18);
  return Little16(bytes, at + 16);
}

struct Archive {
  std::vector<ArchiveEntry> Central;
  std::vector<ArchiveEntry> Local;  // in the order they stand, from byte 0 to the central directory
};

// The archive's central directory, found from its end record, and the
// local headers that stand before it one after another.
Archive ReadArchive(const Bytes& bytes) {
  Archive archive;
  if (bytes.size() < 22 || Little(bytes, bytes.size() - 22, 4) != 0x06054b50) {
    ADD_FAILURE() << "no end record where a zip without a comment has it";
    return archive;
  }
  const std::size_t end_record = bytes.size() - 22;
  const std::uint32_t count = Little(bytes, end_record + 10, 2);
  const std::size_t central_start = Little(bytes, end_record + 16, 4);
  std::size_t at = central_start;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (Little(bytes, at, 4) != 0x02014b50) {
      ADD_FAILURE() << "entry " << i << " of the central directory is not one";
      return archive;
    }
    ArchiveEntry entry;
    const std::uint16_t name_length = ReadSharedFields(bytes, at + 12, entry);
    entry.CommentLength = Little16(bytes, at + 32);
    entry.ExternalAttributes = Little(bytes, at + 38, 4);
    entry.LocalHeaderOffset = Little(bytes, at + 42, 4);
    entry.Name = NameAt(bytes, at + 46, name_length);
    archive.Central.push_back(entry);
    at += 46u + name_length + entry.ExtraLength + entry.CommentLength;
  }
  EXPECT_EQ(at, end_record) << "the central directory does not end where the end record starts";
  for (at = 0; at < central_start && archive.Local.size() < count;) {
    if (Little(bytes, at, 4) != 0x04034b50) {
      ADD_FAILURE() << "no local header at byte " << at;
      return archive;
    }
    ArchiveEntry entry;
    EXPECT_EQ(Little16(bytes, at + 6) & 0x8, 0) << "a data descriptor follows the data at byte " << at;
    const std::uint16_t name_length = ReadSharedFields(bytes, at + 10, entry);
    entry.LocalHeaderOffset = static_cast<std::uint32_t>(at);
    entry.Name = NameAt(bytes, at + 30, name_length);
    archive.Local.push_back(entry);
    at += 30u + name_length + entry.ExtraLength + entry.CompressedSize;
  }
  EXPECT_EQ(at, central_start) << "the files' data does not end where the central directory starts";
  return archive;
}

std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The lines of a DOS text; a failure for any line end that is not CR LF,
// any byte that is not printable, a line that ends in a blank and a blank
// line at the end.
std::vector<std::string> DosLines(const Bytes& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      if (!line.empty() && line.back() == ' ') ADD_FAILURE() << "line " << lines.size() + 1 << " ends in a blank";
      lines.push_back(line);
      line.clear();
      ++i;
    } else if (text[i] < 0x20 || text[i] == 0x7F) {
      ADD_FAILURE() << "byte " << i << " is " << static_cast<int>(text[i]);
    } else {
      line += static_cast<char>(text[i]);
    }
  }
  EXPECT_EQ(line, "") << "the text does not end with CR LF";
  if (!lines.empty()) {
    EXPECT_NE(lines.back(), "") << "the text ends with a blank line";
  }
  return lines;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

#define SKIP_WITHOUT_DOS_PROGRAM()                 \
  if (std::string(ZANTOBEL_DOS_COM_BUILT).empty()) \
  GTEST_SKIP() << "the build makes no DOS program (ZANTOBEL_DOS is OFF)"

const std::vector<std::string> kArchivedFiles = {"ZANTOBEL.COM", "ZANTOBEL.DOC", "FILE_ID.DIZ"};

Bytes Staged(const std::string& name) { return ReadFileBytes(std::string(ZANTOBEL_DOS_STAGE) + "/" + name); }

TEST(DosRelease, ArchiveHoldsTheProgramAndItsTexts) {
  SKIP_WITHOUT_DOS_PROGRAM();
  const Archive archive = ReadArchive(ReadFileBytes(ZANTOBEL_DOS_ZIP));
  ASSERT_EQ(archive.Central.size(), kArchivedFiles.size());
  for (std::size_t i = 0; i < kArchivedFiles.size(); ++i) {
    SCOPED_TRACE(kArchivedFiles[i]);
    EXPECT_EQ(archive.Central[i].Name, kArchivedFiles[i]);
    const Bytes staged = Staged(kArchivedFiles[i]);
    EXPECT_EQ(archive.Central[i].Size, staged.size());
    EXPECT_EQ(archive.Central[i].Crc32, Crc32(staged));
  }
  EXPECT_EQ(Staged("ZANTOBEL.COM"), ReadFileBytes(ZANTOBEL_DOS_COM_BUILT));

  const Bytes manual = Staged("ZANTOBEL.DOC");
  const std::vector<std::string> manual_lines = DosLines(manual);
  EXPECT_GT(manual_lines.size(), 100u);
  for (std::size_t i = 0; i < manual_lines.size(); ++i) EXPECT_LE(manual_lines[i].size(), 79u) << "line " << i + 1;
  // The manual page's DOS text, of this version.
  EXPECT_NE(Text(manual).find(std::string("ZANTOBEL ") + kVersion), std::string::npos);
  EXPECT_NE(Text(manual).find("ZANTOBEL.COM @R INFO.ANS INFO.ANS -ap"), std::string::npos);
  EXPECT_NE(Text(manual).find("$$$"), std::string::npos);
  EXPECT_NE(Text(manual).find("Runtime error 002 at ConvertTemplate."), std::string::npos);
  EXPECT_EQ(Text(manual).find("ZANTOBEL_DRIVE_C"), std::string::npos);

  const std::vector<std::string> description_lines = DosLines(Staged("FILE_ID.DIZ"));
  EXPECT_LE(description_lines.size(), 10u);
  for (std::size_t i = 0; i < description_lines.size(); ++i)
    EXPECT_LE(description_lines[i].size(), 45u) << "line " << i + 1;
  ASSERT_FALSE(description_lines.empty());
  EXPECT_EQ(description_lines[0].rfind(std::string("ZANTOBEL v") + kVersion + " ", 0), 0u);
}

// ZANTOBEL.COM stays within 32 KB (32,768 bytes): whatever the core or the
// DOS platform adds must make room for itself.
TEST(DosRelease, ProgramFitsIn32KB) {
  SKIP_WITHOUT_DOS_PROGRAM();
  EXPECT_LE(ReadFileBytes(ZANTOBEL_DOS_COM_BUILT).size(), 32u * 1024);
}

// The texts' writer makes DOS text of whatever groff or a template gives
// it: the blanks at line ends and the blank lines at the end dropped, CR LF
// line ends; a line too wide, too many lines or a byte DOS does not show
// as the text means it is refused, with exit status 1.
TEST(DosRelease, TextWriterMakesDosText) {
  TempDir dir;
  RunOptions options;
  options.Binary = ZANTOBEL_DOS_TEXT;
  dir.Write("in.txt", "ZANTOBEL  \n  indented line \n\nend\n \n\n");
  ASSERT_EQ(RunProgram(dir.Root, {"15", "4", "in.txt", "out.txt"}, options).ExitStatus, 0);
  EXPECT_EQ(dir.Read("out.txt"), "ZANTOBEL\r\n  indented line\r\n\r\nend\r\n");
  struct Refused {
    const char* Columns;
    const char* MaxLines;
    const char* Input;
  };
  for (const Refused& refused :
       {Refused{"14", "0", "  indented line\n"}, Refused{"15", "1", "one\ntwo\n"}, Refused{"15", "0", "tab\there\n"},
        Refused{"15", "0", "CR LF\r\n"}, Refused{"15", "0", "\xE2\x95\x91 UTF-8\n"}}) {
    SCOPED_TRACE(refused.Input);
    dir.Write("refused.txt", refused.Input);
    EXPECT_EQ(
        RunProgram(dir.Root, {refused.Columns, refused.MaxLines, "refused.txt", "refused.out"}, options).ExitStatus, 1);
  }
}

// The release date of version.h, "22-Dec-2026", as DOS dates a file.
std::uint16_t ReleaseDosDate() {
  const std::string date = kReleaseDate;
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = static_cast<int>(months.find(date.substr(3, 3)) / 3 + 1);
  return static_cast<std::uint16_t>(((std::stoi(date.substr(7)) - 1980) << 9) | (month << 5) |
                                    std::stoi(date.substr(0, 2)));
}

// Every builder makes the same bytes: each file dated at 12:00:00 of the
// release day (so no time zone moves it to another day), no extra fields
// (they would hold the builder's times, user and group), and the same file
// mode whatever the builder's umask.
TEST(DosRelease, ArchiveIsTheSameFromEveryBuilder) {
  SKIP_WITHOUT_DOS_PROGRAM();
  const Archive archive = ReadArchive(ReadFileBytes(ZANTOBEL_DOS_ZIP));
  ASSERT_EQ(archive.Central.size(), kArchivedFiles.size());
  ASSERT_EQ(archive.Local.size(), kArchivedFiles.size());
  constexpr std::uint16_t kNoon = 12 << 11;  // hours << 11 | minutes << 5 | seconds / 2
  for (std::size_t i = 0; i < kArchivedFiles.size(); ++i) {
    SCOPED_TRACE(kArchivedFiles[i]);
    const ArchiveEntry& central = archive.Central[i];
    const ArchiveEntry& local = archive.Local[i];
    for (const ArchiveEntry* entry : {&local, &central}) {
      SCOPED_TRACE(entry == &local ? "local header" : "central directory");
      EXPECT_EQ(entry->Name, kArchivedFiles[i]);
      EXPECT_EQ(entry->DosTime, kNoon);
      EXPECT_EQ(entry->DosDate, ReleaseDosDate());
      EXPECT_EQ(entry->ExtraLength, 0);
    }
    EXPECT_EQ(central.CommentLength, 0);
    EXPECT_EQ(central.ExternalAttributes, 0100644u << 16) << "a regular file, rw-r--r--, no DOS attributes";
    EXPECT_EQ(central.LocalHeaderOffset, local.LocalHeaderOffset);
    EXPECT_EQ(central.Crc32, local.Crc32);
    EXPECT_EQ(central.CompressedSize, local.CompressedSize);
    EXPECT_EQ(central.Size, local.Size);
  }
}

}  // namespace
}  // namespace zantobel::test
