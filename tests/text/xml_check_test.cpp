/*
 * Checks two sides of the XML support: CheckXml, which names the first fault of a document with
 * its line and notes namespaces and unassigned bytes, and the rewriting of byte references into
 * private-use characters. The rewriting exists as one call, in steps, and in steps that give
 * UTF-8. The simpler form serves as the yardstick for the next: the steps must add up to the whole
 * text, and the UTF-8 must equal the converted bytes. Each step returns the position where the
 * next one has to start.
 */
#include "support/readable_text.h"
#include "text/cp1250.h"
#include "text/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace wendax {

namespace {

using Kind = XmlFault::Kind;

struct CheckCase {
  std::string text;
  Kind kind;
  int line;  // of the fault
};

class XmlCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(XmlCheckTest, FindsTheFirstFault) {
  const XmlCheck check = CheckXml(GetParam().text, true);
  EXPECT_EQ(check.fault.kind, GetParam().kind) << GetParam().text << "\n" << check.fault.what;
  // Without a fault there is no line to compare, so the 0 in those rows is only a filler.
  if (GetParam().kind != Kind::None) {
    EXPECT_EQ(check.fault.line, GetParam().line) << GetParam().text;
  }
}

// Lines count from 1. A reference below 256 stands for a byte, so &#1; and &#255; pass although a
// raw control byte does not; from 256 on the character must exist in Windows-1250, which &#322;
// does and &#256; does not. Entity names are case-sensitive, so &AMP; is unknown. Text that ends
// inside an open element or tag is Cut, while text without an element is NoElement.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlCheckTest,
    ::testing::Values(
        // What XML reads.
        CheckCase{"<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\n<!-- c -->\n<d a='1' b=\"'\"><e/>t&#1;&#322;&apos;"
                  "<![CDATA[<x>&]]><?p q?></d>\n<!-- after -->\n",
                  Kind::None, 0},
        CheckCase{"<!DOCTYPE d [<!-- only a comment -->]><d/>", Kind::None, 0},
        CheckCase{"<d>&#152;&#x81;&#255;</d>", Kind::None, 0},  // the writer's bytes, unassigned ones too
        // What it does not.
        CheckCase{"<d>\n<e></d>", Kind::NotWellFormed, 2}, CheckCase{"<d>\na & b</d>", Kind::NotWellFormed, 2},
        CheckCase{"<d>a < b</d>", Kind::NotWellFormed, 1}, CheckCase{"<d a=1/>", Kind::NotWellFormed, 1},
        CheckCase{"<d a='1' a='2'/>", Kind::NotWellFormed, 1}, CheckCase{"<d a='<'/>", Kind::NotWellFormed, 1},
        CheckCase{"<d>]]></d>", Kind::NotWellFormed, 1}, CheckCase{"<d><!-- a -- b --></d>", Kind::NotWellFormed, 1},
        CheckCase{"<d>\x01</d>", Kind::NotWellFormed, 1}, CheckCase{"<d>&#0;</d>", Kind::NotWellFormed, 1},
        CheckCase{"<d>&#X41;</d>", Kind::NotWellFormed, 1}, CheckCase{"<d>&#xD800;</d>", Kind::NotWellFormed, 1},
        CheckCase{"<d/><e/>", Kind::NotWellFormed, 1}, CheckCase{"< d/>", Kind::NotWellFormed, 1},
        CheckCase{"hello", Kind::NoElement, 1}, CheckCase{"", Kind::NoElement, 1},
        CheckCase{"<?xml encoding=\"UTF-8\"?><d/>", Kind::NotWellFormed, 1},
        CheckCase{"<d/>\n<?xml version=\"1.0\"?>", Kind::NotWellFormed, 2},
        // The name xml in any letter case is XML's own, even at the start.
        CheckCase{"<d>\n<?XmL a?></d>", Kind::NotWellFormed, 2}, CheckCase{"<?xml?><d/>", Kind::NotWellFormed, 1},
        CheckCase{"<?xml-stylesheet a?><d/>", Kind::None, 0},
        CheckCase{"<d>\n<e>x", Kind::Cut, 2}, CheckCase{"<d></d", Kind::Cut, 1},
        CheckCase{"<d>&nbsp;</d>", Kind::UnknownEntity, 1}, CheckCase{"<d>&AMP;</d>", Kind::UnknownEntity, 1},
        CheckCase{"<!DOCTYPE d [\n<!ENTITY f \"Acme\">]><d>&f;</d>", Kind::DeclaresEntities, 2},
        CheckCase{"<!DOCTYPE d [<!ATTLIST d a CDATA 'x'>]><d/>", Kind::DeclaresEntities, 1},
        CheckCase{"<!DOCTYPE d SYSTEM \"file:///etc/hostname\"><d/>", Kind::ExternalDocumentType, 1},
        CheckCase{"<!DOCTYPE d PUBLIC \"-//x\" \"http://example.com/d.dtd\"><d/>", Kind::ExternalDocumentType, 1},
        CheckCase{"<d>\n\n&#256;</d>", Kind::NotInWindows1250, 3}, CheckCase{"<d a='&#x2603;'/>", Kind::NotInWindows1250, 1}));

