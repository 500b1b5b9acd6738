// Writing BBS files from readable values: status.dat and user.lst records
// for the sample BBS, the tests, the fuzzers and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantobel {

using Bytes = std::vector<std::uint8_t>;

// A ShortString: length byte text.size(), then the characters.
void PutShortString(std::span<std::uint8_t> record, std::size_t offset, std::string_view text);
void PutU8(std::span<std::uint8_t> record, std::size_t offset, std::uint8_t value);
void PutS16(std::span<std::uint8_t> record, std::size_t offset, std::int16_t value);
void PutS32(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value);

// One status.dat record holding the two paths.
Bytes StatusFileBytes(std::string_view data_path, std::string_view afiles_path);

Bytes ToBytes(std::string_view text);

// Writes bytes to path; aborts the calling tool or test on failure.
void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);
Bytes ReadFileBytes(const std::string& path);

}  // namespace zantobel
