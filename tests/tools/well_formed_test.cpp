// The tool's well-formedness check against libxml2's streaming reader over
// the whole document: the check reads a Windows-1250 document a step at a
// time, its byte references as private-use characters, and must find the
// first fault where the reader finds it in the UTF-8 form of the whole
// (ByteReferencesAsPrivateUse, then Cp1250ToUtf8): the same line, column
// and message, however the steps fall. A document that merely stops inside
// its elements is told apart (a file cut short). Native only: the cross
// build has no libxml2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/well_formed.h"
#include "support/readable_text.h"
#include "text/cp1250.h"
#include "text/xml_check.h"

namespace wendax {

namespace {

const char kCut[] = "the document ends before its elements are closed (a file cut short?)";

struct Reading {
  bool wellFormed = true;
  int code = 0;
  int line = 0;
  int column = 0;
  std::string message;
};

void KeepFirst(void* reading, xmlErrorPtr error) {
  Reading& first = *static_cast<Reading*>(reading);
  if (error == nullptr || error->level < XML_ERR_ERROR || !first.wellFormed) return;
  first.wellFormed = false;
  first.code = error->code;
  first.line = error->line;
  first.column = error->int2;
  first.message = error->message != nullptr ? error->message : "";
  // On one line, as the tool shows it.
  while (!first.message.empty() && (first.message.back() == '\n' || first.message.back() == ' ')) {
    first.message.pop_back();
  }
  for (char& c : first.message) {
    if (c == '\n') c = ' ';
  }
}

// libxml2's streaming reader over the UTF-8 form of the whole document,
// every node read, loading nothing: the reading the check must agree with.
Reading LibXml2Reads(const std::string& windows1250) {
  const std::string utf8 = Cp1250ToUtf8(ByteReferencesAsPrivateUse(windows1250));
  Reading reading;
  xmlTextReaderPtr reader = xmlReaderForMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                               XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING);
  if (reader == nullptr) {
    reading.wellFormed = false;
    reading.message = "no reader";
    return reading;
  }
  xmlTextReaderSetStructuredErrorHandler(reader, KeepFirst, &reading);
  while (xmlTextReaderRead(reader) == 1) {
  }
  xmlFreeTextReader(reader);
  return reading;
}

// The line (from 1) and the column in characters, past the end of the UTF-8
// text: where a document cut short ends (a carriage return takes no column:
// XML reads line ends as line feeds).
void EndOf(const std::string& windows1250, int& line, int& column) {
  const std::string utf8 = Cp1250ToUtf8(ByteReferencesAsPrivateUse(windows1250));
  line = 1;
  column = 1;
  for (char c : utf8) {
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
      ++column;
    }
  }
}

// Whether the check finds what libxml2's reader finds, in its words, but for
// the two it words its own way: content at the very end (the document stops
// inside its elements, a file cut short) and an empty document that has
// text (no element).
void ExpectSameFinding(const std::string& document, const std::string& name) {
  const Reading expected = LibXml2Reads(document);
  XmlProblem problem;
  const bool wellFormed = CheckWellFormed(document, problem);
  ASSERT_EQ(wellFormed, expected.wellFormed) << name << ": " << expected.message << " / " << problem.message;
  if (wellFormed) return;
  EXPECT_EQ(problem.line, std::max(expected.line, 1)) << name << ": " << expected.message;
  EXPECT_EQ(problem.column, std::max(expected.column, 1)) << name << ": " << expected.message;
  int endLine = 0, endColumn = 0;
  EndOf(document, endLine, endColumn);
  if (expected.code == XML_ERR_DOCUMENT_END && expected.line == endLine && expected.column == endColumn) {
    EXPECT_EQ(problem.message, kCut) << name;
  } else if (expected.code == XML_ERR_DOCUMENT_EMPTY &&
             document.find_first_not_of(" \t\r\n") != std::string::npos) {
    EXPECT_EQ(problem.message, "no element: text where \"<\" is expected") << name;
  } else if (expected.code == XML_ERR_HYPHEN_IN_COMMENT || expected.code == XML_ERR_COMMENT_NOT_FINISHED) {
    // What libxml2 quotes of the comment depends on whether anyone takes
    // comments; the reader does, the check does not.
    const std::string words = expected.message.substr(0, expected.message.find_first_of(":<"));
    EXPECT_EQ(problem.message.substr(0, words.size()), words) << name;
  } else {
    EXPECT_EQ(problem.message, expected.message) << name;
  }
}