// Names with a prefix, and the default namespace, are noted: namespaces have
// rules of their own that the check does not judge.
TEST(XmlCheckTest, NotesNamesOfNamespaces) {
  // A colon counts in the name of an element, attribute or processing instruction, but not in
  // text. The default namespace needs exactly xmlns, so xmlnsx is an ordinary attribute. The
  // prefixes are declared nowhere, and still no row is a fault.
  const struct {
    const char* text;
    bool namespaces;
  } cases[] = {{"<d><e a='1'/></d>", false}, {"<a:d/>", true}, {"<d><e a:b='1'/></d>", true},
               {"<d xmlns='u'/>", true},     {"<d xmlnsx='u'/>", false}, {"<d>a:b</d>", false},
               {"<d><?a:b c?></d>", true}};
  for (const auto& one : cases) {
    const XmlCheck check = CheckXml(one.text, false);
    EXPECT_FALSE(check.fault) << one.text;
    EXPECT_EQ(check.namespaces, one.namespaces) << one.text;
  }
}

TEST(XmlCheckTest, NotesTheFirstUnassignedByteWhenAsked) {
  // "Ł" is a letter of the code page; 0x98 and 0x81 are bytes it leaves unassigned.
  const std::string text = W("<d>Ł\n<e>") + Bytes({0x98}) + "</e>" + Bytes({0x81}) + "</d>";
  // A zero-based byte position, and that of the first such byte only: the 0x81 further on is not
  // reported.
  EXPECT_EQ(CheckXml(text, true).unassignedByte, text.find(Bytes({0x98})));
  // An unassigned byte is a note beside the result, not a fault.
  EXPECT_FALSE(CheckXml(text, true).fault);
  // When not asked for, the position stays npos even though the text has such bytes.
  EXPECT_EQ(CheckXml(text, false).unassignedByte, std::string::npos);
}

TEST(XmlCheckTest, ByteReferencesGoToPrivateUseOutsideCommentsAndCdata) {
  // The new number is 0xE000 (57344) plus the byte: 1 becomes 57345, 0x1b (27) becomes 57371 and
  // 255 becomes 57599. From 256 on the reference already names a character and stays. Inside
  // comments and CDATA the same characters are plain text, not references.
  EXPECT_EQ(ByteReferencesAsPrivateUse("<d a='&#1;'>&#x1b;&#255;&#256;&#322;<!-- &#1; --><![CDATA[&#1;]]>&amp;</d>"),
            "<d a='&#57345;'>&#57371;&#57599;&#256;&#322;<!-- &#1; --><![CDATA[&#1;]]>&amp;</d>");
}

