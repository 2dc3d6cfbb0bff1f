// A further table kind is one entry of the registry: a test builds a registry
// of its own with further tables, puts it in place, and every layer that
// handles "each table" picks the tables up (the profile host, the export's
// file and proposed name, the tool's listing, export, import by the kind's
// row model, backups and restore).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/table_kinds.h"
#include "export/export_command.h"
#include "host/profile_host.h"
#include "profile/profile_files.h"
#include "support/readable_text.h"
#include "support/recording_host.h"
#include "support/scripted_dialogs.h"
#include "tool_test_support.h"

namespace wendax {

namespace {

using test_support::ScriptedDialogs;
using tool_test::ReadFile;
using tool_test::RunTool;
using tool_test::WriteFile;
using ::testing::HasSubstr;

constexpr int32_t kHistory = 7;
// A journal of one row, as the settings, and a table of calls matched by
// their number, as the contacts are by their keys.
constexpr int32_t kJournal = 5;
constexpr int32_t kCalls = 6;
// The host's messages that add a call and tell of one written.
constexpr int32_t kAddCall = 9001;
constexpr int32_t kCallWritten = 9002;
// The columns of both: the number and who it was.
constexpr int32_t kNumber = 0;
constexpr int32_t kWho = 2;

// The Polish words of the further kinds, in Windows-1250.
const std::string kJournalGenitive = W("dziennika");
const std::string kJournalMarked = W("dziennik");
const std::string kCallsName = W("_połączenia");
const std::string kCallsGenitive = W("połączeń");
const std::string kCallsMarked = W("połączenia");

// The built-in kinds and further tables, as a newcomer would register them:
// a history that no document is imported into, the journal and the calls.
TableRegistry WithHistory() {
  std::vector<TableKind> kinds = BuiltInTableKinds().Kinds();
  kinds.push_back(TableKind{kHistory, "his.dtb", "_historia", "history", "entry", RowModel::Refused, {}, {}, {}, 0, 0, {}});
  kinds.push_back(TableKind{kJournal, "dzn.dtb", "_dziennik", "journal", "entry", RowModel::OneRow, {}, {},
                            {kJournalGenitive, kJournalGenitive, kJournalMarked}, 0, 0, {}});
  kinds.push_back(TableKind{kCalls, "pol.dtb", kCallsName, "calls", "call", RowModel::KeyedRows,
                            {{kNumber, 1, 1}}, {kWho},
                            {kCallsGenitive, kCallsGenitive, kCallsMarked}, kAddCall, kCallWritten, {}});
  return TableRegistry(kinds);
}

class TableRegistryTest : public ::testing::Test {
 protected:
  const TableRegistry kinds_ = WithHistory();
  ScopedTableKinds inPlace_{kinds_};
  tool_test::ScratchDir scratch_;
};

TEST_F(TableRegistryTest, TheProfileHostKeepsTheFurtherTable) {
  const std::string dir = scratch_.Path();
  {
    ProfileHost host;
    host.SetProfile("jan", dir);
    DataTable* history = host.Table(kHistory);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(host.TablePath(kHistory), JoinPath(dir, "his.dtb"));
    EXPECT_EQ(host.LockTable(kHistory, 0, 0), 1);
    EXPECT_EQ(host.LockDepth(kHistory), 1);
    EXPECT_EQ(host.UnlockTable(kHistory, 0, 0), 1);
    history->Descriptor().SetColumn(2, COL_TEXT, 0, "Wpis");
    history->SetText(history->AddRow(-1), 2, "pierwszy");
    ASSERT_EQ(host.SaveTable(kHistory), 0);
  }
  ProfileHost again;
  again.SetProfile("jan", dir);
  ASSERT_EQ(again.LoadTable(kHistory), 0);
  ASSERT_EQ(again.Table(kHistory)->GetRowCount(), 1);
  // A number the registry lacks is still no table.
  EXPECT_EQ(again.Table(kHistory + 1), nullptr);
  EXPECT_EQ(again.LockTable(kHistory + 1, 0, 0), 0);
}

TEST_F(TableRegistryTest, TheExportProposesTheTablesDocumentName) {
  RecordingHost host;
  host.SetProfile("jan", scratch_.Path());
  DataTable* history = host.Table(kHistory);
  ASSERT_NE(history, nullptr);
  history->Descriptor().SetColumn(2, COL_TEXT, 0, "Wpis");
  history->SetText(history->AddRow(-1), 2, "pierwszy");
  ASSERT_EQ(host.SaveTable(kHistory), 0);
  const std::string target = scratch_.File("out.xml");
  ScriptedDialogs dialogs(target, &host);

  ExportAll(host, "", kHistory, "");

  ASSERT_EQ(dialogs.Seen().size(), 1u);
  EXPECT_EQ(dialogs.Seen()[0].proposed, "quelvin_jan_historia.xml");
  EXPECT_EQ(dialogs.Seen()[0].title, "Exportowanie " + JoinPath(scratch_.Path(), "his.dtb"));
  const std::string document = ReadFile(target);
  EXPECT_THAT(document, HasSubstr("<table>7</table>"));
  EXPECT_THAT(document, HasSubstr("<cell name=\"Wpis\">pierwszy</cell>"));
}

TEST_F(TableRegistryTest, TheToolListsAndExportsTheFurtherTable) {
  const std::string profile = JoinPath(scratch_.Path(), "jan");
  ASSERT_EQ(RunTool({"sample", profile, "--scramble-key", "0123456789abcdef"}).status, 0);
  {
    ProfileHost host;
    host.SetProfile("jan", profile);
    DataTable* history = host.Table(kHistory);
    history->Descriptor().SetColumn(2, COL_TEXT, 0, "Wpis");
    history->SetText(history->AddRow(-1), 2, "pierwszy");
    ASSERT_EQ(host.SaveTable(kHistory), 0);
  }

  const tool_test::RunResult shown = RunTool({"show", profile});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("his.dtb"));
  EXPECT_THAT(shown.out, HasSubstr("history"));

