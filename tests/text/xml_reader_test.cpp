/*
 * Checks XmlReader from its lowest layer up: scanning tags with a cursor, finding elements by
 * path, reading attributes and text, then loading and walking a whole exchange document from a
 * temporary file. Most expectations are typed as byte offsets or strings in tables that one test
 * body runs through. The reader holds a document, a search start and the span of the element last
 * found, and the tests pin how calls move them: FindElement sets the span but leaves the search
 * start, SkipElement steps past the found element, and loading resets both. Loops over siblings
 * therefore pair FindElement with SkipElement.
 */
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
  // Element names from the outermost down, joined by "/", with the tag's own name last. A closing
  // tag carries the name it closes too, so "</c>" in "<a><b/><c></c></a>" has the path a/c.
  std::string path;
  TagKind kind;
  // Byte offsets into the text: start is the "<" and end is one past the ">", so "<a/>" runs from
  // 0 to 4 and the end of one tag can equal the start of the next.
  int start;
  int end;
  bool operator==(const TagSeen& o) const {
    return path == o.path && kind == o.kind && start == o.start && end == o.end;
  }
};

// gtest picks this up when it prints a list that does not match; without it a failure would show
// the bytes of the struct. The cast is needed because a scoped enum has no stream output of its
// own.
std::ostream& operator<<(std::ostream& out, const TagSeen& t) {
  return out << "{" << t.path << " kind " << static_cast<int>(t.kind) << " " << t.start << ".." << t.end << "}";
}

// Drives one cursor through the whole text. NextTag updates the same cursor on each call, so path,
// kind and offsets have to be copied into the list before the next call overwrites them.
std::vector<TagSeen> AllTags(const std::string& text) {
  XmlReader reader;
  reader.LoadText(text);
  std::vector<TagSeen> tags;
  TagCursor cursor;
  while (reader.NextTag(cursor)) tags.push_back({cursor.path, cursor.kind, cursor.start, cursor.end});
  // A scan that has run out must say so in the cursor too, not just in the return value. This is
  // an EXPECT because gtest's ASSERT macros return without a value, which a function returning a
  // vector cannot do.
  EXPECT_EQ(cursor.kind, TagKind::None);
  return tags;
}

struct TagCase {
  std::string text;
  std::vector<TagSeen> tags;
};

class XmlTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(XmlTagTest, ScansTags) { EXPECT_EQ(AllTags(GetParam().text), GetParam().tags) << GetParam().text; }

// Offsets count bytes of the single-byte text that W makes: "<łódź >" ends at 7, where UTF-8 would
// need 10. A "<" inside a tag abandons that tag and starts afresh, so "<a<b >" yields just b at
// 2..6. Nesting follows from the tags seen so far, which is why "</b>" directly inside a counts as
// an opening a/b and the next "<c>" becomes a/b/c.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlTagTest,
    ::testing::Values(
        TagCase{"<a/>", {{"a", TagKind::SelfClosing, 0, 4}}}, TagCase{"<a />", {{"a", TagKind::SelfClosing, 0, 5}}},
        TagCase{"< a>", {{"a", TagKind::Open, 0, 4}}}, TagCase{"<\t/ a>", {}},
        TagCase{"x<a\tb=\"1\">y", {{"a", TagKind::Open, 1, 10}}},
        TagCase{"<a\r\n/>", {{"a", TagKind::SelfClosing, 0, 6}}},
        // A ">" or "/" inside a quoted value, in either quotes, is part of it.
        TagCase{"<a x=\"/>\">", {{"a", TagKind::Open, 0, 10}}},
        TagCase{"<a x='>' y=\"'\"/>", {{"a", TagKind::SelfClosing, 0, 16}}},
        // Nothing inside a comment, CDATA section, processing instruction or
        // declaration is a tag.
        TagCase{"<?xml version=\"1.0\"?><!-- <b> --><a>", {{"a", TagKind::Open, 33, 36}}},
        TagCase{"<![CDATA[<c >]]>", {}}, TagCase{"<?p <c>?><!DOCTYPE d [<!-- <e> -->]><f>", {{"f", TagKind::Open, 36, 39}}},
        TagCase{"<!-- <b> -- <c>", {}}, TagCase{"<a", {}}, TagCase{"<a b", {}},
        TagCase{"<", {}}, TagCase{"<>", {}}, TagCase{"< >", {}}, TagCase{"<//a>", {}},
        // No tag holds a "<".
        TagCase{"<a<b >", {{"b", TagKind::Open, 2, 6}}}, TagCase{"<<a >", {{"a", TagKind::Open, 1, 5}}},
        TagCase{"<a x=\"<\">", {}},
        TagCase{W("<łódź >"), {{W("łódź"), TagKind::Open, 0, 7}}},
        TagCase{"<a><b/><c></c></a>",
                {{"a", TagKind::Open, 0, 3}, {"a/b", TagKind::SelfClosing, 3, 7}, {"a/c", TagKind::Open, 7, 10},
                 {"a/c", TagKind::Close, 10, 14}, {"a", TagKind::Close, 14, 18}}},
        TagCase{"<a><b /></a>",
                {{"a", TagKind::Open, 0, 3}, {"a/b", TagKind::SelfClosing, 3, 8}, {"a", TagKind::Close, 8, 12}}},
        // A closing tag that does not close the innermost element opens one.
        TagCase{"<a></b><c>", {{"a", TagKind::Open, 0, 3}, {"a/b", TagKind::Open, 3, 7}, {"a/b/c", TagKind::Open, 7, 10}}},
        TagCase{"</a>", {{"a", TagKind::Open, 0, 4}}},
        TagCase{"<A></a>", {{"A", TagKind::Open, 0, 3}, {"A/a", TagKind::Open, 3, 7}}}));

