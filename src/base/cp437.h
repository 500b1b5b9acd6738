// Code page 437, the character set of the BBS's texts and screens, and its
// Unicode equivalents for showing CP437 text on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zantobel {

// The Unicode character that CP437 byte shows as on the PC screen; the
// bytes below 0x20 are their screen glyphs (0x01 is a smiling face).
char32_t Cp437ToUnicode(std::uint8_t byte);

// The CP437 byte that shows as character, if there is one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);

}  // namespace zantobel