struct Fault {
  const char* name;
  std::string document;  // Windows-1250
};

// Documents with one fault (or none), on a line of Polish letters and byte
// references so that columns count characters, not bytes.
std::vector<Fault> Faults() {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n";
  const std::string lead = W("<data>\r\n\t<row>\r\n\t\t<cell name=\"Nick\">Łucja &#1;&#x1b; żółć</cell>");
  return {
      {"whole", declaration + lead + "\r\n\t</row>\r\n</data>\r\n"},
      {"mismatchedclosing", declaration + lead + "</row></cell></data>"},
      {"lessthaninattribute", declaration + lead + "<cell name=\"a<b\"/></row></data>"},
      {"bareampersand", declaration + lead + W("ą & ę</row></data>")},
      {"unknownentity", declaration + lead + W("ą &nic; ę</row></data>")},
      {"referencetozero", declaration + lead + W("ą &#0; ę</row></data>")},
      {"referencetoasurrogate", declaration + lead + "&#xD800;</row></data>"},
      {"controlbyte", declaration + lead + W("ą") + Bytes({0x01}) + "</row></data>"},
      {"unassignedbyte", declaration + lead + Bytes({0x81}) + "\r\n\t</row>\r\n</data>\r\n"},
      {"cdataend", declaration + lead + "]]></row></data>"},
      {"doubledashincomment", declaration + lead + "<!-- a -- b --></row></data>"},
      {"attributetwice", declaration + lead + "<cell a=\"1\" a=\"2\"/></row></data>"},
      {"unquotedattribute", declaration + lead + "<cell a=1/></row></data>"},
      {"tworoots", declaration + "<data/>\r\n<data/>\r\n"},
      {"textbehind", declaration + "<data/>\r\n" + W("żółw") + "\r\n"},
      {"textonly", W("żółw\r\n")},
      {"blanksonly", " \r\n\t"},
      {"empty", ""},
      {"nothingbutadeclaration", declaration},
      {"declarationnotfirst", "\r\n" + declaration + "<data/>"},
      {"declaredentities", "<!DOCTYPE data [<!ENTITY x \"y\">]><data>&x;</data>"},
      {"cutinacell", declaration + lead.substr(0, lead.size() - 9)},
      {"cutinatag", declaration + lead.substr(0, lead.size() - 3)},
      {"cutinareference", declaration + lead.substr(0, lead.find("&#x1b;") + 3)},
      {"cutbetweenrows", declaration + lead + "\r\n\t</row>\r\n"},
      {"cutincomment", declaration + lead + "<!-- ż"},
      {"cutincdata", declaration + lead + "<![CDATA[ ż"},
  };
}

TEST(WellFormedTest, FindsTheFaultLibxml2FindsInTheWhole) {
  for (const Fault& fault : Faults()) ExpectSameFinding(fault.document, fault.name);
}