// Random texts built from the pieces that matter to the tag and text rules.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
  std::string text;
  // The modulo needs a non-empty list of pieces. The raw generator output is fixed by the C++
  // standard, while the standard distributions may differ between libraries, so a seed gives the
  // same texts everywhere.
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

// However broken the text, every tag found lies inside it, after the one
// before, and starts with "<" and ends with ">".
TEST(XmlReaderTest, TagsOfAnyTextLieInOrderInsideIt) {
  const std::vector<std::string> pieces = {"<",    ">",  "/",  " ",   "\t", "\n", "\"", "'",   "?", "!",
                                           "a",    "b",  "</a", "<a", "/>", "<!--", "-->", "<![CDATA[", "]]>", "<?"};
  // A fixed seed makes a failing text come back on the next run; the messages below print that
  // text.
  std::mt19937 random(1250);
  for (int round = 0; round < 3000; ++round) {
    // Lengths cycle from 1 to 24 pieces, so 3000 rounds try 125 texts of each length, from a lone
    // "<" to long tangles of half-open comments and CDATA sections.
    const std::string text = RandomText(random, pieces, 1 + round % 24);
    int previousEnd = 0;
    for (const TagSeen& tag : AllTags(text)) {
      // Equality is allowed because tags may touch, as in "<a><b>". Since previousEnd starts at 0,
      // this also proves that no offset is negative.
      ASSERT_GE(tag.start, previousEnd) << "'" << text << "'";
      ASSERT_LT(tag.start, tag.end) << "'" << text << "'";
      ASSERT_LE(tag.end, static_cast<int>(text.size())) << "'" << text << "'";
      // Indexing is in range here because the three assertions above have stopped the test unless
      // 0 <= start < end <= size. Keep them in front of these two lines.
      ASSERT_EQ(text[tag.start], '<');
      ASSERT_EQ(text[tag.end - 1], '>');
      previousEnd = tag.end;
    }
  }
}

// ---- Finding elements ------------------------------------------------------------------------

TEST(XmlReaderTest, FindsTheOuterElementWithItsOwnClosingTag) {
  XmlReader reader;
  ASSERT_TRUE(reader.LoadText("<a><a>x</a></a>"));
  ASSERT_TRUE(reader.FindElement("a", true));
  // Without a path, Content reads the span that FindElement just set. The first "</a>", at 7,
  // belongs to the inner element, so the content has to run on to 11, where the outer closing tag
  // starts.
  EXPECT_EQ(reader.Content(), "<a>x</a>");
  const ElementSpan& span = reader.Span();
  EXPECT_EQ(span.elementStart, 0);
  EXPECT_EQ(span.contentStart, 3);
  EXPECT_EQ(span.contentEnd, 11);
  EXPECT_EQ(span.elementEnd, 15);
  EXPECT_EQ(reader.SearchStart(), 0) << "FindElement leaves the search start";
  // With a path, Content searches for itself, from the search start. It can reach a/a because that
  // start is still 0 after the FindElement above.
  EXPECT_EQ(reader.Content("a/a"), "x");
}

