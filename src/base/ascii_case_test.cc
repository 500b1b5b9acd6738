#include "base/ascii_case.h"

#include <gtest/gtest.h>

namespace zantobel {
namespace {

TEST(AsciiCase, SameDosName) {
  EXPECT_TRUE(SameDosName("status.dat", "STATUS.DAT"));
  EXPECT_TRUE(SameDosName("Status.Dat", "sTATUS.dAT"));
  EXPECT_TRUE(SameDosName("az", "AZ"));  // both ends of the alphabet
  EXPECT_FALSE(SameDosName("status.dat", "status.da"));
  EXPECT_FALSE(SameDosName("\xe9", "\xc9"));  // only a-z change case
  EXPECT_FALSE(SameDosName("[", "{"));
  EXPECT_FALSE(SameDosName("@", "`"));
}

}  // namespace
}  // namespace zantobel
