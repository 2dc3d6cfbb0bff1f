#include "text/xml_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/readable_text.h"
#include "text/entities.h"
#include "text/pattern.h"

namespace wendax {

namespace {

// ---- Tags --------------------------------------------------------------------------------

struct TagSeen {
  std::string path;
  TagKind kind;
  int start;
  int end;
  bool operator==(const TagSeen& o) const {
    return path == o.path && kind == o.kind && start == o.start && end == o.end;
  }
};

std::ostream& operator<<(std::ostream& out, const TagSeen& t) {
  return out << "{" << t.path << " kind " << static_cast<int>(t.kind) << " " << t.start << ".." << t.end << "}";
}

std::vector<TagSeen> AllTags(const std::string& text) {
  XmlReader reader;
  reader.LoadText(text);
  std::vector<TagSeen> tags;
  TagCursor cursor;
  while (reader.NextTag(cursor)) tags.push_back({cursor.path, cursor.kind, cursor.start, cursor.end});
  EXPECT_EQ(cursor.kind, TagKind::None);
  return tags;
}

struct TagCase {
  std::string text;
  std::vector<TagSeen> tags;
};

class XmlTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(XmlTagTest, ScansTags) { EXPECT_EQ(AllTags(GetParam().text), GetParam().tags) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlTagTest,
    ::testing::Values(
        TagCase{"<a/>", {}}, TagCase{"<a />", {{"a", TagKind::SelfClosing, 0, 5}}},
        TagCase{"< a>", {{"a", TagKind::Open, 0, 4}}}, TagCase{"<\t/ a>", {}},
        TagCase{"x<a\tb=\"1\">y", {{"a", TagKind::Open, 1, 10}}},
        TagCase{"<a\r\n/>", {{"a", TagKind::SelfClosing, 0, 6}}},
        TagCase{"<a x=\"/>\">", {{"a", TagKind::SelfClosing, 0, 8}}},  // ">" in a value ends the tag
        TagCase{"<?xml version=\"1.0\"?><!-- <b> --><a>", {{"b", TagKind::Open, 26, 29}, {"b/a", TagKind::Open, 33, 36}}},
        TagCase{"<![CDATA[<c >]]>", {{"c", TagKind::Open, 9, 13}}}, TagCase{"<a", {}}, TagCase{"<a b", {}},
        TagCase{"<", {}}, TagCase{"<>", {}}, TagCase{"< >", {}}, TagCase{"<//a>", {}},
        TagCase{"<a<b >", {{"a<b", TagKind::Open, 0, 6}}}, TagCase{"<<a >", {{"<a", TagKind::Open, 0, 5}}},
        TagCase{W("<łódź >"), {{W("łódź"), TagKind::Open, 0, 7}}},
        TagCase{"<a><b/><c></c></a>",
                {{"a", TagKind::Open, 0, 3}, {"a/c", TagKind::Open, 7, 10}, {"a/c", TagKind::Close, 10, 14},
                 {"a", TagKind::Close, 14, 18}}},
        TagCase{"<a><b /></a>",
                {{"a", TagKind::Open, 0, 3}, {"a/b", TagKind::SelfClosing, 3, 8}, {"a", TagKind::Close, 8, 12}}},
        // A closing tag that does not close the innermost element opens one.
        TagCase{"<a></b><c>", {{"a", TagKind::Open, 0, 3}, {"a/b", TagKind::Open, 3, 7}, {"a/b/c", TagKind::Open, 7, 10}}},
        TagCase{"</a>", {{"a", TagKind::Open, 0, 4}}},
        TagCase{"<A></a>", {{"A", TagKind::Open, 0, 3}, {"A/a", TagKind::Open, 3, 7}}}));

// The reader finds tags by hand before running the tag pattern anchored; on
// any text it must see exactly the tags that an unanchored search with the
// pattern sees.
std::vector<TagSeen> TagsByPattern(const std::string& text) {
  Pattern scanner;
  scanner.SetSubject(text);
  std::vector<TagSeen> tags;
  std::string path;
  TagKind kind = TagKind::None;
  for (;;) {
    if (kind == TagKind::SelfClosing || kind == TagKind::Close) {
      const size_t slash = path.rfind('/');
      path.erase(slash == std::string::npos ? 0 : slash);
    }
    scanner.SetPattern(XML_TAG_PATTERN);
    if (scanner.Match() < 1) break;
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (scanner.Capture(1) == "/" && scanner.Capture(2) == last) {
      kind = TagKind::Close;
    } else {
      path += (path.empty() ? "" : "/") + scanner.Capture(2);
      kind = scanner.Capture(3) == "/" ? TagKind::SelfClosing : TagKind::Open;
    }
    tags.push_back({path, kind, scanner.offsets[0], scanner.offsets[1]});
    scanner.startOffset = scanner.offsets[1];
  }
  return tags;
}

// Random texts built from the pieces that matter to the tag, CDATA and
// markup rules.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

TEST(XmlReaderTest, TagsEqualThoseOfTheUnanchoredPattern) {
  const std::vector<std::string> pieces = {"<", ">", "/", " ", "\t", "\n", "\r", "?", "!", "a", "b", "</a", "<a", "/>"};
  std::mt19937 random(1250);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random, pieces, 1 + round % 24);
    ASSERT_EQ(AllTags(text), TagsByPattern(text)) << "'" << text << "'";
  }
}