struct FindCase {
  const char* text;
  const char* path;
  // True asks for the whole element up to its closing tag, so an unclosed one is not found. False
  // is content with the opening tag alone.
  bool withContent;
  bool found;
  // In the order elementStart, contentStart, contentEnd, elementEnd. Four times -1 stands for
  // nothing found.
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

// A leading "*" matches any path that ends in the rest, even in the middle of a name: "*ell" finds
// d/r/cell, and "*" alone takes the first element. Without it the path must fit from the top, so
// "cell" misses r/cell. A self-closing element has its empty content at its own end, 11 for "<cell
// />" at 3..11. When the content is not asked for, "<cell>v" leaves contentEnd at 0 and ends the
// element with its opening tag, at 6.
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
  // The path stays "row" for each sibling because the search begins behind the element skipped
  // last. Without SkipElement this loop would find row 1 for ever, as FindElement does not move
  // the search start.
  while (reader.FindElement("row", true)) {
    ids.push_back(reader.Attribute("id"));
    reader.SkipElement();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
  // A search that fails clears the span, and SkipElement relies on that to know there is nothing
  // to step over.
  EXPECT_EQ(reader.Span().elementStart, -1);
  const int end = reader.SearchStart();
  reader.SkipElement();
  EXPECT_EQ(reader.SearchStart(), end) << "nothing found: SkipElement does nothing";
}

TEST(XmlReaderTest, EmptyPathFindsNothingAndChangesNothing) {
  XmlReader reader;
  reader.LoadText("<a>x</a>");
  ASSERT_TRUE(reader.FindElement("a", true));
  // An empty path is turned down before it touches anything, unlike a path that is looked for and
  // missed, which sets the span to -1. The content of the earlier find stays readable.
  EXPECT_FALSE(reader.FindElement("", true));
  EXPECT_EQ(reader.Span().contentStart, 3);
  EXPECT_EQ(reader.Content(), "x");
}

TEST(XmlReaderTest, ContentOfAnOpeningTagFoundWithoutItsContentIsEmpty) {
  XmlReader reader;
  reader.LoadText("<a>x</a>");
  ASSERT_TRUE(reader.FindElement("a", false));
  // For an opening tag alone, contentEnd is 0 while contentStart is 3, so Content and Text must
  // not take the difference as a length.
  EXPECT_EQ(reader.Content(), "");
  EXPECT_EQ(reader.Text(), "");
}

TEST(XmlReaderTest, LoadTextResetsSearchStartAndSpan) {
  XmlReader reader;
  // An empty text counts as a failed load, yet the reader stays usable: reading from it gives
  // empty strings.
  EXPECT_FALSE(reader.LoadText(""));
  EXPECT_EQ(reader.Content(), "");
  EXPECT_EQ(reader.Attribute("id"), "");
  ASSERT_TRUE(reader.LoadText("<a /><b />"));
  ASSERT_TRUE(reader.FindElement("a", true));
  reader.SkipElement();
  // The search start now lies behind "<a />", so the same path finds nothing until a new text sets
  // it back to 0.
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
    // Finding d first gives the span a real value in the documents that have a d, so the -1
    // checked below comes from LoadContent and not from a fresh reader. The result itself is held
    // to what loading a copied content gives, including for empty, missing and unclosed elements.
    inPlace.FindElement("d", true);  // the span goes back to -1
    const bool loaded = copied.LoadText(copied.Content("d/r"));
    EXPECT_EQ(inPlace.LoadContent("d/r"), loaded) << text;
    EXPECT_EQ(inPlace.Document(), copied.Document()) << text;
    EXPECT_EQ(inPlace.SearchStart(), 0);
    EXPECT_EQ(inPlace.Span().elementStart, -1);
  }
}

