// The caller's record from user.lst: 2089 bytes, read by offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zantobel {

inline constexpr std::size_t kUserRecordSize = 2089;

struct UserRecord {
  std::array<std::uint8_t, kUserRecordSize> Bytes{};
};

// Where the fields that the codes show lie in a UserRecord. The program
// knows each field by the code that shows it, not by what the BBS keeps
// there, so each is named for that code (template/code_table.cc says how
// each is shown): kUserFieldN is the caller's name that "@N" shows.
// Texts are ShortStrings whose room runs up to the next field listed.
inline constexpr std::uint16_t kUserFieldN = 0;           // text, up to 36 characters
inline constexpr std::uint16_t kUserFieldR = 37;          // text, up to 36
inline constexpr std::uint16_t kUserFieldA = 74;          // text, up to 30
inline constexpr std::uint16_t kUserFieldC = 105;         // text, up to 30
inline constexpr std::uint16_t kUserFieldZ = 136;         // text, up to 10
inline constexpr std::uint16_t kUserFieldP = 147;         // text, up to 12
inline constexpr std::uint16_t kUserFieldB = 160;         // text, up to 8
inline constexpr std::uint16_t kUserField3 = 169;         // a character: the sex, "M" or "m" for male
inline constexpr std::uint16_t kUserFieldDollar = 170;    // "@$": text, up to 20
inline constexpr std::uint16_t kUserFieldF = 191;         // text, up to 8
inline constexpr std::uint16_t kUserFieldL = 200;         // text, up to 8
inline constexpr std::uint16_t kUserFieldT = 209;         // text, up to 30
inline constexpr std::uint16_t kUserFieldO = 240;         // text, up to 40
inline constexpr std::uint16_t kUserFieldW = 281;         // text, up to 40
inline constexpr std::uint16_t kUserFieldK = 322;         // text, up to 68
inline constexpr std::uint16_t kUserField1 = 391;         // unsigned 8-bit
inline constexpr std::uint16_t kUserField2 = 392;         // unsigned 8-bit
inline constexpr std::uint16_t kUserFieldS = 408;         // unsigned 8-bit
inline constexpr std::uint16_t kUserFieldD = 409;         // unsigned 8-bit
inline constexpr std::uint16_t kUserField4 = 417;         // unsigned 8-bit
inline constexpr std::uint16_t kUserField5 = 418;         // signed 16-bit
inline constexpr std::uint16_t kUserField6 = 420;         // signed 16-bit
inline constexpr std::uint16_t kUserField7 = 422;         // signed 16-bit
inline constexpr std::uint16_t kUserField8 = 2008;        // signed 16-bit
inline constexpr std::uint16_t kUserField9 = 2010;        // signed 16-bit
inline constexpr std::uint16_t kUserFieldGreater = 2012;  // "@>": signed 32-bit
inline constexpr std::uint16_t kUserFieldLess = 2016;     // "@<": signed 32-bit
inline constexpr std::uint16_t kUserField0 = 2020;        // signed 16-bit
inline constexpr std::uint16_t kUserFieldE = 2055;        // signed 32-bit
inline constexpr std::uint16_t kUserFieldG = 2059;        // signed 16-bit
inline constexpr std::uint16_t kUserFieldH = 2061;        // signed 16-bit
inline constexpr std::uint16_t kUserFieldI = 2064;        // unsigned 8-bit
inline constexpr std::uint16_t kUserFieldJ = 2085;        // signed 16-bit

}  // namespace zantobel