  const tool_test::RunResult exported = RunTool({"export", "history", "--profile", profile, "-o", "-"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(exported.out, HasSubstr("<table>7</table>"));
  EXPECT_THAT(exported.out, HasSubstr("<cell name=\"Wpis\">pierwszy</cell>"));

  const tool_test::RunResult unknown = RunTool({"export", "diary", "--profile", profile});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("(settings or contacts or history or journal or calls)"));

  // No document is imported into the history.
  const std::string document = JoinPath(scratch_.Path(), "historia.xml");
  ASSERT_EQ(RunTool({"export", "history", "--profile", profile, "-o", document}).status, 0);
  const tool_test::RunResult imported = RunTool({"import", document, "--profile", profile, "--yes"});
  EXPECT_EQ(imported.status, 1);
  EXPECT_THAT(imported.err, HasSubstr("it is for table 7, and only settings (0), contacts (1), journal (5) and "
                                      "calls (6) can be imported; nothing changed"));
}

// A further kind of each row model, through the tool from export to restore.
struct RowModelCase {
  const char* label;
  int32_t number;
  const char* fileName;
  std::vector<std::vector<const char*>> rows;  // number and who, as typed
  // Values the document changes: a value in a row, a key (the calls: a row
  // that matches none, added).
  std::vector<std::pair<const char*, const char*>> edits;
  std::vector<std::vector<const char*>> changed;  // the table after that import
  const char* unchangedTotals;                 // the report of the unchanged export's import
  const char* changedTotals;
};

class RowModelTest : public TableRegistryTest, public ::testing::WithParamInterface<RowModelCase> {};

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  const TableSnapshot table = tool_test::LoadTable(path);
  std::vector<std::vector<std::string>> rows;
  for (const TableSnapshot::Row& row : table.rows) {
    rows.push_back({row.cells[static_cast<size_t>(table.ColumnIndex(kNumber))],
                    row.cells[static_cast<size_t>(table.ColumnIndex(kWho))]});
  }
  return rows;
}

std::vector<std::vector<std::string>> Typed(const std::vector<std::vector<const char*>>& rows) {
  std::vector<std::vector<std::string>> typed;
  for (const auto& row : rows) typed.push_back({W(row[0]), W(row[1])});
  return typed;
}

TEST_P(RowModelTest, ImportsByTheKindsRowModel) {
  const RowModelCase& c = GetParam();
  const std::string profile = JoinPath(scratch_.Path(), "jan");
  ASSERT_EQ(RunTool({"sample", profile, "--scramble-key", "0123456789abcdef"}).status, 0);
  const std::string tablePath = JoinPath(profile, c.fileName);
  {
    ProfileHost host;
    host.SetProfile("jan", profile);
    DataTable* table = host.Table(c.number);
    table->Descriptor().SetColumn(kNumber, COL_TEXT, 0, "Numer");
    table->Descriptor().SetColumn(kWho, COL_TEXT, 0, "Kto");
    for (const auto& row : c.rows) {
      const int32_t at = table->AddRow(-1);
      table->SetText(at, kNumber, W(row[0]).c_str());
      table->SetText(at, kWho, W(row[1]).c_str());
    }
    ASSERT_EQ(host.SaveTable(c.number), 0);
  }
  const std::string saved = ReadFile(tablePath);

  const std::string document = JoinPath(scratch_.Path(), "dokument.xml");
  const tool_test::RunResult exported = RunTool({"export", c.label, "--profile", profile, "-o", document});
  ASSERT_EQ(exported.status, 0) << exported.err;

  // Its own export, unchanged, changes nothing.
  const tool_test::RunResult same = RunTool({"import", document, "--profile", profile, "--yes"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_THAT(same.out + same.err, HasSubstr(c.unchangedTotals));
  EXPECT_THAT(same.out + same.err, HasSubstr("nothing changes"));
  EXPECT_EQ(ReadFile(tablePath), saved);

  // A changed value lands in its row.
  std::string text = ReadFile(document);
  for (const auto& [before, after] : c.edits) {
    const size_t at = text.find(W(before));
    ASSERT_NE(at, std::string::npos) << before;
    text.replace(at, W(before).size(), W(after));
  }
  WriteFile(document, text);
  const tool_test::RunResult changed = RunTool({"import", document, "--profile", profile, "--yes"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_THAT(changed.out + changed.err, HasSubstr(c.changedTotals));
  EXPECT_EQ(Rows(tablePath), Typed(c.changed));

  const tool_test::RunResult shown = RunTool({"show", tablePath});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr(c.edits[0].second));

  // The import kept the file it replaced; putting it back restores the rows.
  const tool_test::RunResult listed = RunTool({"restore", "--profile", profile});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const size_t named = listed.out.find(std::string(c.fileName) + ".");
  ASSERT_NE(named, std::string::npos) << listed.out;
  const std::string backup = listed.out.substr(named, listed.out.find(".bak", named) + 4 - named);
  const tool_test::RunResult restored = RunTool({"restore", "--profile", profile, backup, "--yes"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFile(tablePath), saved);
  EXPECT_EQ(Rows(tablePath), Typed(c.rows));
}

INSTANTIATE_TEST_SUITE_P(
    FurtherKinds, RowModelTest,
    ::testing::Values(
        RowModelCase{"journal", kJournal, "dzn.dtb", {{"17", "Zbyszek Wójcik"}}, {{"Zbyszek Wójcik", "Taxi Barbakan"}},
                     {{"17", "Taxi Barbakan"}}, "journal: 0 values change", "journal: 1 value changes"},
        RowModelCase{"calls", kCalls, "pol.dtb",
                     {{"601 200 300", "Anna Kowalska"}, {"602 200 300", "Zbyszek Wójcik"},
                      {"603 200 300", "Taxi Barbakan"}},
                     {{"Zbyszek Wójcik", "Zbigniew Wójcik"}, {"603 200 300", "604 200 300"}},
                     {{"601 200 300", "Anna Kowalska"}, {"602 200 300", "Zbigniew Wójcik"},
                      {"603 200 300", "Taxi Barbakan"}, {"604 200 300", "Taxi Barbakan"}},
                     "calls: 0 updated, 3 unchanged, 0 added", "calls: 1 updated, 1 unchanged, 1 added"}),
    [](const ::testing::TestParamInfo<RowModelCase>& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace wendax