// Several paths looked for in one scan find, each, what FindElement finds
// for it alone: on documents whose elements are missing, unclosed, nested
// under the same name, self-closing, or hidden in comments.
TEST(XmlReaderTest, FindElementsFindsWhatFindElementFindsForEachPath) {
  const char* const documents[] = {
      "<data><info><table>1</table><owner>o</owner></info><descriptor /><rows><row /></rows></data>",
      "<data><info><table>1</table></info><rows><row><cell>x</cell></row></rows></data>",
      "<data><rows><rows>inner</rows></rows><info><comment>late</comment></info></data>",
      "<data><info><owner>first</owner><owner>second</owner></info></data>",
      "<data><info><date>open</info></data><data><info><date>d</date></info></data>",
      "<data><!-- <info><owner>hidden</owner></info> --><info><owner/></info></data>",
      "<data><rows>unclosed",
      "<d><r><cell>v</cell></r></d>",
      "",
  };
  // The set mixes plain paths with a wildcard, a path that is the parent of others, and an empty
  // one, so several searches are open at once over the same tags.
  const std::vector<std::string> paths = {"data/info/owner", "data/info/date", "data/info/comment", "data/descriptor",
                                          "data/rows", "*cell", "", "data"};
  for (const char* text : documents) {
    XmlReader reader;
    reader.LoadText(text);
    std::vector<ElementSpan> spans;
    reader.FindElements(paths, spans);
    // There is one span for each path, in the order of the paths, with -1 for those not found.
    // That is what lets the loop below index both lists alike.
    ASSERT_EQ(spans.size(), paths.size());
    EXPECT_EQ(reader.SearchStart(), 0);
    EXPECT_EQ(reader.Span().elementStart, -1) << "the span stays";
    for (size_t i = 0; i < paths.size(); ++i) {
      // A fresh reader is needed for each path: an empty path leaves the span as it was, so a
      // reused reader would show the element found before instead of -1.
      XmlReader alone;
      alone.LoadText(text);
      alone.FindElement(paths[i], true);
      const ElementSpan& want = alone.Span();
      EXPECT_EQ(spans[i].elementStart, want.elementStart) << text << " / " << paths[i];
      EXPECT_EQ(spans[i].contentStart, want.contentStart) << text << " / " << paths[i];
      EXPECT_EQ(spans[i].contentEnd, want.contentEnd) << text << " / " << paths[i];
      EXPECT_EQ(spans[i].elementEnd, want.elementEnd) << text << " / " << paths[i];
      // UseSpan puts a span found earlier back as the current one, and the null path then reads it
      // without another search. Spans are offsets, so they fit only the document they were found
      // in.
      reader.UseSpan(spans[i]);
      EXPECT_EQ(reader.Text(nullptr), alone.Text(nullptr)) << text << " / " << paths[i];
    }
  }
}

TEST(XmlReaderTest, LoadContentOfAFoundSpanIsLoadContentOfItsPath) {
  XmlReader byPath, bySpan;
  const char* text = "<data><rows><row>a</row></rows></data>";
  byPath.LoadText(text);
  bySpan.LoadText(text);
  std::vector<ElementSpan> spans;
  // One scan can serve several parts of a document this way: keep the spans, then use one and load
  // its content with a null path. The result must match a search by path, down to ContentOffset.
  bySpan.FindElements({"data/rows"}, spans);
  bySpan.UseSpan(spans[0]);
  EXPECT_EQ(bySpan.LoadContent(nullptr), byPath.LoadContent("data/rows"));
  EXPECT_EQ(bySpan.Document(), "<row>a</row>");
  EXPECT_EQ(bySpan.ContentOffset(), byPath.ContentOffset());
  // A default ElementSpan means nothing found. LoadContent then fails and also empties the
  // document, just as for a path that does not exist.
  bySpan.UseSpan(ElementSpan());
  EXPECT_FALSE(bySpan.LoadContent(nullptr)) << "nothing found: nothing to load";
  EXPECT_EQ(bySpan.Document(), "");
}