// ---- Finding elements ------------------------------------------------------------------------

TEST(XmlReaderTest, FindsTheOuterElementWithItsOwnClosingTag) {
  XmlReader reader;
  ASSERT_TRUE(reader.LoadText("<a><a>x</a></a>"));
  ASSERT_TRUE(reader.FindElement("a", true));
  EXPECT_EQ(reader.Content(), "<a>x</a>");
  const ElementSpan& span = reader.Span();
  EXPECT_EQ(span.elementStart, 0);
  EXPECT_EQ(span.contentStart, 3);
  EXPECT_EQ(span.contentEnd, 11);
  EXPECT_EQ(span.elementEnd, 15);
  EXPECT_EQ(reader.SearchStart(), 0) << "FindElement leaves the search start";
  EXPECT_EQ(reader.Content("a/a"), "x");
}

struct FindCase {
  const char* text;
  const char* path;
  bool withContent;
  bool found;
  ElementSpan span;
};

class XmlFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(XmlFindTest, FillsTheSpan) {
  const FindCase& c = GetParam();
  XmlReader reader;
  reader.LoadText(c.text);
  EXPECT_EQ(reader.FindElement(c.path, c.withContent), c.found) << c.text << " / " << c.path;
  const ElementSpan& span = reader.Span();
  EXPECT_EQ(span.elementStart, c.span.elementStart);
  EXPECT_EQ(span.contentStart, c.span.contentStart);
  EXPECT_EQ(span.contentEnd, c.span.contentEnd);
  EXPECT_EQ(span.elementEnd, c.span.elementEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, XmlFindTest,
    ::testing::Values(FindCase{"<cell>v", "cell", true, false, {-1, -1, -1, -1}},
                      FindCase{"<cell>v", "cell", false, true, {0, 6, 0, 6}},
                      FindCase{"<r><cell /></r>", "r/cell", true, true, {3, 11, 11, 11}},
                      FindCase{"<r><cell /></r>", "cell", true, false, {-1, -1, -1, -1}},
                      FindCase{"<d><r><cell>v</cell></r></d>", "*cell", true, true, {6, 12, 13, 20}},
                      FindCase{"<d><r><cell>v</cell></r></d>", "*r/cell", true, true, {6, 12, 13, 20}},
                      FindCase{"<d><r><cell>v</cell></r></d>", "*ell", true, true, {6, 12, 13, 20}},
                      FindCase{"<d><r><cell>v</cell></r></d>", "*d/r/cell/x", true, false, {-1, -1, -1, -1}},
                      FindCase{"<d><r></r></d>", "*", true, true, {0, 3, 10, 14}},
                      FindCase{"<d><r></r></d>", "D", true, false, {-1, -1, -1, -1}},
                      FindCase{"<d></d><d>x</d>", "d", true, true, {0, 3, 3, 7}},
                      FindCase{"<?xml version=\"1.0\"?>\n<!-- c -->\n<data>\n</data>\n", "data", true, true,
                               {33, 39, 40, 47}}));

TEST(XmlReaderTest, SkipElementVisitsSiblingsInOrder) {
  XmlReader reader;
  ASSERT_TRUE(reader.LoadText("<row id=\"1\"><cell>a</cell></row>\n<row id=\"2\" />\n<row id=\"3\">c</row>"));
  std::vector<std::string> ids;
  while (reader.FindElement("row", true)) {
    ids.push_back(reader.Attribute("id"));
    reader.SkipElement();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(reader.Span().elementStart, -1);
  const int end = reader.SearchStart();
  reader.SkipElement();
  EXPECT_EQ(reader.SearchStart(), end) << "nothing found: SkipElement does nothing";
}

TEST(XmlReaderTest, EmptyPathFindsNothingAndChangesNothing) {
  XmlReader reader;
  reader.LoadText("<a>x</a>");
  ASSERT_TRUE(reader.FindElement("a", true));
  EXPECT_FALSE(reader.FindElement("", true));
  EXPECT_EQ(reader.Span().contentStart, 3);
  EXPECT_EQ(reader.Content(), "x");
}

TEST(XmlReaderTest, ContentOfAnOpeningTagFoundWithoutItsContentIsEmpty) {
  XmlReader reader;
  reader.LoadText("<a>x</a>");
  ASSERT_TRUE(reader.FindElement("a", false));
  EXPECT_EQ(reader.Content(), "");
  EXPECT_EQ(reader.Text(), "");
}

TEST(XmlReaderTest, LoadTextResetsSearchStartAndSpan) {
  XmlReader reader;
  EXPECT_FALSE(reader.LoadText(""));
  EXPECT_EQ(reader.Content(), "");
  EXPECT_EQ(reader.Attribute("id"), "");
  ASSERT_TRUE(reader.LoadText("<a /><b />"));
  ASSERT_TRUE(reader.FindElement("a", true));
  reader.SkipElement();
  EXPECT_FALSE(reader.FindElement("a", true));
  ASSERT_TRUE(reader.LoadText("<a />"));
  EXPECT_EQ(reader.SearchStart(), 0);
  EXPECT_EQ(reader.Span().elementStart, -1);
  EXPECT_TRUE(reader.FindElement("a", true));
}

TEST(XmlReaderTest, LoadContentLoadsTheContentOfAnElementInPlace) {
  const char* const documents[] = {"<d><r><a /></r><r>x</r></d>", "<d><r /></d>", "<d>no rows</d>", "<r>open"};
  for (const char* text : documents) {
    XmlReader copied, inPlace;
    copied.LoadText(text);
    inPlace.LoadText(text);
    inPlace.FindElement("d", true);  // the span goes back to -1
    const bool loaded = copied.LoadText(copied.Content("d/r"));
    EXPECT_EQ(inPlace.LoadContent("d/r"), loaded) << text;
    EXPECT_EQ(inPlace.Document(), copied.Document()) << text;
    EXPECT_EQ(inPlace.SearchStart(), 0);
    EXPECT_EQ(inPlace.Span().elementStart, -1);
  }
}

// ---- Attributes ----------------------------------------------------------------------------

struct AttributeCase {
  const char* name;
  const char* value;
};

class XmlAttributeTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(XmlAttributeTest, ReadsTheOpeningTag) {
  XmlReader reader;
  reader.LoadText(
      "<d><col id=\"3\" name=\"a&#38;b\" type = \"x\ny\" single='s'\nafter=\"lf\" \tq=\"\" e=\"1\"/><col />"
      "<z other=\"v\" /></d>");
  ASSERT_TRUE(reader.FindElement("d/col", true));
  EXPECT_EQ(reader.Attribute(GetParam().name), GetParam().value) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, XmlAttributeTest,
                         ::testing::Values(AttributeCase{"id", "3"}, AttributeCase{"name", "a&b"},
                                           AttributeCase{"NAME", "a&b"}, AttributeCase{"type", "x\ny"},
                                           AttributeCase{"single", ""}, AttributeCase{"after", ""},
                                           AttributeCase{"q", ""}, AttributeCase{"e", "1"},
                                           AttributeCase{"missing", ""}, AttributeCase{"other", ""}));

TEST(XmlReaderTest, AttributeOfAGivenTagText) {
  XmlReader reader;
  EXPECT_EQ(reader.Attribute("id", "<x id=\"7\" id=\"8\">"), "7") << "the first fitting attribute counts";
  EXPECT_EQ(reader.Attribute("id"), "") << "no element found yet";
  EXPECT_EQ(reader.Attribute("d", std::string("<x d=\"&lt;\">")), "<");
}

// ---- Text ------------------------------------------------------------------------------------

struct TextCase {
  std::string content;
  std::string text;
};

class XmlTextRuleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlTextRuleTest, MakesTheContentPlain) {
  XmlReader reader;
  reader.LoadText("<t >" + GetParam().content + "</t>");
  EXPECT_EQ(reader.Text("t"), GetParam().text) << "'" << GetParam().content << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Contents, XmlTextRuleTest,
    ::testing::Values(TextCase{"x &#60; y", "x < y"}, TextCase{"a<b>x</b>c", "ac"},
                      TextCase{"<![CDATA[v&#60;]]>", "v<"}, TextCase{"\n\t<![CDATA[a<b />c]]>\n", "a<b />c"},
                      TextCase{"p <![CDATA[q]]> <![CDATA[r]]>", "q"},
                      TextCase{"<![CDATA[a]]]>", "a]"}, TextCase{"<![CDATA[]]>", ""},
                      // A section with a line feed inside is not taken as one.
                      TextCase{"<![CDATA[a\nb]]>", "<![CDATA[a\nb]]>"},
                      TextCase{"<![CDATA[bad\n <![CDATA[ok]]>", "ok"},
                      TextCase{"a<b/>\nc<d/>e<f", "a\nce<f"}, TextCase{"<>x", "<>x"}, TextCase{"<x>", ""},
                      TextCase{"a>b<c", "a>b<c"}, TextCase{W("łódź &amp; <i>x</i>"), W("łódź & ")},
                      TextCase{"", ""}));

// Text must equal what the unanchored CDATA search and the replacement with
// the markup pattern give.
std::string TextByPatterns(const std::string& content) {
  Pattern pattern(false);
  if (pattern.Match(R"(/[ \n]*<!\[CDATA\[(.*?)\]\]>/m)", content) > 0) return DecodeEntities(pattern.Capture(1));
  return DecodeEntities(pattern.Replace("/<.+>/m", "", content, 0));
}

TEST(XmlReaderTest, TextEqualsThatOfTheUnanchoredPatterns) {
  // Every "<" is followed by "!", so the content holds no tag and the element
  // around it always closes where it should.
  const std::vector<std::string> pieces = {"<![CDATA[", "]]>", "<!", "<!>", ">", " ", "\n", "a", "&#60;", "]", "\r"};
  std::mt19937 random(1250);
  XmlReader reader;
  for (int round = 0; round < 3000; ++round) {
    const std::string content = RandomText(random, pieces, 1 + round % 16);
    reader.LoadText("<x >" + content + "</x >");
    ASSERT_EQ(reader.Content("x"), content);
    ASSERT_EQ(reader.Text(), TextByPatterns(content)) << "'" << content << "'";
  }
}

// ---- Whole documents and files -----------------------------------------------------------

const std::string kDocument = W(
    "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n"
    "<!-- Plik wygenerowany automagicznie przez Wendax. Najlepiej za dużo w nim nie mieszać... -->\r\n"
    "<data>\r\n"
    "\t<info>\r\n"
    "\t\t<date>15-12-24 10:20:30</date>\r\n"
    "\t\t<file>C:\\Profile\\cnt.dtb</file>\r\n"
    "\t\t<table>1</table>\r\n"
    "\t\t<owner>Paweł</owner>\r\n"
    "\t\t<version Wendax=\"1.0\" quelvin=\"2.0\" />\r\n"
    "\t</info>\r\n"
    "\t<descriptor count=\"2\">\r\n"
    "\t\t<col id=\"8\" name=\"x&quot;y\" type=\"1\" desc=\"1\" key=\"2\"/>\r\n"
    "\t\t<col name=\"Notes\" type=\"1025\" encoded=\"1\"/>\r\n"
    "\t</descriptor>\r\n"
    "\t<rows count=\"3\">\r\n"
    "\t\t<row id=\"1073741829\">\r\n"
    "\t\t\t<cell id=\"8\">a&#60;b &#38; łódź</cell>\r\n"
    "\t\t\t<cell name=\"Notes\" encoded=\"1\">YWJj</cell>\r\n"
    "\t\t</row>\r\n"
    "\t\t<row id=\"1073741830\">\r\n"
    "\t\t\t<cell id=\"8\">-7</cell>\r\n"
    "\t\t\t<cell name=\"Notes\" encoded=\"1\"></cell>\r\n"
    "\t\t</row>\r\n"
    "\t</rows>\r\n"
    "</data>\r\n");

class XmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "wendax_xml_reader_test.xml";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  void Write(const std::string& bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string path_;
};

TEST_F(XmlFileTest, ReadsAnExchangeDocumentTheWayTheImportDoes) {
  Write(kDocument);
  XmlReader document;
  ASSERT_TRUE(document.LoadFile(path_));
  EXPECT_EQ(document.Document().find('\r'), std::string::npos);
  EXPECT_EQ(document.Text("data/info/table"), "1");
  EXPECT_EQ(document.Text("data/info/owner"), W("Paweł"));
  EXPECT_EQ(document.Text("data/info/date"), "15-12-24 10:20:30");
  EXPECT_EQ(document.Text("data/info/comment"), "");
  EXPECT_EQ(document.Attribute("quelvin", "<version Wendax=\"1.0\" quelvin=\"2.0\" />"), "2.0");

  const std::string descriptorText = document.Content("data/descriptor");
  EXPECT_EQ(descriptorText.substr(0, 8), "\n\t\t<col ");
  EXPECT_EQ(descriptorText.substr(descriptorText.size() - 2), "\n\t");
  XmlReader descriptor;
  ASSERT_TRUE(descriptor.LoadText(descriptorText));
  std::vector<std::string> columns;
  while (descriptor.FindElement("col", true)) {
    columns.push_back(descriptor.Attribute("id") + "|" + descriptor.Attribute("name") + "|" +
                      descriptor.Attribute("type") + "|" + descriptor.Attribute("key") + "|" +
                      descriptor.Attribute("encoded"));
    descriptor.SkipElement();
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"8|x\"y|1|2|", "|Notes|1025||1"}));

  ASSERT_TRUE(document.LoadText(document.Content("data/rows")));
  std::vector<std::string> cells;
  while (document.FindElement("row", true)) {
    const std::string id = document.Attribute("id");
    XmlReader row;
    row.LoadText(document.Content());
    while (row.FindElement("cell", true)) {
      cells.push_back(id + ":" + row.Attribute("name") + row.Attribute("id") + "=" + row.Text() +
                      (row.Attribute("encoded") == "1" ? " (encoded)" : ""));
      row.SkipElement();
    }
    document.SkipElement();
  }
  EXPECT_EQ(cells, (std::vector<std::string>{W("1073741829:8=a<b & łódź"), "1073741829:Notes=YWJj (encoded)",
                                             "1073741830:8=-7", "1073741830:Notes= (encoded)"}));
}

TEST_F(XmlFileTest, LoadFileFoldsCarriageReturnLineFeedPairsOnly) {
  Write("<a>\r\n\rx\r\r\n</a>\r");
  XmlReader reader;
  ASSERT_TRUE(reader.LoadFile(path_));
  EXPECT_EQ(reader.Document(), "<a>\n\rx\r\n</a>\r");
  EXPECT_EQ(reader.Content("a"), "\n\rx\r\n");
}

TEST_F(XmlFileTest, LoadFileFailsOnAMissingOrEmptyFile) {
  XmlReader reader;
  EXPECT_FALSE(reader.LoadFile(path_ + ".missing"));
  Write("");
  EXPECT_FALSE(reader.LoadFile(path_));
}

}  // namespace

}  // namespace wendax