// Documents at the edges of what XML takes, well-formed or not by a hair:
// the check settles the ones it takes alone, so it must take none that
// libxml2 refuses, and leave every one libxml2 refuses to libxml2's words.
TEST(WellFormedTest, TakesNothingLibxml2Refuses) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n";
  const std::vector<Fault> edges = {
      {"polishnames", W("<dane><żółw ćma=\"ą\"/></dane>")},
      {"nameendsinapolishletter", W("<data><kotę/></data>")},
      {"digitstartsaname", "<data><1a/></data>"},
      {"dashstartsaname", "<data><-a/></data>"},
      {"colonsinnames", "<a:b xmlns:a=\"u\"><a:c/></a:b>"},
      {"bareprefix", "<a:b/>"},
      {"nonbreakingspaceasblank", "<data" + Bytes({0xA0}) + "a=\"1\"/>"},
      {"nonbreakingspaceinaname", "<da" + Bytes({0xA0}) + "ta/>"},
      {"greaterthaninattribute", "<data a=\"x>y\"/>"},
      {"cdataendinattribute", "<data a=\"]]>\"/>"},
      {"cdataendintext", "<data>a]]b]>c]]</data>"},
      {"singlequotesholdingdouble", "<data a='\"'/>"},
      {"blanksaroundequals", "<data a \r\n= \t'1'/>"},
      {"noblankbetweenattributes", "<data a=\"1\"b=\"2\"/>"},
      {"closingtagwithblank", "<data></data \r\n>"},
      {"closingtagwithattribute", "<data></data a=\"1\">"},
      {"referencetoatab", "<data>&#9;&#x9;&#xA;&#13;</data>"},
      {"referencetoeffeff", "<data>&#xFFFE;</data>"},
      {"referencetotoohigh", "<data>&#x110000;</data>"},
      {"referencewithoutdigits", "<data>&#;&#x;</data>"},
      {"referenceinuppercasex", "<data>&#X41;</data>"},
      {"leadingzerosinreference", "<data>&#0000065;</data>"},
      {"entityinattribute", "<data a=\"&lt;&amp;&apos;&quot;&gt;\"/>"},
      {"unknownentityinattribute", "<data a=\"&nbsp;\"/>"},
      {"processinginstruction", "<?pi data?><data><?x y z?></data><?after?>"},
      {"processinginstructionnamedxml", "<data><?xml version=\"1.0\"?></data>"},
      {"processinginstructionnamedXmL", "<data><?XmL a?></data>"},
      {"processinginstructionnamedxmlatthestart", "<?xml?><data/>"},
      {"processinginstructionxmlns", "<?xml-stylesheet a?><data/>"},
      {"defaultnamespace", "<data xmlns=\"http://www.w3.org/XML/1998/namespace\"/>"},
      {"coloninaprocessinginstruction", "<data><?a:b c?></data>"},
      {"xmllang", "<data xml:lang=\"pl\"/>"},
      {"processinginstructionwithoutname", "<data><? a?></data>"},
      {"declarationwithoutversion", "<?xml encoding=\"UTF-8\"?><data/>"},
      {"declarationversiononetwo", "<?xml version=\"1.1\"?><data/>"},
      {"declarationversiontwo", "<?xml version=\"2.0\"?><data/>"},
      {"declarationstandalone", "<?xml version=\"1.0\" standalone=\"yes\"?><data/>"},
      {"declarationstandalonemaybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><data/>"},
      {"declarationoutoforder", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><data/>"},
      {"declarationencodingbadname", "<?xml version=\"1.0\" encoding=\"1250\"?><data/>"},
      {"declarationinsinglequotes", "<?xml version='1.0' encoding='Windows-1250'?><data/>"},
      {"doctypealone", "<!DOCTYPE data><data/>"},
      {"doctypeemptysubset", "<!DOCTYPE data []><data/>"},
      {"doctypeaftertheroot", "<data/><!DOCTYPE data>"},
      {"doctypetwice", "<!DOCTYPE data><!DOCTYPE data><data/>"},
      {"commentbeforedeclaration", "<!-- a --><?xml version=\"1.0\"?><data/>"},
      {"commentendingindash", "<data><!-- a ---></data>"},
      {"emptycomment", "<data><!----></data>"},
      {"cdataoutsidetheroot", "<![CDATA[a]]><data/>"},
      {"trailingendoffilemark", declaration + "<data/>\r\n" + Bytes({0x1A})},
      {"trailingzero", declaration + "<data/>" + std::string(1, '\0')},
      {"zerointext", "<data>a" + std::string(1, '\0') + "b</data>"},
      {"deletebyte", "<data>" + Bytes({0x7F}) + "</data>"},
      {"unassignedbytes", "<data>" + Bytes({0x81, 0x83, 0x88, 0x90, 0x98}) + "</data>"},
      {"controlbytesinattribute", "<data a=\"" + Bytes({0x0B}) + "\"/>"},
      {"lonecarriagereturns", "<data\ra=\"1\"\r>\r</data>\r"},
  };
  for (const Fault& edge : edges) ExpectSameFinding(edge.document, edge.name);
}

