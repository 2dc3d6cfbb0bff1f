// Rows from a source other than the document: a list of cells per row, as
// a card or a spreadsheet line would give them. The row phase makes of
// them what it makes of the same rows written in a document's rows section:
// the same contacts matched, added and written, the same values, the same
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "host_interface/run_failure.h"
#include "import/row_import.h"
#include "support/host_tables.h"
#include "support/readable_text.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;
using test_support::CellText;

// A cell by column name, its value as a document would carry it.
struct Cell {
  std::string name;
  std::string value;
  bool encoded = false;
};
using Rows = std::vector<std::vector<Cell>>;

class ListedRows : public RowSource {
 public:
  explicit ListedRows(Rows rows) : rows_(std::move(rows)) {}
  bool NextRow() override {
    cell_ = 0;
    return ++row_ < rows_.size();
  }
  bool NextCell(RowCell& cell) override {
    if (cell_ == rows_[row_].size()) return false;
    const Cell& listed = rows_[row_][cell_++];
    cell.name = listed.name;
    cell.idText.clear();
    cell.text = listed.value;
    cell.encoded = listed.encoded;
    return true;
  }
  size_t Size() const override { return 0; }

 private:
  Rows rows_;
  size_t row_ = static_cast<size_t>(-1);
  size_t cell_ = 0;
};

// The same rows as a document's rows section writes them (the values hold
// nothing to escape).
std::string RowsText(const Rows& rows) {
  std::string text;
  for (const auto& row : rows) {
    text += "<row>";
    for (const Cell& cell : row) {
      text += "<cell name=\"" + cell.name + "\"" + (cell.encoded ? " encoded=\"1\"" : "") + ">" + cell.value +
              "</cell>";
    }
    text += "</row>\n";
  }
  return text;
}

// A host with two contacts, and the key map: Net and UID on level 1.
void MakeHost(ProfileHost& host, ColumnMap& map) {
  AddColumns(host, TABLE_CONTACTS,
             {{0, COL_INT, "Net"}, {1, COL_TEXT, "UID"}, {8, COL_TEXT, "Display"}, {10, COL_TEXT, "Info"}});
  AddTextRow(host, TABLE_CONTACTS, {{1, "100"}, {8, W("Ala Żak")}});
  AddTextRow(host, TABLE_CONTACTS, {{1, "200"}, {8, "Bob"}});
  host.Table(TABLE_CONTACTS)->SetInt(0, 0, 1);
  host.Table(TABLE_CONTACTS)->SetInt(1, 0, 1);
  for (const int32_t id : {0, 1}) {
    ColumnInfo& entry = map[id];
    entry.id = id;
    entry.key = 1;
  }
}

struct Imported {
  std::vector<std::pair<int32_t, int>> matches;  // row id, key level
  std::vector<std::string> rows;                 // every contact: UID, Display, Info
  std::vector<std::string> leftOut;
  std::string refusal;
};

template <typename Run>
Imported Import(Run run) {
  ProfileHost host;
  ColumnMap map;
  MakeHost(host, map);
  Imported imported;
  RowReading reading;
  reading.leftOut = &imported.leftOut;
  try {
    for (const ContactMatch& match : run(host, map, reading)) imported.matches.emplace_back(match.rowId, match.level);
  } catch (const RunFailure& failure) {
    imported.refusal = failure.English();
  }
  const DataTable& table = *host.Table(TABLE_CONTACTS);
  for (int32_t i = 0; i < table.GetRowCount(); ++i) {
    const int32_t row = table.GetRowId(i);
    imported.rows.push_back(CellText(host, TABLE_CONTACTS, row, 1) + "|" + CellText(host, TABLE_CONTACTS, row, 8) +
                            "|" + CellText(host, TABLE_CONTACTS, row, 10));
  }
  return imported;
}

TEST(RowSourceTest, RowsFromAListImportAsTheSameRowsOfADocument) {
  const Rows updateAndAdd = {
      {{"Net", "1"}, {"UID", "200"}, {"Display", W("Bożena")}, {"Skype", "b.b"}},
      {{"Net", "1"}, {"UID", "300"}, {"Display", W("Cezary Łoś")}, {"Info", "SW5mbw==", true}},
      {{"Net", "1"}, {"UID", "100"}, {"Info", " "}},
  };
  const Rows badNumber = {
      {{"Net", "1"}, {"UID", "400"}},
      {{"Net", "x"}, {"UID", "500"}},
  };
  const Rows badBase64 = {{{"Net", "1"}, {"UID", "600"}, {"Info", "SW5m", true}, {"Info", "!!", true}}};
  const TableKind& contacts = *TableKinds().Find(TABLE_CONTACTS);
  const std::pair<Rows, const char*> cases[] = {
      {updateAndAdd, ""},
      {badNumber, "row 2 of the document (key: Net x, UID 500), column \"Net\": the value is not a whole number"},
      {badBase64, "row 1 of the document (key: Net 1, UID 600), column \"Info\": the value is not base64"},
  };
  for (const auto& [rows, refusal] : cases) {
    const Imported listed = Import([&](ProfileHost& host, ColumnMap& map, const RowReading& reading) {
      ListedRows source(rows);
      return ImportRows(host, contacts, map, source, reading);
    });
    const Imported written = Import([&](ProfileHost& host, ColumnMap& map, const RowReading& reading) {
      XmlReader document;
      document.LoadText(RowsText(rows));
      return ImportRows(host, contacts, map, document, reading);
    });
    EXPECT_EQ(listed.matches, written.matches);
    EXPECT_EQ(listed.rows, written.rows);
    EXPECT_EQ(listed.leftOut, written.leftOut);
    EXPECT_EQ(listed.refusal, written.refusal);
    EXPECT_EQ(listed.refusal.substr(0, std::string(refusal).size()), refusal);
  }
  // What the first list comes to, typed: Bob renamed, Cezary added with
  // the decoded note, Ala's note a blank.
  const Imported listed = Import([&](ProfileHost& host, ColumnMap& map, const RowReading& reading) {
    ListedRows source(updateAndAdd);
    return ImportRows(host, contacts, map, source, reading);
  });
  EXPECT_EQ(listed.rows, (std::vector<std::string>{W("100|Ala Żak| "), W("200|Bożena|"), W("300|Cezary Łoś|Info")}));
  ASSERT_EQ(listed.matches.size(), 3u);
  EXPECT_EQ(listed.matches[0].second, 1);
  EXPECT_EQ(listed.matches[1].second, 0);
  EXPECT_EQ(listed.leftOut, std::vector<std::string>{"Skype"});
}

}  // namespace

}  // namespace wendax
