// Row elements that go to a contact an earlier element of the same document
// went to, in a document large enough that the rows written go back as the
// writing goes on: each such element must still carry the values it wrote
// (the report tells its step from them), every other element none, and the
// table must end as an import that keeps every row to the end leaves it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/row_import.h"
#include "support/host_tables.h"
#include "support/recording_host.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

using test_support::AddTextRow;
using test_support::CellText;

// Columns: the first key level is Net and UID, the second the display name;
// the note is no key and makes every row long.
constexpr int32_t kNet = 1;
constexpr int32_t kUid = 2;
constexpr int32_t kDisplay = 3;
constexpr int32_t kNote = 4;
constexpr int32_t kColumns[] = {kNet, kUid, kDisplay, kNote};

using Cells = std::map<int32_t, std::string>;

struct RepeatCase {
  std::string what;
  std::vector<Cells> host;  // contacts the table holds before
  // The rows that matter, by their place in the document; the others are
  // fillers, each a contact of its own.
  std::map<size_t, Cells> rows;
  // The places of the elements that share a contact with another one.
  std::vector<size_t> repeated;
};

// Enough rows of long notes that the rows read take several of the steps in
// which they go back.
constexpr size_t kRows = 6000;
const std::string kLongNote(1500, 'n');

std::string ColumnName(int32_t id) { return "k" + std::to_string(id); }

std::vector<Cells> DocumentOf(const RepeatCase& c) {
  std::vector<Cells> document(kRows);
  for (size_t i = 0; i < kRows; ++i) {
    document[i] = {{kNet, "1"}, {kUid, std::to_string(500000 + i)}, {kDisplay, "Wypełniacz " + std::to_string(i)},
                   {kNote, kLongNote}};
  }
  for (const auto& [place, cells] : c.rows) document[place] = cells;
  return document;
}

std::string RowsText(const std::vector<Cells>& document) {
  std::string text = "\n";
  for (size_t r = 0; r < document.size(); ++r) {
    text += "<row id=\"" + std::to_string(r + 1) + "\">\n";
    for (const auto& [column, value] : document[r]) {
      text += "<cell name=\"" + ColumnName(column) + "\">" + value + "</cell>\n";
    }
    text += "</row>\n";
  }
  return text;
}

struct Imported {
  std::vector<ContactMatch> matches;
  std::vector<std::string> table;  // each row: id and cells
};

// Imports the case's document; with keepRows, through a caller's choice that
// leaves every decision to the keys (so the rows stay until the end).
Imported Import(const RepeatCase& c, bool keepRows) {
  RecordingHost host;
  for (int32_t id : kColumns) {
    host.Table(TABLE_CONTACTS)->Descriptor().SetColumn(id, COL_TEXT, 0, ColumnName(id).c_str());
  }
  for (const Cells& row : c.host) AddTextRow(host, TABLE_CONTACTS, row);
  ColumnMap map;
  for (const auto& [id, level] : std::map<int32_t, int8_t>{{kNet, 1}, {kUid, 1}, {kDisplay, 2}, {kNote, 0}}) {
    ColumnInfo& entry = map[id];
    entry.id = id;
    entry.key = level;
    entry.accepted = true;
    entry.name = ColumnName(id);
  }
  RowReading reading;
  if (keepRows) reading.choose = [](size_t, const RowValues&, int32_t, int) { return ContactChoice(); };
  XmlReader rows;
  rows.LoadText(RowsText(DocumentOf(c)));
  Imported imported;
  imported.matches = ImportRows(host, *TableKinds().Find(TABLE_CONTACTS), map, rows, reading);
  DataTable& table = *host.Table(TABLE_CONTACTS);
  for (int32_t i = 0; i < table.GetRowCount(); ++i) {
    std::string row = std::to_string(table.GetRowId(i)) + ":";
    for (int32_t id : kColumns) row += " " + CellText(host, TABLE_CONTACTS, table.GetRowId(i), id);
    imported.table.push_back(row);
  }
  return imported;
}

TEST(RepeatedContactsTest, ElementsOfOneContactKeepTheirValuesWhenTheRowsGoBack) {
  const Cells anna = {{kNet, "1"}, {kUid, "7001"}, {kDisplay, "Anna Żółć"}, {kNote, "pierwsza"}};
  const std::vector<RepeatCase> cases = {
      {"a new contact, again at the end by its Net and UID",
       {},
       {{0, anna}, {kRows - 1, {{kNet, "1"}, {kUid, "7001"}, {kNote, "ostatnia"}}}},
       {0, kRows - 1}},
      {"a contact of the table by its UID, then by its name alone",
       {{{kNet, "1"}, {kUid, "42"}, {kDisplay, "Łucja Wróbel"}}},
       {{1, {{kNet, "1"}, {kUid, "42"}, {kNote, "z numerem"}}},
        {kRows - 2, {{kDisplay, "Łucja Wróbel"}, {kNote, "po nazwie"}}}},
       {1, kRows - 2}},
      {"the name the first element gave is the one the last finds",
       {{{kNet, "1"}, {kUid, "43"}, {kDisplay, "Stara nazwa"}}},
       {{2, {{kNet, "1"}, {kUid, "43"}, {kDisplay, "Nowa nazwa"}}},
        {kRows - 1, {{kDisplay, "Nowa nazwa"}, {kNote, "po nowej nazwie"}}}},
       {2, kRows - 1}},
      {"three elements: first, middle and last",
       {},
       {{0, anna},
        {kRows / 2, {{kNet, "1"}, {kUid, "7001"}, {kNote, "środkowa"}}},
        {kRows - 1, {{kDisplay, "Anna Żółć"}, {kUid, "0"}, {kNote, "ostatnia"}}}},
       {0, kRows / 2, kRows - 1}},
      {"the same name under other UIDs is another contact each time",
       {},
       {{0, anna}, {kRows - 1, {{kNet, "1"}, {kUid, "7002"}, {kDisplay, "Anna Żółć"}}}},
       {}},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Imported given = Import(c, false);
    const std::vector<Cells> document = DocumentOf(c);
    ASSERT_EQ(given.matches.size(), kRows);
    for (size_t i = 0; i < kRows; ++i) {
      const bool repeated = std::find(c.repeated.begin(), c.repeated.end(), i) != c.repeated.end();
      const RowValues expected = repeated ? RowValues(document[i].begin(), document[i].end()) : RowValues();
      EXPECT_EQ(given.matches[i].Values(), expected) << "element " << i;
    }
    for (size_t i = 1; i < c.repeated.size(); ++i) {
      EXPECT_EQ(given.matches[c.repeated[i]].rowId, given.matches[c.repeated[0]].rowId);
    }
    // An import that keeps every row read to the end: the same contacts,
    // levels, values and table.
    const Imported kept = Import(c, true);
    ASSERT_EQ(kept.matches.size(), given.matches.size());
    for (size_t i = 0; i < kRows; ++i) {
      EXPECT_EQ(given.matches[i].rowId, kept.matches[i].rowId) << "element " << i;
      EXPECT_EQ(given.matches[i].level, kept.matches[i].level) << "element " << i;
      EXPECT_EQ(given.matches[i].Values(), kept.matches[i].Values()) << "element " << i;
    }
    EXPECT_EQ(given.table, kept.table);
  }
}

}  // namespace

}  // namespace wendax