// The same faults far into documents of several steps, behind padding that
// moves them across where the steps fall: rows of letters, byte references,
// comments and CDATA sections, each of a length of its own.
TEST(WellFormedTest, FindsTheSameFaultsAcrossSteps) {
  const std::vector<std::string> paddings = {
      W("<!-- żółć &#1; -->\r\n"),
      W("<row><cell name=\"a\">Źdźbło &#12;&#x7f;&#256;</cell></row>\r\n"),
      W("<![CDATA[ &#1; ą ]]>\r\n"),
      std::string(4093, ' ') + "\n",
  };
  for (size_t which = 0; which < paddings.size(); ++which) {
    for (const size_t bytes : {70000u, 70001u, 140003u, 300000u}) {
      std::string padding;
      while (padding.size() < bytes) padding += paddings[which];
      for (const Fault& fault : Faults()) {
        std::string document = fault.document;
        const size_t data = document.find("<data>");
        if (data == std::string::npos) continue;
        // Padding inside the document element (text where it is text) and,
        // for CDATA and comments, before it too.
        const size_t at = data + 6;
        document = document.substr(0, at) + padding + document.substr(at);
        ExpectSameFinding(document, std::string(fault.name) + " behind padding " + std::to_string(which) + "/" +
                                        std::to_string(bytes));
      }
    }
  }
}

// Seeded mutations of a document of a few steps: a byte dropped, doubled or
// replaced by markup, a span cut out, or the document cut short anywhere.
TEST(WellFormedTest, FindsWhatLibxml2FindsInMutatedDocuments) {
  std::string document =
      "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<data>\r\n\t<info><table>0</table></info>\r\n\t<rows>\r\n";
  for (int i = 0; document.size() < 200000; ++i) {
    document += "\t\t<row id=\"" + std::to_string(i) + "\">\r\n\t\t\t<cell name=\"Nick\">" +
                W(i % 3 == 0 ? "Łukasz Wójcik" : "Zofia Źdźbło") + " &#" + std::to_string(i % 256) +
                ";</cell>\r\n";
    if (i % 7 == 0) document += W("\t\t\t<!-- żółć &#1; -->\r\n");
    if (i % 11 == 0) document += W("\t\t\t<cell name='Info'><![CDATA[a < b & ą]]></cell>\r\n");
    document += "\t\t</row>\r\n";
  }
  document += "\t</rows>\r\n</data>\r\n";
  const std::vector<std::string> inserts = {"<", "&", "]]>", "</x>", "<x", "\"", "&#0;", "--", Bytes({0x02})};
  std::mt19937 random(20261215);
  for (int round = 0; round < 300; ++round) {
    std::string mutated = document;
    const size_t at = random() % mutated.size();
    switch (random() % 5) {
      case 0: mutated.erase(at, 1); break;
      case 1: mutated.insert(at, 1, mutated[at]); break;
      case 2: mutated.insert(at, inserts[random() % inserts.size()]); break;
      case 3: mutated.erase(at, 1 + random() % 200); break;
      default: mutated.resize(at); break;
    }
    ExpectSameFinding(mutated, "round " + std::to_string(round) + " at " + std::to_string(at));
  }
}

}  // namespace

}  // namespace wendax
