// The action dispatch: which command each action id and notification code
// starts, and the selection list of "Exportuj kontakty zaznaczone".
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/action_dispatch.h"
#include "support/environment.h"
#include "support/host_tables.h"
#include "support/profile_fixture.h"
#include "support/readable_text.h"
#include "support/scratch_dir.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;
using test_support::ReadFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::IsEmpty;

ActionEvent Event(int32_t actionId, int32_t code) {
  // The braces zero whatever fields are not set here, so no test passes on leftover bytes.
  ActionEvent event{};
  event.size = sizeof event;
  event.actionId = actionId;
  event.code = code;
  return event;
}

// The dispatch reads the process's host, as the messenger's MSG_INIT left it.
class ActionDispatchTest : public test_support::ProfileFixture {
 protected:
  void SetUp() override {
    SetHost(&host_);
    AddColumns(host_, TABLE_CONTACTS, {{0, COL_TEXT, "uid"}});
    for (const char* uid : {"u1", "u2", "u3"}) rows_.push_back(AddTextRow(host_, TABLE_CONTACTS, {{0, uid}}));
    // The export reads the saved table file, not the table in memory, so the rows have to be
    // written before a test dispatches anything.
    ASSERT_EQ(host_.SaveTable(TABLE_CONTACTS), 0);
  }
  // The host pointer is shared by the whole process while host_ dies with the fixture, so it must
  // be taken back before the next test.
  void TearDown() override { SetHost(nullptr); }
  static std::string RowLine(int32_t row) {
    // Row ids are signed in the code but unsigned in the document: an id of -1 would be written as
    // 4294967295.
    return "<row id=\"" + std::to_string(static_cast<uint32_t>(row)) + "\">";
  }

  // The ids of u1, u2 and u3, in that order.
  std::vector<int32_t> rows_;
};

TEST_F(ActionDispatchTest, EachActionStartsItsCommandOnCodeOneOnly) {
  const std::string dir = host_.ProfileDir();
  const struct {
    int32_t id;
    int32_t code;
    // The dialogs the command must open, in order; empty when nothing may start.
    std::vector<std::string> dialogs;
  } cases[] = {
      {17001, 1, {"save Exportowanie " + dir + "cfg.dtb"}},
      {17002, 1, {"save Exportowanie " + dir + "cnt.dtb"}},
      {17003, 1, {"open Importowanie danych"}},
      {17004, 1, {"save Exportowanie " + dir + "cnt.dtb"}},
      {17001, 0, {}},
      {17002, 2, {}},
      {17003, 0, {}},
      {17004, -1, {}},
      {17000, 1, {}},  // the group
      {17005, 1, {}},
      {0, 1, {}},
  };
  for (const auto& c : cases) {
    // The dialogs and the events are recorded across calls, so both are cleared or one case would
    // see those of the case before.
    dialogs_.Forget();
    host_.ClearEvents();
    const ActionEvent event = Event(c.id, c.code);
    DispatchAction(&event);
    SCOPED_TRACE(std::to_string(c.id) + " code " + std::to_string(c.code));
    EXPECT_EQ(dialogs_.Lines(), c.dialogs);
    // Only the idle cases must leave the host untouched. A command that starts does talk to it,
    // for instance to get the owner window for its dialog.
    if (c.dialogs.empty()) {
      EXPECT_THAT(host_.Events(), IsEmpty());
    }
  }
  host_.ClearEvents();
  // A null event must be ignored without a single call to the host.
  DispatchAction(nullptr);
  EXPECT_THAT(host_.Events(), IsEmpty());
}

TEST_F(ActionDispatchTest, SelectedContactsAreAskedInTheHostsOrderAndLimitTheExport) {
  const std::string document = PathOf("selected.xml");
  // The third contact is selected twice and out of table order. The dispatch must ask for all
  // three places, while the document is only checked for which rows it holds.
  host_.SetSelection({rows_[2], rows_[0], rows_[2]});
  dialogs_.Choose(document);
  const ActionEvent event = Event(17004, 1);
  DispatchAction(&event);

  std::vector<std::string> asked;
  for (const HostEvent& e : host_.Events()) {
    // The id is compared with message numbers, so events of other kinds of host call are passed
    // over first.
    if (e.call != HostCall::Message) continue;
    if (e.id == HM_SELECTED_COUNT) asked.push_back("count");
    if (e.id == HM_SELECTED_CONTACT) asked.push_back("contact " + std::to_string(e.args[0]));
    if (e.id == HM_OWNER_WINDOW) asked.push_back("dialog");
  }
  // The whole selection is read before the dialog opens. Asking afterwards could give another
  // selection if the user changed it in the meantime.
  EXPECT_THAT(asked, ElementsAre("count", "contact 0", "contact 1", "contact 2", "dialog"));
  const std::string text = ReadFile(document);
  EXPECT_NE(text.find("<chosenData>1</chosenData>"), std::string::npos);
  EXPECT_NE(text.find(RowLine(rows_[0])), std::string::npos);
  EXPECT_EQ(text.find(RowLine(rows_[1])), std::string::npos);
  EXPECT_NE(text.find(RowLine(rows_[2])), std::string::npos);
}

