// Export a profile with the export command, change the host, import the
// document back with the import command: settings come back, contacts are
// updated or added as their key levels say.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "export/export_command.h"
#include "import/import_command.h"
#include "support/host_tables.h"
#include "support/profile_fixture.h"
#include "support/readable_text.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;
using test_support::CellText;

constexpr int32_t kSkin = COLID_DYNAMIC | 1;
// Polish letters, markup characters and a line break.
const std::string kNote = W("Zażółć <b> & \"q\"\r\nx");

class RoundTripTest : public test_support::ProfileFixture {
 protected:
  void SetUp() override {
    AddColumns(host_, TABLE_SETTINGS,
               {{5, COL_TEXT, "lang"}, {6, COL_INT, "volume"}, {12, COL_TEXT | COLF_ENCODED, "sig"},
                {kSkin, COL_TEXT, "skin"}});
    DataTable& settings = *host_.Table(TABLE_SETTINGS);
    settings.AddRow(-1);
    settings.SetText(0, 5, "pl");
    settings.SetInt(0, 6, -7);
    settings.SetText(0, 12, kNote.c_str());
    settings.SetText(0, kSkin, "Zielony");

    // 0 (network) and 1 (user id) are level-1 keys of the document, 8
    // (display name) the level-2 key.
    AddColumns(host_, TABLE_CONTACTS,
               {{0, COL_INT, "net"}, {1, COL_TEXT, "uid"}, {8, COL_TEXT, "display"}, {30, COL_TEXT, "note"}});
    ala_ = AddContact(1, "100", "Ala", kNote);
    bob_ = AddContact(1, "200", "Bob", "b");
    cezary_ = AddContact(0, "", "Cezary", "c");  // no usable level-1 values
    ASSERT_EQ(host_.SaveTable(TABLE_SETTINGS), 0);
    ASSERT_EQ(host_.SaveTable(TABLE_CONTACTS), 0);
  }
  int32_t AddContact(int32_t net, const std::string& uid, const std::string& display, const std::string& note) {
    const int32_t row = AddTextRow(host_, TABLE_CONTACTS, {{1, uid}, {8, display}, {30, note}});
    host_.Table(TABLE_CONTACTS)->SetInt(row, 0, net);
    return row;
  }

  // Exports the table with the export command into a document of the
  // profile directory, which every later dialog chooses too.
  void ExportWithTheCommand(int32_t table, const std::string& name) {
    dialogs_.Choose(PathOf(name));
    ExportAll(host_, "", table, "");
    ASSERT_TRUE(host_.MessageTexts(HM_ERROR_BOX).empty());
    host_.ClearEvents();
  }

  std::string Cell(int32_t table, int32_t row, int32_t column) { return CellText(host_, table, row, column); }

  int32_t ala_ = 0, bob_ = 0, cezary_ = 0;
};

TEST_F(RoundTripTest, ImportedSettingsAreRestored) {
  ExportWithTheCommand(TABLE_SETTINGS, "settings.xml");

  DataTable& settings = *host_.Table(TABLE_SETTINGS);
  settings.SetText(0, 5, "en");
  settings.SetInt(0, 6, 3);
  settings.SetText(0, 12, "zzz");
  settings.SetText(0, kSkin, "Czarny");
  ImportCommand(host_);

  EXPECT_TRUE(host_.MessageTexts(HM_ERROR_BOX).empty());
  EXPECT_EQ(Cell(TABLE_SETTINGS, 0, 5), "pl");
  EXPECT_EQ(Cell(TABLE_SETTINGS, 0, 6), "-7");
  EXPECT_EQ(Cell(TABLE_SETTINGS, 0, 12), kNote);
  EXPECT_EQ(Cell(TABLE_SETTINGS, 0, kSkin), "Zielony");
  EXPECT_EQ(host_.Messages(HM_SETTINGS_CHANGED).size(), 1u);
  EXPECT_EQ(host_.Messages(HM_SAVE_SETTINGS).size(), 1u);
}

TEST_F(RoundTripTest, ContactsAreUpdatedOrAddedAsTheKeyLevelsSay) {
  ExportWithTheCommand(TABLE_CONTACTS, "contacts.xml");

  DataTable& contacts = *host_.Table(TABLE_CONTACTS);
  contacts.SetText(ala_, 8, "Alicja");   // level 1 still matches
  contacts.SetText(ala_, 30, "changed");
  contacts.SetText(cezary_, 30, "changed");  // only level 2 can match it
  ASSERT_TRUE(contacts.DeleteRow(bob_));     // comes back as a new contact
  const int32_t dawid = AddContact(2, "400", "Dawid", "d");
  ImportCommand(host_);

  EXPECT_TRUE(host_.MessageTexts(HM_ERROR_BOX).empty());
  ASSERT_EQ(contacts.GetRowCount(), 4);
  EXPECT_EQ(Cell(TABLE_CONTACTS, ala_, 8), "Ala");
  EXPECT_EQ(Cell(TABLE_CONTACTS, ala_, 30), kNote);
  EXPECT_EQ(Cell(TABLE_CONTACTS, cezary_, 30), "c");
  EXPECT_EQ(Cell(TABLE_CONTACTS, dawid, 8), "Dawid");
  const int32_t newBob = contacts.GetRowId(3);
  EXPECT_NE(newBob, bob_);
  EXPECT_EQ(Cell(TABLE_CONTACTS, newBob, 0), "1");
  EXPECT_EQ(Cell(TABLE_CONTACTS, newBob, 1), "200");
  EXPECT_EQ(Cell(TABLE_CONTACTS, newBob, 8), "Bob");
  EXPECT_EQ(host_.Messages(HM_CONTACT_ADD).size(), 1u);
  std::vector<intptr_t> changed;
  for (const HostEvent& event : host_.Messages(HM_CONTACT_CHANGED)) changed.push_back(event.args[0]);
  EXPECT_THAT(changed, ::testing::ElementsAre(ala_, newBob, cezary_));
}

}  // namespace

}  // namespace wendax
