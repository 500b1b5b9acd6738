/*
 * Converts bytes 1 to 255 to Unicode and back, which also proves that no two share a character,
 * then checks a few known pairs and one character without a byte.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

namespace zantobel {
namespace {

TEST(Cp437, EveryByteHasItsOwnCharacter) {
  for (unsigned byte = 1; byte < 256; ++byte) {
    const char32_t character = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(character), byte) << byte;
  }
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xDB), U'\u2588');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace zantobel
