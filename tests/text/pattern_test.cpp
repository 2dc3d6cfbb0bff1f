/*
 * Checks Pattern from the splitting of a delimited text, through matching, captures, compile
 * errors and the cache, to templates and replacement. Most groups are tables: a case is loaded
 * into a new object, run, and its outcome compared. A Pattern carries state from call to call:
 * pattern, subject, startOffset, options and the last match. Order therefore matters: SetSubject
 * puts startOffset back to 0, so the offset is set after it, and SetPattern clears the
 * not-at-beginning bit that a replacement leaves behind.
 */
#include "text/pattern.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/readable_text.h"

namespace wendax {

namespace {

// ---- Splitting a delimited pattern text --------------------------------------

struct SplitCase {
  // The first character is the delimiter, whatever it is: in "#a/b#" the slashes are ordinary body
  // text.
  const char* text;
  const char* body;
  uint32_t options;
};

class PatternSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PatternSplitTest, GivesBodyAndOptions) {
  Pattern pattern;
  pattern.SetPattern(GetParam().text);
  EXPECT_EQ(pattern.Body(), GetParam().body);
  EXPECT_EQ(pattern.Options(), GetParam().options);
}

// An unknown flag letter is skipped without spoiling the rest: "qi" still gives caseless. The row
// with twelve letters sets one bit for each, which adds up to 0x0FFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, PatternSplitTest,
    ::testing::Values(SplitCase{"/[^ a-z0-9]/i", "[^ a-z0-9]", PAT_CASELESS},
                      SplitCase{"#a/b#", "a/b", 0},
                      // Only the last delimiter closes the body.
                      SplitCase{"/a/b/m", "a/b", PAT_MULTILINE},
                      // A single delimiter: the rest is read as flag letters.
                      SplitCase{"abc", "", 0},
                      SplitCase{"/x/qi", "x", PAT_CASELESS},
                      SplitCase{"/x/imsxADXBNUE8", "x", 0x0FFF},
                      SplitCase{R"(#<(?!\?|\!)[ \t]*(/?)([^>/ \t\n\r]+)(?=\t| |\n|>|\r).*?(/?)>#is)",
                                R"(<(?!\?|\!)[ \t]*(/?)([^>/ \t\n\r]+)(?=\t| |\n|>|\r).*?(/?)>)",
                                PAT_CASELESS | PAT_DOTALL}));

// The key is the body, a slash and one character, 'A' plus the low option bits: 1 | 4 = 5 gives
// 'F', and 0x7F + 0x41 gives 0xC0. PAT_NOTBOL lies above those bits, so a replacement that sets it
// keeps the same key.
TEST(PatternTest, CacheKeyTakesTheSevenLowOptionBits) {
  EXPECT_EQ(Pattern::CacheKey("abc", PAT_CASELESS | PAT_DOTALL), "abc/F");
  EXPECT_EQ(Pattern::CacheKey("abc", 0), "abc/A");
  EXPECT_EQ(Pattern::CacheKey("abc", PAT_NOTBOL | PAT_UTF8 | PAT_UNGREEDY), "abc/A");
  EXPECT_EQ(Pattern::CacheKey("", 0x7F), "/\xC0");
}

// ---- Matching and captures -------------------------------------------------------

TEST(PatternTest, EmptyBodyMatchesAtEveryPosition) {
  Pattern pattern;
  // The delimiter is "a" and occurs once, so the body is empty. The result 1 counts the whole
  // match alone, without groups.
  EXPECT_EQ(pattern.Match("abc", "xyz"), 1);
  pattern.startOffset = 2;
  EXPECT_EQ(pattern.Match(), 1);
  EXPECT_EQ(pattern.offsets[0], 2);
  EXPECT_EQ(pattern.Capture(0), "");
}

