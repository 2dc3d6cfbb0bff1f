// The rows an import writes to, kept as it writes (RowsBefore): snapshots of
// just those rows, before and after, as a copy of the whole table would give
// them.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "output/import_report.h"
#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"

namespace wendax {

namespace {

// Three contacts of a name (text) and a number column.
void Fill(DataTable& table) {
  table.Descriptor().SetColumn(0, COL_TEXT, 0, "Name");
  table.Descriptor().SetColumn(1, COL_INT, 0, "Number");
  const char* names[] = {"Ala", "Bob", "Cezary"};
  for (int i = 0; i < 3; ++i) {
    const int32_t row = table.AddRow(-1);
    table.SetText(row, 0, names[i]);
    table.SetInt(row, 1, 10 * (i + 1));
  }
}

// A write as the tool's host makes it: told before and after.
void Write(RowsBefore& kept, DataTable& table, int32_t position, int32_t column, const char* text) {
  std::string before;
  const bool told = kept.Writes(table, position, column, before);
  if (column == 0) {
    table.SetText(position, column, text);
  } else {
    table.SetInt(position, column, std::stoi(text));
  }
  if (told) kept.Wrote(table, position, column, before);
}

std::vector<std::vector<std::string>> Cells(const TableSnapshot& snapshot) {
  std::vector<std::vector<std::string>> cells;
  for (const TableSnapshot::Row& row : snapshot.rows) cells.push_back(row.cells);
  return cells;
}

TEST(RowsBeforeTest, KeepsTheRowsWrittenToAsTheyStoodAndTheAddedOnesAsTheyAre) {
  DataTable table;
  Fill(table);
  RowsBefore kept;
  // Cezary: one cell changed twice; Ala: a cell written with its own value;
  // Bob: changed and changed back; a fourth contact added and written.
  Write(kept, table, 2, 1, "31");
  Write(kept, table, 2, 1, "32");
  Write(kept, table, 0, 0, "Ala");
  Write(kept, table, 1, 0, "Bobek");
  Write(kept, table, 1, 0, "Bob");
  const int32_t added = table.AddRow(-1);
  kept.NoteAdded(table.GetRowId(added));
  Write(kept, table, added, 0, "Dorota");

  TableSnapshot before, after;
  kept.Snapshots(table, before, after);
  const std::vector<std::vector<std::string>> expectedBefore = {{"Ala", "10"}, {"Bob", "20"}, {"Cezary", "30"}};
  const std::vector<std::vector<std::string>> expectedAfter = {
      {"Ala", "10"}, {"Bob", "20"}, {"Cezary", "32"}, {"Dorota", "0"}};
  EXPECT_EQ(Cells(before), expectedBefore);
  EXPECT_EQ(Cells(after), expectedAfter);
  ASSERT_EQ(before.columns.size(), 2u);
  EXPECT_EQ(before.columns[0].name, "Name");

  // Handed over: nothing is left for a second call.
  kept.Snapshots(table, before, after);
  EXPECT_TRUE(before.rows.empty());
  EXPECT_TRUE(after.rows.empty());
}

TEST(RowsBeforeTest, RowsNotWrittenToAreLeftOutOfBoth) {
  DataTable table;
  Fill(table);
  RowsBefore kept;
  Write(kept, table, 1, 1, "21");
  TableSnapshot before, after;
  kept.Snapshots(table, before, after);
  ASSERT_EQ(before.rows.size(), 1u);
  ASSERT_EQ(after.rows.size(), 1u);
  EXPECT_EQ(before.rows[0].id, after.rows[0].id);
  EXPECT_EQ(before.rows[0].cells, (std::vector<std::string>{"Bob", "20"}));
  EXPECT_EQ(after.rows[0].cells, (std::vector<std::string>{"Bob", "21"}));
  EXPECT_FALSE(before == after);
}

// Fills table (Fill, and a scrambled column 2 "Pass") and writes three row
// elements to it, as the import does: Ala unchanged (element 1), Bob updated
// (element 2), Dorota added with a password (element 3). Answers their
// matches.
std::vector<ContactMatch> ThreeContactsWritten(DataTable& table, RowsBefore& kept) {
  Fill(table);
  table.Descriptor().SetColumn(2, COL_TEXT | COLF_SCRAMBLED, 0, "Pass");
  Write(kept, table, 0, 0, "Ala");
  Write(kept, table, 1, 0, "Bobek");
  const int32_t added = table.AddRow(-1);
  kept.NoteAdded(table.GetRowId(added));
  Write(kept, table, added, 0, "Dorota");
  table.SetText(added, 2, "tajne");
  std::vector<ContactMatch> matches(3);
  const int32_t ids[] = {table.GetRowId(0), table.GetRowId(1), table.GetRowId(added)};
  for (size_t i = 0; i < matches.size(); ++i) {
    matches[i].rowId = ids[i];
    matches[i].level = i == 2 ? 0 : 1;
  }
  return matches;
}

// A report that is not shown, made from the changed cells alone, tells the
// same totals, change and scrambled columns as one that is, without the
// values; contacts that several row elements went to included.
TEST(RowsBeforeTest, AReportWithoutValuesTellsTheSameOutcomes) {
  for (const bool withValues : {true, false}) {
    SCOPED_TRACE(withValues);
    DataTable table;
    RowsBefore kept;
    std::vector<ContactMatch> matches = ThreeContactsWritten(table, kept);
    // Elements 4 and 5 go to Cezary: the first changes his number, the
    // second puts it back.
    Write(kept, table, 2, 1, "31");
    Write(kept, table, 2, 1, "30");
    for (const char* number : {"31", "30"}) {
      ContactMatch match;
      match.rowId = table.GetRowId(2);
      match.level = 1;
      match.SetValues({{1, number}});
      matches.push_back(match);
    }
    TableSnapshot before, after;
    const std::unordered_set<int32_t> whole =
        withValues ? std::unordered_set<int32_t>() : ContactsOfSeveralRows(matches);
    kept.Snapshots(table, before, after, !withValues, whole);
    const ImportReport report = BuildImportReport(before, after, *TableKinds().Find(TABLE_CONTACTS), matches, withValues);
    EXPECT_EQ(report.updated, 3);
    EXPECT_EQ(report.unchanged, 1);
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.notAdded, 0);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.scrambledNames, "Pass");
    ASSERT_EQ(report.outcomes.size(), 5u);
    EXPECT_EQ(ChangesOf(report, report.outcomes[1]).empty(), !withValues);
    EXPECT_EQ(report.outcomes[1].name.empty(), !withValues);
    EXPECT_EQ(report.outcomes[3].decision, ContactDecision::Updated);
    EXPECT_EQ(report.outcomes[4].decision, ContactDecision::Updated);
    ASSERT_EQ(report.repeatedKeys.size(), 1u);
    EXPECT_EQ(report.repeatedKeys[0].elements, (std::vector<int>{4, 5}));
  }
}