// A large document gives its memory back when the reader is given another
// text, however short: the import drops its document this way once the rows
// are read.
TEST(XmlReaderTest, LoadingAShortTextGivesBackTheOldDocumentsMemory) {
  XmlReader reader;
  // One mebibyte. Assigning a short text to a std::string normally keeps the large buffer, so the
  // reader has to replace its string to pass the capacity checks; an empty text and a four-byte
  // one are both tried.
  reader.LoadText(std::string(1 << 20, 'x'));
  reader.LoadText(std::string());
  EXPECT_LT(reader.Document().capacity(), 1024u);
  reader.LoadText(std::string(1 << 20, 'x'));
  reader.LoadText(std::string("<a/>"));
  EXPECT_LT(reader.Document().capacity(), 1024u);
}

// ---- Attributes ----------------------------------------------------------------------------

struct AttributeCase {
  const char* name;
  // An empty string is expected both for an attribute that is empty, such as q, and for one that
  // is missing; Attribute does not tell them apart.
  const char* value;
};

class XmlAttributeTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(XmlAttributeTest, ReadsTheOpeningTag) {
  XmlReader reader;
  reader.LoadText(
      "<d><col id=\"3\" name=\"a&#38;b\" type = \"x\ny&#10;z\" single='s&apos;\"'\nafter=\"lf\" \tq=\"\" e=\"1\""
      " v=\"a name='no' >\"/><col /><z other=\"v\" /></d>");
  // The attributes must come from this col alone. The next element has "other", which has to read
  // as empty here, and the text name='no' inside the value of v must not pass for an attribute. In
  // type, the line feed written as itself turns into a space while &#10; stays a line feed, giving
  // "x y\nz".
  ASSERT_TRUE(reader.FindElement("d/col", true));
  EXPECT_EQ(reader.Attribute(GetParam().name), GetParam().value) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, XmlAttributeTest,
                         ::testing::Values(AttributeCase{"id", "3"}, AttributeCase{"name", "a&b"},
                                           // Names compare exactly, as in XML.
                                           AttributeCase{"NAME", ""},
                                           // A blank written as itself reads as a space.
                                           AttributeCase{"type", "x y\nz"},
                                           AttributeCase{"single", "s'\""}, AttributeCase{"after", "lf"},
                                           AttributeCase{"q", ""}, AttributeCase{"e", "1"},
                                           AttributeCase{"v", "a name='no' >"},
                                           AttributeCase{"missing", ""}, AttributeCase{"other", ""}));

TEST(XmlReaderTest, AttributeOfAGivenTagText) {
  XmlReader reader;
  // With a tag given as text, Attribute works on that text and needs no document and no found
  // element.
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
  // The content is wrapped in an element of its own, so each case also passes through FindElement
  // with the content before its text is made plain.
  reader.LoadText("<t >" + GetParam().content + "</t>");
  EXPECT_EQ(reader.Text("t"), GetParam().text) << "'" << GetParam().content << "'";
}

