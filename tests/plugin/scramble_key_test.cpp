// Where the plug-in's scramble key comes from: the environment of the
// messenger's process, read afresh each time, else the empty key.
#include "plugin/scramble_key.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wendax {

namespace {

void SetEnvironmentKey(const char* value) {
#ifdef _WIN32
  _putenv_s("WENDAX_SCRAMBLE_KEY", value != nullptr ? value : "");
#else
  if (value != nullptr) setenv("WENDAX_SCRAMBLE_KEY", value, 1);
  else unsetenv("WENDAX_SCRAMBLE_KEY");
#endif
}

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