TEST(XmlCheckTest, ByteReferencesGoToPrivateUseAlikeInStepsOfAnySize) {
  // The tail is a reference cut off before its semicolon, which has to come out as it is.
  const std::string text = "<d a='&#1;'>&#x1b;&#255;&#256;&#322;<!-- &#1; --><![CDATA[&#1;]]>&amp;</d> tail &#2";
  const std::string whole =
      "<d a='&#57345;'>&#57371;&#57599;&#256;&#322;<!-- &#1; --><![CDATA[&#1;]]>&amp;</d> tail &#2";
  // Runs from the smallest step up to one larger than the whole result, so that step ends fall at
  // many places around references and sections.
  for (size_t wanted = 1; wanted <= whole.size() + 1; ++wanted) {
    std::string out;
    size_t from = 0, steps = 0;
    // The count of steps ends the loop even if a step failed to move on, so the test fails instead
    // of hanging.
    while (from < text.size() && steps <= text.size()) {
      const size_t before = out.size();
      from = ByteReferencesAsPrivateUse(text, from, out, wanted);
      // Even a wanted size of 1 must yield output, although a rewritten reference is far longer
      // than that.
      EXPECT_GT(out.size(), before) << "a step gave nothing, wanted " << wanted;
      ++steps;
    }
    EXPECT_EQ(out, whole) << "wanted " << wanted;
  }
}

// The UTF-8 form, made in the same pass: each step is what Cp1250ToUtf8
// makes of the step of the rewritten text, and ends where that one ends.
TEST(XmlCheckTest, ByteReferencesGoToPrivateUseInUtf8AlikeInStepsOfAnySize) {
  const std::string text = W("<d a='&#1;ż'>&#x1b;Łódź&#255;&#256;<!-- ą &#1; --><![CDATA[&#1;ę]]>&amp;</d>") +
                           Bytes({0x81}) + W(" ogon &#2");
  const std::string whole =
      W("<d a='&#57345;ż'>&#57371;Łódź&#57599;&#256;<!-- ą &#1; --><![CDATA[&#1;ę]]>&amp;</d>") + Bytes({0x81}) +
      W(" ogon &#2");
  EXPECT_EQ(ByteReferencesAsPrivateUse(text), whole);
  for (size_t wanted = 1; wanted <= whole.size() + 1; ++wanted) {
    std::string bytes, utf8;
    size_t from = 0;
    while (from < text.size()) {
      std::string byteStep;
      const size_t next = ByteReferencesAsPrivateUse(text, from, byteStep, wanted);
      const size_t before = utf8.size();
      // The same wanted size must lead to the same end, so it cannot be measured on the UTF-8
      // output, which is longer where letters are not ASCII.
      EXPECT_EQ(ByteReferencesAsPrivateUseInUtf8(text, from, utf8, wanted), next) << "wanted " << wanted;
      // Windows-1250 has one byte per character, so a step can be converted by itself without
      // splitting a character.
      EXPECT_EQ(utf8.substr(before), Cp1250ToUtf8(byteStep)) << "wanted " << wanted << ", from " << from;
      bytes += byteStep;
      // Without progress the loop would never end; the comparisons below then report the missing
      // rest.
      if (next <= from) break;
      from = next;
    }
    EXPECT_EQ(bytes, whole) << "wanted " << wanted;
    EXPECT_EQ(utf8, Cp1250ToUtf8(whole)) << "wanted " << wanted;
  }
}

// Long runs of plain text, converted eight bytes at a time where they can
// be, come out whole whatever lies around them.
TEST(XmlCheckTest, ByteReferencesInUtf8KeepLongTextWhole) {
  std::string text = "<d>";
  for (int i = 0; i < 3000; ++i) {
    // The numbers run from 0 to 299 and so cross the border between bytes and characters at 256,
    // ten times over.
    text += W(i % 5 == 0 ? "zażółć gęślą jaźń " : "plain text ") + "&#" + std::to_string(i % 300) + ";";
  }
  text += "</d>";
  std::string utf8;
  // Steps of 1000 end at changing places within the runs, so joins between steps are covered too.
  for (size_t from = 0; from < text.size();) from = ByteReferencesAsPrivateUseInUtf8(text, from, utf8, 1000);
  EXPECT_EQ(utf8, Cp1250ToUtf8(ByteReferencesAsPrivateUse(text)));
}

}  // namespace

}  // namespace wendax
