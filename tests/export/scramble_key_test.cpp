// Where the host's scramble key comes from: the tool's override first, then
// the environment, else the empty key.
#include "export/scramble_key.h"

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