// Tags are dropped and references decoded outside CDATA, while a section keeps its characters:
// "&lt;<![CDATA[&lt;]]>" becomes "<&lt;". A section ends at the first "]]>", so in
// "<![CDATA[a]]]>" one bracket belongs to the text.
INSTANTIATE_TEST_SUITE_P(
    Contents, XmlTextRuleTest,
    ::testing::Values(TextCase{"x &#60; y", "x < y"}, TextCase{"a<b>x</b>c", "axc"},
                      // CDATA is taken as written, and the text around it too.
                      TextCase{"<![CDATA[v&#60;]]>", "v&#60;"}, TextCase{"\n\t<![CDATA[a<b />c]]>\n", "\n\ta<b />c\n"},
                      TextCase{"p <![CDATA[q]]> <![CDATA[r]]>", "p q r"},
                      TextCase{"<![CDATA[a]]]>", "a]"}, TextCase{"<![CDATA[]]>", ""},
                      TextCase{"<![CDATA[a\nb]]>", "a\nb"}, TextCase{"&lt;<![CDATA[&lt;]]>", "<&lt;"},
                      // Comments and processing instructions are no text.
                      TextCase{"a<!-- b <c> -->d<?p e?>f", "adf"}, TextCase{"O&apos;Neill", "O'Neill"},
                      TextCase{"&#322;&#x141;&#8211;&#8364;", W("łŁ–€")},
                      TextCase{"a<b x='>'/>c", "ac"}, TextCase{"<x>", ""},
                      TextCase{"a>b", "a>b"}, TextCase{W("łódź &amp; <i>x</i>"), W("łódź & x")},
                      TextCase{"", ""}));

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
    // TempDir ends with a path separator, so the name is simply appended. TearDown removes the
    // file again.
    path_ = ::testing::TempDir() + "wendax_xml_reader_test.xml";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  void Write(const std::string& bytes) {
    // Binary mode matters: in text mode Windows would write each line feed as CR LF, and the
    // line-end tests depend on the exact bytes.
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
  // Eight characters: a line feed, two tabs and "<col ". The file has CR LF there, so this shows
  // the indentation is kept while the line end is already a single line feed.
  EXPECT_EQ(descriptorText.substr(0, 8), "\n\t\t<col ");
  EXPECT_EQ(descriptorText.substr(descriptorText.size() - 2), "\n\t");
  // A second reader walks the columns, because document must keep its text for the rows that are
  // read further down.
  XmlReader descriptor;
  ASSERT_TRUE(descriptor.LoadText(descriptorText));
  std::vector<std::string> columns;
  while (descriptor.FindElement("col", true)) {
    columns.push_back(descriptor.Attribute("id") + "|" + descriptor.Attribute("name") + "|" +
                      descriptor.Attribute("type") + "|" + descriptor.Attribute("key") + "|" +
                      descriptor.Attribute("encoded"));
    descriptor.SkipElement();
  }
  // The fields are id, name, type, key and encoded. The first column has no encoded and the second
  // neither id nor key, which leaves those places empty between the bars.
  EXPECT_EQ(columns, (std::vector<std::string>{"8|x\"y|1|2|", "|Notes|1025||1"}));

  // From here the document is just the content of data/rows, so the paths below start at "row".
  ASSERT_TRUE(document.LoadText(document.Content("data/rows")));
  std::vector<std::string> cells;
  while (document.FindElement("row", true)) {
    const std::string id = document.Attribute("id");
    // The cells get their own reader. Searching them in document would replace the span that
    // SkipElement needs to reach the next row.
    XmlReader row;
    row.LoadText(document.Content());
    while (row.FindElement("cell", true)) {
      // The reader hands over an encoded cell as written; the encoded attribute is the caller's
      // cue to decode it. An empty cell still counts as a found element, as the last expected
      // entry shows.
      cells.push_back(id + ":" + row.Attribute("name") + row.Attribute("id") + "=" + row.Text() +
                      (row.Attribute("encoded") == "1" ? " (encoded)" : ""));
      row.SkipElement();
    }
    document.SkipElement();
  }
  EXPECT_EQ(cells, (std::vector<std::string>{W("1073741829:8=a<b & łódź"), "1073741829:Notes=YWJj (encoded)",
                                             "1073741830:8=-7", "1073741830:Notes= (encoded)"}));
}

TEST_F(XmlFileTest, LoadFileReadsEveryLineEndAsALineFeed) {
  Write("<a>\r\n\rx\r\r\n</a>\r");
  XmlReader reader;
  ASSERT_TRUE(reader.LoadFile(path_));
  // After "<a>" come CR LF, CR, x, CR and CR LF: two line feeds before the x and two after it. A
  // CR LF pair counts once, while a CR on its own counts as a line end too, also as the last byte.
  EXPECT_EQ(reader.Document(), "<a>\n\nx\n\n</a>\n");
  EXPECT_EQ(reader.Content("a"), "\n\nx\n\n");
}

TEST_F(XmlFileTest, LoadFileFailsOnAMissingOrEmptyFile) {
  XmlReader reader;
  EXPECT_FALSE(reader.LoadFile(path_ + ".missing"));
  Write("");
  // An empty file opens well but holds no document, so it fails in the same way as LoadText with
  // an empty string.
  EXPECT_FALSE(reader.LoadFile(path_));
}

}  // namespace

}  // namespace wendax