TEST(PatternTest, CapturesOfTheLastMatch) {
  Pattern pattern;
  EXPECT_EQ(pattern.Capture(0), "") << "no execution yet";
  // The result is the highest group that took part plus one, so 4 here although group 2 stayed
  // unset.
  ASSERT_EQ(pattern.Match("/(a+)(x)?(b+)/", "--aab--"), 4);
  EXPECT_TRUE(pattern.Matched());
  EXPECT_EQ(pattern.Capture(0), "aab");
  EXPECT_EQ(pattern.Capture(1), "aa");
  EXPECT_EQ(pattern.Capture(2), "") << "optional group that did not take part";
  EXPECT_EQ(pattern.Capture(3), "b");
  // An index past the last group or below zero gives the empty text, so callers need no range
  // check of their own.
  EXPECT_EQ(pattern.Capture(4), "");
  EXPECT_EQ(pattern.Capture(-1), "");
  // The pointer leads into the subject held by the object, not into the caller's string.
  EXPECT_EQ(pattern.MatchStart(), pattern.Subject().data() + 2);
}

TEST(PatternTest, MatchStartsAtStartOffsetWhichDoesNotMove) {
  Pattern pattern;
  pattern.SetPattern("/a/");
  pattern.SetSubject("a-a");
  pattern.startOffset = 1;
  ASSERT_EQ(pattern.Match(), 1);
  // Offsets count from the start of the subject, not from startOffset: the search began at 1 and
  // found the "a" at 2.
  EXPECT_EQ(pattern.offsets[0], 2);
  // Match does not advance the offset, so a caller looping over matches has to move it.
  EXPECT_EQ(pattern.startOffset, 1);
  pattern.startOffset = 3;
  // An offset at the very end is valid and simply finds nothing. No match is -1, while 0 stands
  // for a failed compilation.
  EXPECT_EQ(pattern.Match(), -1);
  EXPECT_FALSE(pattern.Matched());
  EXPECT_EQ(pattern.MatchStart(), nullptr);
  pattern.SetSubject("xa");
  EXPECT_EQ(pattern.startOffset, 0);
}

struct OptionCase {
  std::string pattern;
  std::string subject;
  int startOffset;
  bool matches;
};

class PatternOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PatternOptionTest, FlagReachesTheEngine) {
  Pattern pattern;
  pattern.SetPattern(GetParam().pattern);
  pattern.SetSubject(GetParam().subject);
  // This has to follow SetSubject, which would put the offset back to 0.
  pattern.startOffset = GetParam().startOffset;
  EXPECT_EQ(pattern.Match() > 0, GetParam().matches) << GetParam().pattern << " on " << GetParam().subject;
}

// Most flags come as a pair that differs only in the flag, so the row without it shows that the
// flag made the difference. Anchoring holds at startOffset, not at the subject's start: "/b/A"
// fails on "ab" from 0 and fits from 1. With E the empty match is refused, and "x*" has no other
// on "ab".
INSTANTIATE_TEST_SUITE_P(
    Flags, PatternOptionTest,
    ::testing::Values(OptionCase{"/B/", "b", 0, false}, OptionCase{"/B/i", "b", 0, true},
                      // Caseless folds ASCII letters only: Ą is not ą.
                      OptionCase{W("/Ą/i"), W("ą"), 0, false},
                      OptionCase{"/a$/", "a\nb", 0, false}, OptionCase{"/a$/m", "a\nb", 0, true},
                      OptionCase{"/a.b/", "a\nb", 0, false}, OptionCase{"/a.b/s", "a\nb", 0, true},
                      OptionCase{"/a b/x", "ab", 0, true},
                      OptionCase{"/b/A", "ab", 0, false}, OptionCase{"/b/A", "ab", 1, true},
                      OptionCase{"/a$/D", "a\n", 0, false}, OptionCase{"/a$/", "a\n", 0, true},
                      OptionCase{"/^a/B", "a", 0, false}, OptionCase{"/a$/N", "a", 0, false},
                      OptionCase{"/x*/E", "ab", 0, false}, OptionCase{"/x*/", "ab", 0, true}));

TEST(PatternTest, UngreedyFlagSwapsGreediness) {
  Pattern pattern;
  ASSERT_GT(pattern.Match("/a+/U", "aaa"), 0);
  EXPECT_EQ(pattern.Capture(0), "a");
}

// ---- Compilation failures ------------------------------------------------------------

