// Where the host's scramble key comes from: the tool's override first, then
// the environment, else the empty key.
#include "export/scramble_key.h"
#include "export/scramble_key_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wendax {

namespace {

TEST(ScrambleKeyTest, OverrideThenEnvironmentThenEmpty) {
  SetEnvironmentKey(nullptr);
  SetScrambleKeyOverride(nullptr);
  EXPECT_EQ(HostScrambleKey(), "");

  SetEnvironmentKey("0123456789abcdef");
  EXPECT_EQ(HostScrambleKey(), "0123456789abcdef");  // read afresh at each run

  SetScrambleKeyOverride("fedcba9876543210");
  EXPECT_EQ(HostScrambleKey(), "fedcba9876543210");

  SetScrambleKeyOverride(nullptr);
  EXPECT_EQ(HostScrambleKey(), "0123456789abcdef");
  SetEnvironmentKey(nullptr);
}

}  // namespace

}  // namespace wendax
