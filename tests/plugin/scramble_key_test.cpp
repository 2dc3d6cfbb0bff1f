// Where the plug-in's scramble key comes from: the environment of the
// messenger's process, read afresh each time, else the empty key.
#include "plugin/scramble_key.h"

#include <gtest/gtest.h>

#include "support/environment.h"

namespace wendax {

namespace {

void SetEnvironmentKey(const char* value) { test_support::SetEnvironment("WENDAX_SCRAMBLE_KEY", value); }

TEST(ScrambleKeyTest, EnvironmentElseEmpty) {
  SetEnvironmentKey(nullptr);
  EXPECT_EQ(ScrambleKeyFromEnvironment(), "");

  SetEnvironmentKey("0123456789abcdef");
  EXPECT_EQ(ScrambleKeyFromEnvironment(), "0123456789abcdef");
  SetEnvironmentKey("fedcba9876543210");
  EXPECT_EQ(ScrambleKeyFromEnvironment(), "fedcba9876543210");  // read afresh each time

  SetEnvironmentKey(nullptr);
  EXPECT_EQ(ScrambleKeyFromEnvironment(), "");
}

}  // namespace

}  // namespace wendax
