#include "text/entities.h"

#include <gtest/gtest.h>

#include <string>

#include "support/readable_text.h"
#include "text/entity_patterns.h"
#include "text/pattern.h"

namespace wendax {

namespace {

// The 18 Polish letters.
const std::string kPolishLetters = W("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");

struct TextCase {
  std::string text;
  std::string result;
};

// ---- Encoding ------------------------------------------------------------------------

class EncodeEntitiesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EncodeEntitiesTest, WritesBytesOutsideTheKeptSetAsReferences) {
  EXPECT_EQ(EncodeEntities(GetParam().text), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeEntitiesTest,
    ::testing::Values(TextCase{W("Zażółć gęślą"), W("Zażółć gęślą")},
                      TextCase{kPolishLetters, kPolishLetters},
                      TextCase{"a<b & c", "a&#60;b &#38; c"},
                      TextCase{"\"\n\t/?", "&#34;&#10;&#9;&#47;&#63;"},
                      TextCase{"!@#$%*()-_=+.,;':\\[]{}", "!@#$%*()-_=+.,;':\\[]{}"},
                      TextCase{"x>y~`^|", "x&#62;y&#126;&#96;&#94;&#124;"},
                      TextCase{W("é"), "&#233;"},
                      TextCase{W("Š"), "&#138;"},  // the byte value, not the code point
                      TextCase{"\x01\xFF", "&#1;&#255;"}, TextCase{"", ""}));

// Replacement with the encoder's pattern, as the engine runs it: the
// reference that the encoder's per-byte path must equal.
std::string EncodeWithPattern(const std::string& text) {
  Pattern pattern(false);
  return pattern.ReplaceWith(
      ENTITY_ENCODE_PATTERN,
      [](std::string& out, Pattern& match, intptr_t) {
        out = "&#" + std::to_string(static_cast<unsigned char>(*match.MatchStart())) + ";";
      },
      text, 0, 0);
}

TEST(EntitiesTest, EncoderEqualsThePatternOnEveryByte) {
  int kept = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string encoded = EncodeEntities(one);
    EXPECT_EQ(encoded, EncodeWithPattern(one)) << "byte " << b;
    if (encoded == one) ++kept;
  }
  // Space, 52 letters, 10 digits, 22 punctuation characters, 18 Polish letters.
  EXPECT_EQ(kept, 103);
}

// ---- Decoding ------------------------------------------------------------------------

class DecodeEntitiesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeEntitiesTest, ReplacesReferences) { EXPECT_EQ(DecodeEntities(GetParam().text), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeEntitiesTest,
    ::testing::Values(TextCase{"&lt;", "<"}, TextCase{"&#60;", "<"}, TextCase{"&#x3c;", "<"},
                      TextCase{"&#x3C;", "<"}, TextCase{"&gt;&quot;&amp;", ">\"&"},
                      TextCase{"&amp;lt;", "&lt;"},  // one pass
                      TextCase{"&apos;", "'"}, TextCase{"&AMP;", ""}, TextCase{"&LT;", ""},
                      // From 256 up the character, in Windows-1250; one it
                      // lacks stays as it was written, never cut to a byte.
                      TextCase{"&#321;", W("Ł")}, TextCase{"&#x141;", W("Ł")}, TextCase{"&#8211;", W("–")},
                      TextCase{"&#8364;", W("€")}, TextCase{"&#256;", "&#256;"}, TextCase{"&#0;", ""},
                      TextCase{"&#99999999999999999999;", "&#99999999999999999999;"},
                      // Below 256 the byte of that number, control bytes and
                      // those Windows-1250 leaves unassigned included.
                      TextCase{"&#1;&#27;&#152;&#179;", Bytes({0x01, 0x1B, 0x98}) + W("ł")},
                      // Hexadecimal only with a lower-case x as the third character.
                      TextCase{"&#X41;", ")"}, TextCase{"&x41;", ")"}, TextCase{"&#xff;", "\xFF"},
                      TextCase{"&#12ab;", "\x0C"}, TextCase{"&#xzz;", ""},
                      TextCase{"AT&T", "AT&T"}, TextCase{"&#;", "&#;"}, TextCase{"&&#60;;", "&<;"},
                      TextCase{"a &#38; b&#10;c", "a & b\nc"}, TextCase{"", ""}));

TEST(EntitiesTest, DecodeUndoesEncodeForEveryByte) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(DecodeEntities(EncodeEntities(every)), every);
  for (int b = 1; b < 256; ++b) {
    const std::string text = std::string("a") + static_cast<char>(b) + "&amp;";
    EXPECT_EQ(DecodeEntities(EncodeEntities(text)), text) << "byte " << b;
  }
}

}  // namespace

}  // namespace wendax