// An empty selection means no limit, not an empty export: no contact is asked for by its place,
// the chosenData element is missing and all three rows are written.
TEST_F(ActionDispatchTest, NothingSelectedExportsEveryContact) {
  const std::string document = PathOf("all.xml");
  dialogs_.Choose(document);
  const ActionEvent event = Event(17004, 1);
  DispatchAction(&event);
  EXPECT_EQ(host_.Messages(HM_SELECTED_CONTACT).size(), 0u);
  const std::string text = ReadFile(document);
  EXPECT_EQ(text.find("chosenData"), std::string::npos);
  for (int32_t row : rows_) EXPECT_NE(text.find(RowLine(row)), std::string::npos);
}

TEST_F(ActionDispatchTest, NothingRunsBeforeAHostIsKnown) {
  // This undoes what SetUp did. host_ itself lives on and keeps recording, so the last check would
  // show a call that reached it all the same.
  SetHost(nullptr);
  dialogs_.Choose(PathOf("none.xml"));
  for (int32_t id : {17001, 17002, 17003, 17004}) {
    const ActionEvent event = Event(id, 1);
    DispatchAction(&event);
  }
  EXPECT_THAT(dialogs_.Seen(), IsEmpty());
  EXPECT_THAT(host_.Events(), IsEmpty());
}

void SetEnvironmentKey(const char* value) { test_support::SetEnvironment("WENDAX_SCRAMBLE_KEY", value); }

// The export reads the host's table file with the key of the messenger's
// environment: a scrambled password comes out in the clear. Without the key,
// or with a key of the wrong length (no key at all), the stored bytes are no
// values: the column is left out, the export succeeds and its log says why.
TEST_F(ActionDispatchTest, ExportsScrambledColumnsOnlyWithTheEnvironmentsKey) {
  const std::string key = "0123456789abcdef";
  // The key is set before the table is saved, so the file holds the password scrambled, and the
  // export can only read it back with the same sixteen characters.
  host_.SetScrambleKey(key);
  DataTable& contacts = *host_.Table(TABLE_CONTACTS);
  contacts.Descriptor().SetColumn(4, COL_TEXT | COLF_SCRAMBLED, 0, "Haslo");
  contacts.SetText(contacts.AddRow(-1), 4, "tajne");
  ASSERT_EQ(host_.SaveTable(TABLE_CONTACTS), 0);
  // These two lines are compared whole. A key of the wrong length gives both, first that it is
  // passed over and then that the scrambled columns are skipped for lack of a key.
  const std::string wrongLength = W("- Klucz szyfrowania ma złą długość, pomijam go");
  const std::string leftOut = W("- Brak klucza szyfrowania: pomijam kolumny szyfrowane");
  const struct {
    const char* name;
    const char* environment;  // null: unset
    bool listed;
    std::vector<std::string> notes;  // the log lines about the key
  } cases[] = {
      {"the key", "0123456789abcdef", true, {}},
      {"no key", nullptr, false, {leftOut}},
      {"an empty key", "", false, {leftOut}},
      {"a key one byte short", "0123456789abcde", false, {wrongLength, leftOut}},
      {"a key one byte long", "0123456789abcdef0", false, {wrongLength, leftOut}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearEvents();
    const std::string document = PathOf(std::string(c.name) + ".xml");
    dialogs_.Choose(document);

    // The variable belongs to the whole process, so it is set just for the dispatch and removed
    // right after it, before the checks, and no later case or test finds it.
    SetEnvironmentKey(c.environment);
    const ActionEvent event = Event(17002, 1);
    DispatchAction(&event);
    SetEnvironmentKey(nullptr);

    // A column left out for want of a key is a note in the log, not an error shown to the user.
    EXPECT_THAT(host_.MessageTexts(HM_ERROR_BOX), IsEmpty());
    const std::string written = ReadFile(document);
    EXPECT_THAT(written, HasSubstr("<cell name=\"uid\">u1</cell>"));
    if (c.listed) {
      EXPECT_THAT(written, HasSubstr("<cell name=\"Haslo\">tajne</cell>"));
    } else {
      // The column's name must be missing as well, not only its cells.
      EXPECT_THAT(written, Not(HasSubstr("Haslo")));
    }
    std::vector<std::string> notes;
    for (const std::string& line : host_.MessageTexts(HM_LOG)) {
      // Other log lines are dropped, but order and repeats are kept, so a note logged twice fails
      // the comparison.
      if (line == wrongLength || line == leftOut) notes.push_back(line);
    }
    EXPECT_EQ(notes, c.notes);
  }
}

}  // namespace

}  // namespace wendax