struct CompileErrorCase {
  const char* pattern;
  const char* message;
  // Counted within the body, without the delimiter: "a(b" fails at 3, its end.
  int offset;
};

class PatternCompileErrorTest : public ::testing::TestWithParam<CompileErrorCase> {};

TEST_P(PatternCompileErrorTest, ReportedThroughTheObject) {
  Pattern pattern;
  // A successful match comes first, so that there are captures and a matched flag for the failure
  // to clear.
  ASSERT_GT(pattern.Match("/(a)/", "a"), 0);
  pattern.SetPattern(GetParam().pattern);
  EXPECT_EQ(pattern.Match(), 0);
  EXPECT_EQ(pattern.Count(), PAT_COUNT_NONE);
  EXPECT_FALSE(pattern.Matched()) << "a failed compilation clears the matched flag";
  EXPECT_EQ(pattern.Capture(0), "");
  ASSERT_NE(pattern.ErrorText(), nullptr);
  EXPECT_STREQ(pattern.ErrorText(), GetParam().message);
  EXPECT_EQ(pattern.ErrorOffset(), GetParam().offset);
  // The subject "a" is still in place from the first match and comes back unchanged.
  EXPECT_EQ(pattern.Replace("<$&>", 0), "a") << "replacement stops at once";

  // A failure does not stick to the object: the next good pattern compiles and clears both text
  // and offset.
  pattern.SetPattern("/a/");
  EXPECT_EQ(pattern.Match(), 1);
  EXPECT_EQ(pattern.ErrorText(), nullptr);
  EXPECT_EQ(pattern.ErrorOffset(), 0);
}

// Without the X flag the engine takes an unknown escape such as \q as the plain letter, so that
// row needs the flag to fail.
INSTANTIATE_TEST_SUITE_P(Bodies, PatternCompileErrorTest,
                         ::testing::Values(CompileErrorCase{"/a(b/", "missing )", 3},
                                           CompileErrorCase{"/*a/", "nothing to repeat", 0},
                                           CompileErrorCase{"/\\q/X", "unrecognized character follows \\", 1}));

// ---- The cache -------------------------------------------------------------------------

TEST(PatternTest, CacheKeepsOneFormPerKey) {
  Pattern pattern;
  for (int round = 0; round < 3; ++round) {
    pattern.SetPattern("/a/");
    EXPECT_EQ(pattern.Match("/a/", "a"), 1);
    pattern.SetPattern("/a/i");
    // Only the caseless form fits "A", so taking the form kept for "/a/" by mistake would show as
    // -1.
    pattern.SetSubject("A");
    EXPECT_EQ(pattern.Match(), 1);
  }
  // Three rounds over two keys leave two forms: later rounds reuse them instead of adding more.
  EXPECT_EQ(pattern.CacheSize(), 2u);

  Pattern shortLived(false);
  EXPECT_EQ(shortLived.Match("/a/", "a"), 1);
  EXPECT_EQ(shortLived.Match("/b/", "b"), 1);
  EXPECT_EQ(shortLived.CacheSize(), 0u);
}

// ---- Templates -------------------------------------------------------------------------

struct TemplateCase {
  const char* templateText;
  const char* expanded;
};

class PatternTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(PatternTemplateTest, Expands) {
  Pattern pattern;
  // Gives the templates "aa" as group 1, "bbb" as group 2 and "aabbb" as the whole match.
  ASSERT_GT(pattern.Match("/(a+)(b+)/", "xaabbby"), 0);
  EXPECT_EQ(pattern.ExpandTemplate(GetParam().templateText), GetParam().expanded);
}

// A group reference takes one digit, so "$12" is group 1 followed by a 2. A group that does not
// exist expands to nothing, while a marker with no digit or & behind it stays as written.
INSTANTIATE_TEST_SUITE_P(Templates, PatternTemplateTest,
                         ::testing::Values(TemplateCase{"[$1]", "[aa]"}, TemplateCase{"$&$&", "aabbbaabbb"},
                                           TemplateCase{"\\2-$1", "bbb-aa"}, TemplateCase{"$12", "aa2"},
                                           TemplateCase{"$9", ""}, TemplateCase{"\\&", "&"},
                                           TemplateCase{"cost $", "cost $"}, TemplateCase{"a\\", "a\\"},
                                           TemplateCase{"$x\\y", "$x\\y"}, TemplateCase{"", ""}));

