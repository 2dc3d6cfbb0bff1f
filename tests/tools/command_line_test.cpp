#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendax {

namespace {

const std::vector<OptionRule> kSpecs = {{"--profile", true}, {"-o", true}, {"--yes", false}};

TEST(CommandLine, TakesOptionsInBothFormsAndOperandsAnywhere) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"import", "a.xml", "--profile=p d", "--yes", "-o", "x", "--", "--b"}, 1,
                               kSpecs, line, error))
      << error;
  EXPECT_EQ(line.operands, (std::vector<std::string>{"a.xml", "--b"}));
  EXPECT_EQ(line.Value("--profile"), "p d");
  EXPECT_EQ(line.Value("-o"), "x");
  EXPECT_TRUE(line.Has("--yes"));
  EXPECT_EQ(line.Value("--missing", "fallback"), "fallback");
}

TEST(CommandLine, RefusesWhatTheCommandDoesNotTake) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--profile"}, "option --profile needs a value"},
      {{"--yes=1"}, "option --yes takes no value"},
      {{"--yes", "--yes"}, "option --yes given twice"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, 0, kSpecs, line, error));
    EXPECT_EQ(error, c.reason);
  }
}

TEST(CommandLine, RowIdsInTheDocumentsFormOrPlain) {
  std::vector<int32_t> ids;
  std::string error;
  ASSERT_TRUE(ParseRowIdList("1073741829,7,1073741823", ids, error)) << error;
  // 1073741823 is the largest plain id; it gets the flag like 7.
  EXPECT_EQ(ids, (std::vector<int32_t>{0x40000005, 0x40000007, 0x7FFFFFFF}));
  for (const char* bad : {"", "1,,2", "5,", "abc", "0", "-3", "2147483648", "12345678901"}) {
    EXPECT_FALSE(ParseRowIdList(bad, ids, error)) << bad;
  }
}

}  // namespace

}  // namespace wendax
