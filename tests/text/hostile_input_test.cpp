// Crafted megabyte inputs must not make the reader or the codecs hang: every
// scan stays roughly linear. The test's timeout is only a hang guard; the
// speed itself is measured by the text benchmark.
#include <gtest/gtest.h>

#include <string>

#include "text/base64.h"
#include "text/entities.h"
#include "text/hostile_inputs.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

// The parameterised runs register as Inputs/HostileInputTest, so the plain TESTs below can share
// the suite name.
class HostileInputTest : public ::testing::TestWithParam<hostile::Input> {};

TEST_P(HostileInputTest, ReaderFindsNoTag) {
  XmlReader reader;
  ASSERT_TRUE(reader.LoadText(GetParam().text));
  TagCursor cursor;
  EXPECT_FALSE(reader.NextTag(cursor));
  // A failed search must leave the start where it was, here 0, not at the end of the text.
  EXPECT_EQ(reader.SearchStart(), 0);
  EXPECT_FALSE(reader.FindElement("a", true));
  EXPECT_FALSE(reader.FindElement("*a", false));
  EXPECT_EQ(reader.Text("a"), "");
}

TEST_P(HostileInputTest, TextOfTheWholeInput) {
  XmlReader reader;
  ASSERT_TRUE(reader.LoadText(hostile::Element(GetParam().text)));
  const std::string text = reader.Text("t");
  // The text has been read by now, so inputs that swallow the closing tag still fall under the
  // hang guard. Only LessThanRun goes on to the comparison.
  if (!GetParam().plainInElement) return;  // only the time it takes counts
  EXPECT_EQ(text.size(), GetParam().text.size());
  // A failing EXPECT_EQ would print both megabyte strings, hence the comparison inside
  // EXPECT_TRUE.
  EXPECT_TRUE(text == GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputTest, ::testing::ValuesIn(hostile::TaglessInputs()),
                         [](const ::testing::TestParamInfo<hostile::Input>& info) { return info.param.name; });

TEST(HostileInputTest, MarkupLineOfAMegabyte) {
  XmlReader reader;
  // A megabyte of comments, CDATA sections and processing instructions.
  const std::string run = hostile::Repeat("<!-- <a> -->", hostile::kSize / 3) +
                          hostile::Repeat("<![CDATA[c]]>", hostile::kSize / 3) + hostile::Repeat("<?p <a>?>", hostile::kSize / 3);
  reader.LoadText(hostile::Element("x" + run + "y\n"));
  // Each 13-byte CDATA section gives one c, the other markup nothing. Repeat rounds up to whole
  // pieces, so kSize / 3 = 349525 becomes 26887 sections.
  EXPECT_TRUE(reader.Text("t") == "x" + std::string(hostile::Repeat("<![CDATA[c]]>", hostile::kSize / 3).size() / 13, 'c') + "y\n");
}

TEST(HostileInputTest, AttributeOfAMegabyteTag) {
  XmlReader reader;
  reader.LoadText("<a" + hostile::Repeat(" b = \"1\"", hostile::kSize) + " c='" + std::string(hostile::kSize, 'v') +
                  "' />");
  ASSERT_TRUE(reader.FindElement("a", true));
  EXPECT_EQ(reader.Attribute("b"), "1");
  EXPECT_TRUE(reader.Attribute("c") == std::string(hostile::kSize, 'v'));
  EXPECT_EQ(reader.Attribute("d"), "");
}

TEST(HostileInputTest, DeepNestingWithoutClosingTags) {
  XmlReader reader;
  reader.LoadText(hostile::Repeat("<a >", hostile::kSize));
  // The text opens 262144 elements and closes none, so there is no complete element to find.
  EXPECT_FALSE(reader.FindElement("a", true));
  EXPECT_FALSE(reader.FindElement("*b", true));
}

TEST(HostileInputTest, CodecsOnAMegabyte) {
  const std::string ampersands(hostile::kSize, '&');
  EXPECT_TRUE(DecodeEntities(ampersands) == ampersands);
  const std::string unterminated = "&#x" + std::string(hostile::kSize, 'a');
  EXPECT_TRUE(DecodeEntities(unterminated) == unterminated);
  const std::string references = hostile::Repeat("&#60;", hostile::kSize);
  // Repeat appends whole pieces only: 209716 references of 5 bytes, so the division is exact.
  const std::string lessThans(references.size() / 5, '<');
  EXPECT_TRUE(DecodeEntities(references) == lessThans);
  EXPECT_TRUE(EncodeEntities(lessThans) == references);

  const std::string bytes(hostile::kSize, '\xFF');
  // 1048576 bytes are 349525 full groups and one byte over. The padded result takes 1398104
  // characters, and the 8 spare ones make room for that last group.
  std::string encoded(bytes.size() / 3 * 4 + 8, '\0');
  int length = 0;
  ASSERT_EQ(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), &encoded[0],
                         static_cast<uint32_t>(encoded.size()), &length),
            0);
  std::string decoded(length / 4 * 3 + 1, '\0');
  // The length goes in by value before the call overwrites the variable with the decoded size,
  // which then cuts off the spare bytes of the buffer.
  ASSERT_EQ(Base64Decode(encoded.data(), static_cast<uint32_t>(length), &decoded[0], &length), 0);
  EXPECT_TRUE(decoded.substr(0, length) == bytes);
}

}  // namespace

}  // namespace wendax
