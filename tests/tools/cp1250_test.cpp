/*
 * Checks the conversion between Windows-1250 and UTF-8 both ways, on a phrase, on single bytes and
 * on input that must be refused. Towards UTF-8 there is no failure: a byte without a character
 * becomes a replacement mark. The way back can fail, so it answers a bool and fills an output
 * string.
 */
#include "cp1250.h"

#include <gtest/gtest.h>

#include <string>

namespace wendax {

namespace {

TEST(Cp1250, PolishTextBecomesUtf8AndBack) {
  // "Zażółć gęślą jaźń ŁŚŻŹĆŃÓĘĄ"
  const std::string cp1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xA3\x8C\xAF\x8F\xC6\xD1\xD3\xCA\xA5";
  const std::string utf8 = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84 "
                           "\xC5\x81\xC5\x9A\xC5\xBB\xC5\xB9\xC4\x86\xC5\x83\xC3\x93\xC4\x98\xC4\x84";
  EXPECT_EQ(Cp1250ToUtf8(cp1250), utf8);
  std::string back;
  ASSERT_TRUE(Utf8ToCp1250(utf8, back));
  EXPECT_EQ(back, cp1250);
}

TEST(Cp1250, EveryAssignedByteRoundTripsAndUnassignedOnesShowAsReplacement) {
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string utf8 = Cp1250ToUtf8(one);
    // The five bytes to which Windows-1250 gives no character. They turn into U+FFFD, which cannot
    // lead back to the byte, so the round trip is skipped.
    const bool unassigned = byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
    if (unassigned) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD") << byte;
      continue;
    }
    std::string back;
    ASSERT_TRUE(Utf8ToCp1250(utf8, back)) << byte;
    EXPECT_EQ(back, one) << byte;
  }
  EXPECT_EQ(Cp1250ToUtf8("\x80\x84\x96"), "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x93");  // "€„–"
}

TEST(Cp1250, RefusesInvalidUtf8AndCharactersWindows1250Lacks) {
  const char* const refused[] = {
      "\xC0\xAF",          // overlong "/"
      "\x80",              // continuation byte alone
      "\xC5",              // cut off
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xE6\x97\xA5",      // a CJK character
      "\xC3\xB1",          // n with tilde: not in Windows-1250
  };
  for (const char* text : refused) {
    // Starts filled, so that the check below proves a refusal empties the output.
    std::string out = "x";
    EXPECT_FALSE(Utf8ToCp1250(text, out)) << text;
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace

}  // namespace wendax
