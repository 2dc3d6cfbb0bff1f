// The import of a document checked in one pass: the check notes where the
// document's parts lie as it goes (each where the reader's search finds
// it), the rows are read in place from the checked text (what the reader
// reads of them), and a check made by the caller of the text as it came,
// before its line ends became line feeds, serves the import as its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "host_interface/run_failure.h"
#include "import/exchange_reader.h"
#include "import/row_import.h"
#include "support/host_tables.h"
#include "support/readable_text.h"
#include "text/xml_check.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;
using test_support::CellText;

// Documents the check takes, shaped as writers and editors leave them: line
// ends of every kind, comments, processing instructions and CDATA sections
// among the rows, attributes in either quotes with blanks, ">" and
// references in their values, elements that close themselves, elements of
// the same name nested, parts missing or given twice.
std::vector<std::string> Documents() {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<data>\r\n\t<info>\r\n\t\t<table>1</table>\r\n"
      "\t\t<owner>jan</owner>\r\n\t\t<date>15-12-26</date>\r\n\t</info>\r\n\t<descriptor>\r\n"
      "\t\t<col id=\"1\" name=\"UID\" type=\"1\" key=\"1\"/>\r\n\t</descriptor>\r\n";
  return {
      head + "\t<rows>\r\n\t\t<row>\r\n\t\t\t<cell name=\"UID\">100</cell>\r\n\t\t\t<cell name=\"Info\">a\r\nb\r"
             "c</cell>\r\n\t\t</row>\r\n\t</rows>\r\n</data>\r\n",
      head + "\t<rows>\n<!-- <row><cell name=\"UID\">hidden</cell></row> -->\n<?note <row>?>\n"
             "<row id='7'><cell name = 'UID' >1&amp;2</cell><cell\tname=\"Info\"\tid=\"10\">x<![CDATA[<b>&amp;"
             "</b>]]>y<!-- z --></cell></row>\n"
             "<row/><row><cell name=\"Display\"/><cell name=\"a&gt;b\" encoded=\"1\">SW5mbw==</cell></row>\n"
             "<other><row><cell name=\"UID\">nested</cell></row></other>\n"
             "<row><x><cell name=\"UID\">in x</cell></x><cell name=\"Info\">q<i>u</i>o<cell>te</cell>d</cell>"
             "<cell name=\"Display\" encoded=\"\">&#65;&#x42;&#138;&quot;&apos;&lt;</cell></row>\n"
             "<row><cell name=\"Info\" x=\"a > b\" encoded=\"&#49;\">M\tN\r\nO</cell></row>\n"
             "\t</rows>\n</data>",
      "<data><info><table>1</table></info><rows/></data>",
      "<data><info><owner/></info><info><table>0</table></info><rows><rows><row/></rows></rows></data>",
      "<data>\r<info>\r<comment>line\rend</comment>\r<table>1</table>\r</info>\r<rows>\r<row><cell name=\"UID\">"
      "5</cell></row>\r</rows>\r</data>\r",
      "<!-- before --><data><descriptor/><rows>\n<row><cell name=\"UID\">1</cell></row></rows></data>",
  };
}

TEST(CheckedDocumentTest, TheCheckFindsThePartsWhereTheReaderFindsThem) {
  const std::vector<std::string>& paths = ExchangeDocumentParts();
  for (const std::string& document : Documents()) {
    SCOPED_TRACE(document);
    XmlReader reader;
    reader.LoadDocument(document);
    const XmlCheck loaded = CheckXml(reader.Document(), true, paths);
    ASSERT_FALSE(loaded.fault) << loaded.fault.what;
    // The check of the text as it came, its places moved as its line ends
    // become line feeds.
    const XmlCheck given = CheckXml(document, true, paths);
    ASSERT_FALSE(given.fault) << given.fault.what;
    std::vector<size_t> offsets;
    for (const ElementSpan& span : given.spans) {
      for (const int at : {span.elementStart, span.contentStart, span.contentEnd, span.elementEnd}) {
        offsets.push_back(at < 0 ? std::string::npos : static_cast<size_t>(at));
      }
    }
    XmlReader moved;
    moved.LoadDocument(document, offsets);
    EXPECT_EQ(moved.Document(), reader.Document());
    ASSERT_EQ(loaded.spans.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      XmlReader alone;
      alone.LoadDocument(document);
      alone.FindElement(paths[i], true);
      const ElementSpan& want = alone.Span();
      const std::vector<int> wanted = {want.elementStart, want.contentStart, want.contentEnd, want.elementEnd};
      const ElementSpan& found = loaded.spans[i];
      EXPECT_EQ((std::vector<int>{found.elementStart, found.contentStart, found.contentEnd, found.elementEnd}),
                wanted)
          << paths[i];
      std::vector<int> fromGiven;
      for (size_t k = 0; k < 4; ++k) {
        const size_t at = offsets[4 * i + k];
        fromGiven.push_back(at == std::string::npos ? -1 : static_cast<int>(at));
      }
      EXPECT_EQ(fromGiven, wanted) << paths[i] << " (checked as it came)";
    }
  }
}

