// A further table kind is one entry of the registry: a test builds a registry
// of its own with a third table, puts it in place, and every layer that
// handles "each table" picks the table up (the profile host, the export's
// file and proposed name, the tool's listing and export).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "exchange/table_kinds.h"
#include "export/export_command.h"
#include "host/profile_host.h"
#include "profile/profile_files.h"
#include "support/recording_host.h"
#include "support/scripted_dialogs.h"
#include "tool_test_support.h"

namespace wendax {

namespace {

using test_support::ScriptedDialogs;
using tool_test::ReadFile;
using tool_test::RunTool;
using ::testing::HasSubstr;

constexpr int32_t kHistory = 7;

// The built-in kinds and a history table, as a newcomer would register it.
TableRegistry WithHistory() {
  std::vector<TableKind> kinds = BuiltInTableKinds().Kinds();
  kinds.push_back(TableKind{kHistory, "his.dtb", "_historia", "history", {}});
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
  EXPECT_THAT(unknown.err, HasSubstr("(settings or contacts or history)"));
}

}  // namespace

}  // namespace wendax