// ---- Replacement -----------------------------------------------------------------------

struct ReplaceCase {
  const char* pattern;
  const char* templateText;
  std::string subject;
  // The highest number of replacements; 0 means no limit.
  int limit;
  std::string result;
};

class PatternReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(PatternReplaceTest, ReplacesMatches) {
  Pattern pattern(false);
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(pattern.Replace(c.pattern, c.templateText, c.subject, c.limit), c.result)
      << c.pattern << " on '" << c.subject << "' limit " << c.limit;
}

// In "xxa" the run "xx" is replaced first, then the empty match before "a", then the one at the
// end, which gives "--a-". The greedy "<.+>" takes everything up to the last bracket of a line but
// stops at the line feed, as the dot does not match it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternReplaceTest,
    ::testing::Values(ReplaceCase{"/z/", "-", "abc", 0, "abc"},
                      ReplaceCase{"/b/", "[$&]", "abcb", 0, "a[b]c[b]"},
                      ReplaceCase{"/b/", "[$&]", "abcb", 1, "a[b]cb"},
                      ReplaceCase{"/(\\w)(\\d)/", "$2$1", "a1b2c3", 2, "1a2bc3"},
                      ReplaceCase{"/<.+>/m", "", "a<b>x</b>c\nd<e>f", 0, "ac\ndf"},
                      // The not-at-beginning bit: ^ no longer fits the
                      // subject's start once a match was replaced.
                      ReplaceCase{"/^a/", "-", "aa", 0, "-a"},
                      // Matches of the empty text step one byte ahead.
                      ReplaceCase{"/x*/", "-", "abc", 0, "-a-b-c-"},
                      ReplaceCase{"/x*/", "-", "xxa", 0, "--a-"},
                      ReplaceCase{"/x*/", "-", "", 0, "-"},
                      ReplaceCase{"/x*/", "-", "abc", 2, "-a-bc"},
                      ReplaceCase{"/(?=b)/", "|", "abab", 0, "a|ba|b"},
                      ReplaceCase{"abc", "-", W("ąę"), 0, W("-ą-ę-")}));

TEST(PatternTest, ReplaceKeepsTheSubjectBeforeStartOffset) {
  Pattern pattern;
  pattern.SetPattern("/a/");
  pattern.SetSubject("aXaXa");
  pattern.startOffset = 2;
  // The "a" at 0 lies before the offset and is copied as it stands; only those at 2 and 4 are
  // replaced.
  EXPECT_EQ(pattern.Replace("-", 0), "aX-X-");
  // The offset ends behind the last match, here at the end of the subject.
  EXPECT_EQ(pattern.startOffset, 5);
  // The bit outlasts the replacement, so a later Match with ^ would not fit the subject's start
  // until SetPattern sets the options anew.
  EXPECT_NE(pattern.Options() & PAT_NOTBOL, 0u);
  pattern.SetPattern("/a/");
  EXPECT_EQ(pattern.Options() & PAT_NOTBOL, 0u);
}

TEST(PatternTest, ReplaceWithHandsTheMatchAndUserValueToTheCallback) {
  Pattern pattern(false);
  std::string seen;
  const std::string result = pattern.ReplaceWith(
      "/[a-z]([0-9])/",
      [](std::string& replacement, Pattern& match, intptr_t user) {
        *reinterpret_cast<std::string*>(user) += match.Capture(1);
        // The pattern admits only a to z here, so the character is never negative, which toupper
        // could not take.
        replacement = std::string(1, static_cast<char>(std::toupper(*match.MatchStart())));
      },
      "a1-b2-c3", 0, reinterpret_cast<intptr_t>(&seen));
  // The callback's text replaces the whole match, digit included; the dashes between matches are
  // copied.
  EXPECT_EQ(result, "A-B-C");
  EXPECT_EQ(seen, "123");
}

}  // namespace

}  // namespace wendax