// Without contacts of several row elements, a report that is not shown is
// made from the columns that can hold a change alone, and tells the same
// outcomes as one made from every column.
TEST(RowsBeforeTest, AReportWithoutValuesKeepsOnlyTheColumnsThatCanChange) {
  ImportReport reports[2];
  for (const bool withValues : {true, false}) {
    SCOPED_TRACE(withValues);
    DataTable table;
    RowsBefore kept;
    const std::vector<ContactMatch> matches = ThreeContactsWritten(table, kept);
    table.Descriptor().SetColumn(3, COL_TEXT, 0, "Note");  // written by none
    TableSnapshot before, after;
    kept.Snapshots(table, before, after, !withValues);
    std::vector<int32_t> columns;
    for (const TableSnapshot::Column& column : after.columns) columns.push_back(column.id);
    EXPECT_EQ(columns, withValues ? (std::vector<int32_t>{0, 1, 2, 3}) : (std::vector<int32_t>{0, 2}));
    reports[withValues ? 0 : 1] = BuildImportReport(before, after, *TableKinds().Find(TABLE_CONTACTS), matches, withValues);
  }
  for (const ImportReport& report : reports) {
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.unchanged, 1);
    EXPECT_EQ(report.added, 1);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.scrambledNames, "Pass");
    ASSERT_EQ(report.outcomes.size(), 3u);
    EXPECT_EQ(report.outcomes[0].decision, ContactDecision::Unchanged);
    EXPECT_EQ(report.outcomes[1].decision, ContactDecision::Updated);
    EXPECT_EQ(report.outcomes[2].decision, ContactDecision::Added);
  }
}

}  // namespace

}  // namespace wendax
