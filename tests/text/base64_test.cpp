/*
 * Checks the Base64 encoder and decoder through tables of sources with their expected results,
 * plus a round trip that joins the two. Output buffers are mostly filled with '#' and lengths
 * preset to -7, values that a correct call would not leave or produce, so the tests can tell what
 * was written from what was left alone. The Encode helper serves the encoding table and the round
 * trip; the size and decoding tests call the functions directly, because there the result code and
 * the untouched bytes matter.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/readable_text.h"

namespace wendax {

namespace {

std::string Encode(const std::string& bytes) {
  // Room for the padded last group and at least four bytes more: two bytes need 4 characters and
  // get 8.
  std::vector<char> out(bytes.size() / 3 * 4 + 8, '#');
  int length = -7;
  // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that has a
  // result.
  EXPECT_EQ(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(),
                         static_cast<uint32_t>(out.size()), &length),
            0);
  return std::string(out.data(), length);
}

// ---- Encoding ------------------------------------------------------------------

struct EncodeCase {
  // A std::string, so that a source may contain zero bytes; its size, not a terminator, gives the
  // length.
  std::string bytes;
  const char* encoded;
};

class Base64EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64EncodeTest, GivesStandardBase64) { EXPECT_EQ(Encode(GetParam().bytes), GetParam().encoded); }

INSTANTIATE_TEST_SUITE_P(Texts, Base64EncodeTest,
                         ::testing::Values(EncodeCase{"abc", "YWJj"}, EncodeCase{"ab", "YWI="},
                                           EncodeCase{"a", "YQ=="}, EncodeCase{"", ""},
                                           EncodeCase{"\xFB\xFF\xBF", "+/+/"},
                                           EncodeCase{std::string("\0\0\0\0", 4), "AAAAAA=="},
                                           EncodeCase{W("Zażółć"), "WmG/87Pm"}));

struct SizeCase {
  uint32_t destinationSize;
  int result;
  bool nulWritten;
};

class Base64EncodeSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The real buffer is larger than the size passed on, so a write past the stated end shows up as a
// changed '#'. The four source bytes need 8 characters: size 7 fails with -2, 8 just fits, and 9
// also has room for the terminator.
TEST_P(Base64EncodeSizeTest, WritesWhatFits) {
  char out[16];
  std::memset(out, '#', sizeof out);
  int length = -7;
  EXPECT_EQ(Base64Encode("abcd", 4, out, GetParam().destinationSize, &length), GetParam().result);
  EXPECT_EQ(length, 8) << "the needed size is told in every case";
  if (GetParam().result == 0) EXPECT_EQ(std::string(out, 8), "YWJjZA==");
  else EXPECT_EQ(out[0], '#') << "nothing written";
  // With size 8 this is the first byte beyond the destination and must stay '#'.
  EXPECT_EQ(out[8], GetParam().nulWritten ? '\0' : '#');
}

INSTANTIATE_TEST_SUITE_P(Sizes, Base64EncodeSizeTest,
                         ::testing::Values(SizeCase{8, 0, false}, SizeCase{9, 0, true}, SizeCase{7, -2, false},
                                           SizeCase{0, -2, false}));

// Counting the terminator as a source byte would give "YWIA" instead of "YWI=". The last call
// shows that the length pointer may be null.
TEST(Base64Test, EncodeTakesTheLengthOfATerminatedSource) {
  char out[16];
  int length = 0;
  EXPECT_EQ(Base64Encode("ab", BASE64_NUL_TERMINATED, out, sizeof out, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_STREQ(out, "YWI=");
  EXPECT_EQ(Base64Encode("ab", 2, out, sizeof out, nullptr), 0);
}

// ---- Decoding -----------------------------------------------------------------------

struct DecodeCase {
  std::string source;
  int result;
  std::string bytes;  // on success
};

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, DecodesWholeGroups) {
  const DecodeCase& c = GetParam();
  // The source sits at the very end of its buffer, not terminated, so a read
  // past its end would leave the buffer.
  std::vector<char> source(c.source.begin(), c.source.end());
  // Three bytes for each whole group of four characters, plus one for the terminator the decoder
  // adds without counting it in the length.
  std::vector<char> out(c.source.size() / 4 * 3 + 1, '#');
  int length = -7;
  // Fatal, because after an unexpected failure the length would still be -7 and unusable as a
  // string size.
  ASSERT_EQ(Base64Decode(source.data(), static_cast<uint32_t>(source.size()), out.data(), &length), c.result)
      << "'" << c.source << "'";
  if (c.result == 0) {
    EXPECT_EQ(length, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::string(out.data(), length), c.bytes);
    EXPECT_EQ(out[length], '\0');
  } else {
    EXPECT_EQ(length, -7) << "the out length is not written on failure";
  }

  // The same source as a terminated text gives the same answer.
  std::string terminated = c.source;
  std::vector<char> out2(c.source.size() / 4 * 3 + 1, '#');
  EXPECT_EQ(Base64Decode(terminated.c_str(), BASE64_NUL_TERMINATED, out2.data(), nullptr), c.result);
}

// Groups are counted by dividing the length by four and rounding down: "YQ" has none and succeeds
// with no bytes, and "YWJjYQ" yields only "abc". An empty source fails all the same.
INSTANTIATE_TEST_SUITE_P(
    Sources, Base64DecodeTest,
    ::testing::Values(DecodeCase{"YWJj", 0, "abc"}, DecodeCase{"+ YWJj", 0, "abc"}, DecodeCase{"YQ==", 0, "a"},
                      DecodeCase{"YWI=", 0, "ab"}, DecodeCase{"+/+/", 0, "\xFB\xFF\xBF"},
                      DecodeCase{"YQ", 0, ""}, DecodeCase{"YWJjYQ", 0, "abc"},
                      // Groups after one that ends early are still decoded.
                      DecodeCase{"YQ==YWJj", 0, "aabc"},
                      // "=" in the third place ends the group; the fourth is still checked.
                      DecodeCase{"YQ=A", 0, "a"}, DecodeCase{"YQ=!", -1, ""},
                      DecodeCase{"YWJ!", -1, ""}, DecodeCase{"=QAA", -1, ""}, DecodeCase{"Y=AA", -1, ""},
                      DecodeCase{"YW\xC3J", -1, ""}, DecodeCase{"YW J", -1, ""},
                      DecodeCase{"", -1, ""}, DecodeCase{"+ ", -1, ""}, DecodeCase{"+", 0, ""},
                      // The prefix counts in the length: a payload of 4k characters
                      // gives k groups, one of 4k + 2 a group reaching past the end.
                      DecodeCase{"+ YWJjYQ==", 0, "abca"}, DecodeCase{"+ YWJjYQ", -1, ""},
                      DecodeCase{"+ YWJ", -1, ""}, DecodeCase{"+ YW", -1, ""}));

// The first group is already in the output when '!' stops the second, so a caller can find partial
// bytes there after a -1.
TEST(Base64Test, DecodeFailureKeepsTheGroupsBefore) {
  char out[8];
  std::memset(out, '#', sizeof out);
  int length = -7;
  EXPECT_EQ(Base64Decode("YWJjYW!j", 8, out, &length), -1);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(length, -7);
}

TEST(Base64Test, DecodeStopsAtTheTerminatorOfATerminatedSource) {
  char out[8];
  // The explicit count of 9 keeps the zero byte and the text behind it; reading on past the zero
  // would add a second "a".
  EXPECT_EQ(Base64Decode(std::string("YQ==\0YQ==", 9).c_str(), BASE64_NUL_TERMINATED, out, nullptr), 0);
  EXPECT_STREQ(out, "a");
}

TEST(Base64Test, RoundTripOfEveryLengthAndByte) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(1250);
  // Starts at 1 because the decoder refuses the empty text that encoding no bytes gives.
  for (size_t size = 1; size < 70; ++size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    const std::string encoded = Encode(bytes);
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    ASSERT_EQ(encoded.size(), (size + 2) / 3 * 4);
    std::vector<char> out(encoded.size() / 4 * 3 + 1);
    int length = -1;
    ASSERT_EQ(Base64Decode(encoded.data(), static_cast<uint32_t>(encoded.size()), out.data(), &length), 0);
    EXPECT_EQ(std::string(out.data(), length), bytes);
  }
}

}  // namespace

}  // namespace wendax
