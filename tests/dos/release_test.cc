// The DOS release archive, build/dos/ZANTOBEL.ZIP: the three files of one
// version, the manual as DOS text, FILE_ID.DIZ within its limits.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "console/version.h"

namespace zantobel::test {
namespace {

struct ArchiveEntry {
  std::string Name;
  std::uint32_t Crc32;
  std::uint32_t Size;
  std::uint16_t DosDate;
};

std::uint32_t Little(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// The entries of the archive's central directory, found from its end record.
std::vector<ArchiveEntry> CentralDirectory(const Bytes& archive) {
  std::vector<ArchiveEntry> entries;
  if (archive.size() < 22 || Little(archive, archive.size() - 22, 4) != 0x06054b50) {
    ADD_FAILURE() << "no end record where a zip without a comment has it";
    return entries;
  }
  const std::uint32_t count = Little(archive, archive.size() - 22 + 10, 2);
  std::size_t at = Little(archive, archive.size() - 22 + 16, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (Little(archive, at, 4) != 0x02014b50) {
      ADD_FAILURE() << "entry " << i << " of the central directory is not one";
      return entries;
    }
    const std::size_t name_length = Little(archive, at + 28, 2);
    ArchiveEntry entry;
    entry.Name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 46),
                      archive.begin() + static_cast<std::ptrdiff_t>(at + 46 + name_length));
    entry.Crc32 = Little(archive, at + 16, 4);
    entry.Size = Little(archive, at + 24, 4);
    entry.DosDate = static_cast<std::uint16_t>(Little(archive, at + 14, 2));
    entries.push_back(entry);
    at += 46 + name_length + Little(archive, at + 30, 2) + Little(archive, at + 32, 2);
  }
  return entries;
}

std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The lines of a DOS text; a failure for any line end that is not CR LF or
// any byte that is not printable.
std::vector<std::string> DosLines(const Bytes& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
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
  return lines;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(DosRelease, ArchiveHoldsTheProgramAndItsTexts) {
  if (std::string(ZANTOBEL_DOS_COM_BUILT).empty())
    GTEST_SKIP() << "the build makes no DOS program (ZANTOBEL_DOS is OFF)";
  const std::vector<ArchiveEntry> entries = CentralDirectory(ReadFileBytes(ZANTOBEL_DOS_ZIP));
  const std::vector<std::string> names = {"ZANTOBEL.COM", "ZANTOBEL.DOC", "FILE_ID.DIZ"};
  ASSERT_EQ(entries.size(), names.size());
  // The release date of version.cc, "22-Dec-2026", as the archive dates its files.
  const std::string date = kReleaseDate;
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = static_cast<int>(months.find(date.substr(3, 3)) / 3 + 1);
  const int dos_date = ((std::stoi(date.substr(7)) - 1980) << 9) | (month << 5) | std::stoi(date.substr(0, 2));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(entries[i].Name, names[i]);
    const Bytes staged = ReadFileBytes(std::string(ZANTOBEL_DOS_STAGE) + "/" + names[i]);
    EXPECT_EQ(entries[i].Size, staged.size());
    EXPECT_EQ(entries[i].Crc32, Crc32(staged));
    EXPECT_EQ(entries[i].DosDate, dos_date);
  }
  EXPECT_EQ(ReadFileBytes(std::string(ZANTOBEL_DOS_STAGE) + "/ZANTOBEL.COM"), ReadFileBytes(ZANTOBEL_DOS_COM_BUILT));

  const Bytes manual = ReadFileBytes(std::string(ZANTOBEL_DOS_STAGE) + "/ZANTOBEL.DOC");
  const std::vector<std::string> manual_lines = DosLines(manual);
  EXPECT_GT(manual_lines.size(), 100u);
  for (std::size_t i = 0; i < manual_lines.size(); ++i) EXPECT_LE(manual_lines[i].size(), 79u) << "line " << i + 1;
  // The manual page's DOS text, of this version.
  EXPECT_NE(Text(manual).find(std::string("ZANTOBEL ") + kVersion), std::string::npos);
  EXPECT_NE(Text(manual).find("ZANTOBEL.COM @R INFO.ANS INFO.ANS -ap"), std::string::npos);
  EXPECT_NE(Text(manual).find("$$$"), std::string::npos);
  EXPECT_EQ(Text(manual).find("ZANTOBEL_DRIVE_C"), std::string::npos);

  const Bytes description = ReadFileBytes(std::string(ZANTOBEL_DOS_STAGE) + "/FILE_ID.DIZ");
  const std::vector<std::string> description_lines = DosLines(description);
  EXPECT_LE(description_lines.size(), 10u);
  for (std::size_t i = 0; i < description_lines.size(); ++i)
    EXPECT_LE(description_lines[i].size(), 45u) << "line " << i + 1;
  ASSERT_FALSE(description_lines.empty());
  EXPECT_EQ(description_lines[0].rfind(std::string("ZANTOBEL v") + kVersion + " ", 0), 0u);
}

}  // namespace
}  // namespace zantobel::test