// Every row and cell of a source, as "row" and the cell's name | id | text |
// encoded | where its value lies.
std::vector<std::string> Read(RowSource& rows) {
  std::vector<std::string> read;
  RowCell cell;
  while (rows.NextRow()) {
    read.push_back("row");
    while (rows.NextCell(cell)) {
      read.push_back(cell.name + "|" + cell.idText + "|" + cell.text + "|" + (cell.encoded ? "encoded" : "") + "|" +
                     std::to_string(cell.start) + "-" + std::to_string(cell.end));
    }
  }
  return read;
}

TEST(CheckedDocumentTest, RowsReadInPlaceAreTheRowsTheReaderReads) {
  for (const std::string& document : Documents()) {
    SCOPED_TRACE(document);
    XmlReader rowsOnly;
    rowsOnly.LoadDocument(document);
    rowsOnly.LoadContent("data/rows");
    DocumentRowSource byReader(rowsOnly, static_cast<size_t>(rowsOnly.ContentOffset()));
    const std::vector<std::string> wanted = Read(byReader);

    XmlReader whole;
    whole.LoadDocument(document);
    const XmlCheck check = CheckXml(whole.Document(), false, {"data/rows"});
    ASSERT_FALSE(check.fault);
    const ElementSpan& rows = check.spans[0];
    CheckedRowSource inPlace(whole, rows.contentStart < 0 ? 0 : static_cast<size_t>(rows.contentStart),
                             rows.contentEnd < 0 ? 0 : static_cast<size_t>(rows.contentEnd));
    EXPECT_EQ(Read(inPlace), wanted);
    inPlace.Done();
    EXPECT_EQ(whole.Document(), "") << "the document goes once the rows are read";
  }
  // What the second document's rows read as, typed.
  XmlReader whole;
  whole.LoadDocument(Documents()[1]);
  const XmlCheck check = CheckXml(whole.Document(), false, {"data/rows"});
  CheckedRowSource inPlace(whole, static_cast<size_t>(check.spans[0].contentStart),
                           static_cast<size_t>(check.spans[0].contentEnd));
  std::vector<std::string> texts;
  for (const std::string& line : Read(inPlace)) texts.push_back(line.substr(0, line.rfind('|')));
  EXPECT_EQ(texts, (std::vector<std::string>{"row", "UID||1&2|", "Info|10|x<b>&amp;</b>y|", "row", "row",
                                             "Display|||", "a>b||SW5mbw==|encoded", "row", "Info||quoted|",
                                             "Display||" + W("ABŠ\"'<") + "|", "row", "Info||M\tN\nO|encoded"}));
}

// A contacts table of a few columns and two contacts.
void MakeHost(ProfileHost& host) {
  AddColumns(host, TABLE_CONTACTS,
             {{0, COL_INT, "Net"}, {1, COL_TEXT, "UID"}, {8, COL_TEXT, "Display"}, {10, COL_TEXT, "Info"}});
  AddTextRow(host, TABLE_CONTACTS, {{1, "100"}, {8, W("Ala Żak")}});
  AddTextRow(host, TABLE_CONTACTS, {{1, "200"}, {8, "Bob"}});
}

// What an import came to: its refusal, or every contact and the columns
// left out.
std::vector<std::string> Imported(const std::string& document, bool checkedFirst) {
  ProfileHost host;
  MakeHost(host);
  std::vector<std::string> outcome;
  try {
    XmlCheck check;
    if (checkedFirst) check = CheckXml(document, true, ExchangeDocumentParts());
    const ImportResult result =
        ImportWindows1250Document(host, document, false, ChooseContact(), checkedFirst ? &check : nullptr);
    outcome = result.leftOut;
    const DataTable& table = *host.Table(TABLE_CONTACTS);
    for (int32_t i = 0; i < table.GetRowCount(); ++i) {
      const int32_t row = table.GetRowId(i);
      outcome.push_back(CellText(host, TABLE_CONTACTS, row, 1) + "|" + CellText(host, TABLE_CONTACTS, row, 8) + "|" +
                        CellText(host, TABLE_CONTACTS, row, 10));
    }
  } catch (const RunFailure& failure) {
    outcome.push_back(failure.English());
  }
  return outcome;
}

TEST(CheckedDocumentTest, ACheckOfTheDocumentAsItCameServesTheImport) {
  const std::string unassigned(1, static_cast<char>(0x98));
  std::vector<std::string> documents = Documents();
  // A byte Windows-1250 leaves unassigned in a cell and outside the cells,
  // behind lines that end in carriage return + line feed.
  documents.push_back(Documents()[0].replace(Documents()[0].find("a\r\nb"), 1, "a" + unassigned));
  documents.push_back(Documents()[0].replace(Documents()[0].find("jan"), 3, "j" + unassigned));
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    EXPECT_EQ(Imported(document, true), Imported(document, false));
  }
  // Typed: the byte in a cell named with its row and column, the one outside
  // with its line (the fifth, whatever its line ends).
  EXPECT_EQ(Imported(documents[documents.size() - 2], true),
            std::vector<std::string>{"row 1 of the document (key: UID 100), column \"Info\": the value holds a byte "
                                     "that Windows-1250 assigns no character"});
  EXPECT_EQ(Imported(documents.back(), true),
            std::vector<std::string>{"line 5 holds a byte that Windows-1250 assigns no character"});
}

}  // namespace

}  // namespace wendax
