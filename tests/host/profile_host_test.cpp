// The profile host where it does more than hand back what it was given: the
// row/column rule of FindEntry, the conversions of SetValue and GetValue, the
// contacts it adds, the bounds of the texts it writes into the plug-in's
// buffers, what it answers for a person, a window and a contact list it does
// not have, and the profile's table files.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/profile_host.h"
#include "support/readable_text.h"
#include "support/scratch_dir.h"
#include "support/scripted_host.h"
#include "support/send.h"

namespace wendax {

namespace {

using test_support::ScratchDir;
using test_support::Send;
using test_support::Setting;

constexpr int32_t kUid = 0, kNick = 1, kMail = 2, kPhone = 3, kAvatar = 4, kOdd = 5;
// Kind of the Odd column, which gives the tests a cell that exists but that SetValue still
// refuses.
constexpr uint32_t kOddKind = 5;

// Host messages carry their parameters as intptr_t, so a pointer travels as its address and what
// it points to must outlive the Send. T also deduces const types, which lets string literals and
// c_str() pass.
template <typename T>
intptr_t P(T* pointer) {
  return reinterpret_cast<intptr_t>(pointer);
}

// Contacts with a column of every kind, and a scrambled text column under a
// dynamic id.
void DefineContacts(DataTable& table) {
  ColumnDescriptor& columns = table.Descriptor();
  columns.SetColumn(kUid, COL_INT, 0, "UID");
  columns.SetColumn(kNick, COL_TEXT, 0, "Nick");
  columns.SetColumn(kMail, COL_STRING, 0, "Mail");
  columns.SetColumn(kPhone, COL_INT64, 0, "Phone");
  columns.SetColumn(kAvatar, COL_BINARY, 0, "Avatar");
  columns.SetColumn(kOdd, kOddKind, 0, "Odd");
  // The id is left to the table, so tests look this column up by name instead of using a constant.
  columns.SetColumnByName("Pass", COL_TEXT | COLF_SCRAMBLED, 0);
}

// Each test gets a fresh host with the columns above and two contacts whose cells were never set.
class ProfileHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineContacts(*host.Table(TABLE_CONTACTS));
    // Ids 5 and 9 stand at positions 0 and 1 and are asked for as 0x40000005 and 0x40000009. The
    // gap leaves 7 as an id that no row has.
    host.Table(TABLE_CONTACTS)->AddRow(5);
    host.Table(TABLE_CONTACTS)->AddRow(9);
  }

  // Reads a cell as text through GetValue and copies it at once, because the host's text lasts
  // only until the next call. The answer of GetValue is dropped; "(null)" stands in for a null
  // pointer, from which no std::string may be built.
  std::string TextOf(int32_t row, int32_t column) {
    ValueRecord value{};
    value.type = COL_TEXT;
    host.GetValue(TABLE_CONTACTS, row, column, &value);
    return value.text != nullptr ? value.text : "(null)";
  }

  // The record wants a writable char pointer, so the text is copied first; the copy lives until
  // SetValue has returned. An empty text works too, since &copy[0] is then the terminator.
  int32_t SetText(int32_t row, int32_t column, const char* text) {
    std::string copy(text);
    ValueRecord value{};
    value.type = COL_TEXT;
    value.text = &copy[0];
    return host.SetValue(TABLE_CONTACTS, row, column, &value);
  }

  ProfileHost host;
};

// ---- FindEntry and RowIdAt ---------------------------------------------------------

struct EntryCase {
  // argument is a flagged row id or a plain number; expected is a row position, -1, or the
  // argument unchanged.
  int32_t table, argument, expected;
};

class FindEntryTest : public ProfileHostTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(FindEntryTest, FlaggedIdsArePositionsAndEverythingElseComesBack) {
  EXPECT_EQ(host.FindEntry(GetParam().table, GetParam().argument), GetParam().expected);
}

// Id 9 is the second row, hence 1, and no row has id 7, hence -1. A plain 3 comes back although
// there are only two rows. The settings table has no row 5, so ids count per table, and table 2
// answers -1 even for a plain 0.
INSTANTIATE_TEST_SUITE_P(Rule, FindEntryTest,
                         ::testing::Values(EntryCase{TABLE_CONTACTS, 0x40000005, 0},
                                           EntryCase{TABLE_CONTACTS, 0x40000009, 1},
                                           EntryCase{TABLE_CONTACTS, 0x40000007, -1},
                                           EntryCase{TABLE_CONTACTS, 3, 3},  // beyond the rows
                                           EntryCase{TABLE_CONTACTS, 0x800001, 0x800001},
                                           EntryCase{TABLE_CONTACTS, -1, -1},
                                           EntryCase{TABLE_SETTINGS, 0x40000005, -1},
                                           EntryCase{2, 0, -1}));

// Rows are found by id through an index; it must follow the table when rows
// move, appear or go, and agree with the table's own scan.
TEST_F(ProfileHostTest, RowsAreFoundByIdAfterTheTableChanges) {
  DataTable& contacts = *host.Table(TABLE_CONTACTS);
  // This first lookup comes before the table changes, so an index built here and not renewed would
  // give wrong answers below.
  ASSERT_EQ(host.FindEntry(TABLE_CONTACTS, 0x40000009), 1);
  // Removing id 5 moves id 9 up to position 0, and the new id 12 (0x4000000C) then takes position
  // 1.
  contacts.DeleteRow(0);
  contacts.AddRow(12);
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, 0x40000009), 0);
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, 0x4000000C), 1);
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, 0x40000005), -1);
  // Writing goes through the flagged id as well; the empty nick of id 9 below shows that the text
  // did not land in the neighbouring row.
  EXPECT_EQ(SetText(0x4000000C, kNick, "nowy"), 1);
  EXPECT_EQ(TextOf(0x4000000C, kNick), "nowy");
  EXPECT_EQ(TextOf(0x40000009, kNick), "");
  // The last id belongs to the deleted row, for which both ways must answer -1.
  for (int32_t id : {0x40000009, 0x4000000C, 0x40000005}) {
    EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, id), contacts.GetRowIndex(id)) << id;
  }
}

// Contacts the host adds itself are found at once, and so is every other
// row when the table changes around them.
TEST_F(ProfileHostTest, ContactsItAddsAreFoundByIdAmongOtherChanges) {
  DataTable& contacts = *host.Table(TABLE_CONTACTS);
  std::vector<int32_t> ids = {0x40000005, 0x40000009};
  ASSERT_EQ(host.FindEntry(TABLE_CONTACTS, ids[1]), 1);
  for (int i = 0; i < 3; ++i) ids.push_back(static_cast<int32_t>(Send(host, HM_CONTACT_ADD)));
  // Takes out id 9 at position 1, so the three rows just added move from positions 2, 3 and 4 to
  // 1, 2 and 3.
  contacts.DeleteRow(1);  // the table changes under the host's index
  ids.push_back(static_cast<int32_t>(Send(host, HM_CONTACT_ADD)));
  contacts.AddRow(40);
  // This row was added to the table directly and not by a message, so its flagged id is put
  // together here.
  ids.push_back(40 | ROWID_FLAG);
  ids.push_back(static_cast<int32_t>(Send(host, HM_CONTACT_ADD)));
  for (int32_t id : ids) {
    EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, id), contacts.GetRowIndex(id)) << id;
  }
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, ids[1]), -1);  // the deleted row
}

TEST_F(ProfileHostTest, RowIdAtAnswersFlaggedIds) {
  EXPECT_EQ(host.RowCount(TABLE_CONTACTS), 2);
  EXPECT_EQ(host.RowIdAt(TABLE_CONTACTS, 1), 0x40000009);
  // Position 2 is the first one behind the two rows.
  EXPECT_EQ(host.RowIdAt(TABLE_CONTACTS, 2), -1);
  EXPECT_EQ(host.ColumnIdByName(TABLE_CONTACTS, "Nick"), kNick);
  EXPECT_EQ(host.ColumnIdByName(TABLE_CONTACTS, "nick"), -1);
  // The type comes back with its flags, not reduced to the bare kind.
  EXPECT_EQ(host.ColumnType(TABLE_CONTACTS, host.ColumnIdByName(TABLE_CONTACTS, "Pass")),
            static_cast<int32_t>(COL_TEXT | COLF_SCRAMBLED));
  EXPECT_EQ(host.ColumnType(TABLE_CONTACTS, 77), -1);
}

// ---- SetValue and GetValue -----------------------------------------------------------

struct Conversion {
  int32_t column;
  std::string given;
  std::string read;  // GetValue's text afterwards
};

class SetValueTest : public ProfileHostTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(SetValueTest, TextIsConvertedIntoTheColumnsKind) {
  const Conversion& c = GetParam();
  // The write names the row by its flagged id and the read below by its position, 1, so both ways
  // must reach the same cell.
  EXPECT_EQ(SetText(0x40000009, c.column, c.given.c_str()), 1);
  EXPECT_EQ(TextOf(1, c.column), c.read);
  // A cell never set reads as "" in the two text kinds and as "0" in the number kinds. A case for
  // a column of another kind may need its own default here.
  EXPECT_EQ(TextOf(0, c.column), c.column == kNick ? "" : c.column == kMail ? "" : "0")
      << "the other row is untouched";
}

// " -42abc" skips the blank and stops at the first letter, giving -42; "abc" has no digits and
// stores 0, yet still counts as stored. The phone number is beyond 32 bits, so it would be damaged
// by any narrower step on the way.
INSTANTIATE_TEST_SUITE_P(Kinds, SetValueTest,
                         ::testing::Values(Conversion{kUid, " -42abc", "-42"},
                                           Conversion{kUid, "abc", "0"},
                                           Conversion{kPhone, "+12345678901234", "12345678901234"},
                                           Conversion{kNick, W("Jan ła"), W("Jan ła")},
                                           Conversion{kMail, "jan@example.com", "jan@example.com"}));

TEST_F(ProfileHostTest, BinaryTakesTheBytesOfTheTextAndReadsAsEmpty) {
  EXPECT_EQ(SetText(1, kAvatar, "\x01\x02z"), 1);
  // The bytes are taken from the table itself, because GetValue shows a binary cell only as an
  // empty text. The size is 3: the terminator of the text is not stored.
  BinaryValue bytes = host.Table(TABLE_CONTACTS)->GetBinary(1, kAvatar);
  ASSERT_EQ(bytes.size, 3u);
  EXPECT_EQ(std::memcmp(bytes.data, "\x01\x02z", 3), 0);
  EXPECT_EQ(TextOf(1, kAvatar), "");
}

TEST_F(ProfileHostTest, NumbersAreStoredIntoTextColumnsAsDecimal) {
  ValueRecord value{};
  value.type = COL_INT64;
  // Below the 32-bit minimum of -2147483648, so the decimal text proves that all 64 bits were
  // used.
  value.int64Value = -9000000000LL;
  EXPECT_EQ(host.SetValue(TABLE_CONTACTS, 0, kNick, &value), 1);
  EXPECT_EQ(TextOf(0, kNick), "-9000000000");
}

TEST_F(ProfileHostTest, SetValueStoresNothingWhereThereIsNoCell) {
  EXPECT_EQ(SetText(0x40000007, kNick, "x"), 0);  // no such row
  // Position 2 is just behind the last row. FindEntry hands such plain numbers back unchanged, so
  // its answer alone would not stop this write.
  EXPECT_EQ(SetText(2, kNick, "x"), 0);
  EXPECT_EQ(SetText(0, 77, "x"), 0);              // no such column
  EXPECT_EQ(SetText(0, kOdd, "x"), 0);            // a kind no value converts into
  EXPECT_EQ(host.SetValue(TABLE_CONTACTS, 0, kNick, nullptr), 0);
  // The refused calls that named this cell or its row left it as it was.
  EXPECT_EQ(TextOf(0, kNick), "");
}

TEST_F(ProfileHostTest, GetValueTextLivesUntilTheNextCallAndRespectsABuffer) {
  SetText(0, kNick, "Jan Kowalski");
  SetText(1, kNick, "Ola");
  ValueRecord first{};
  first.type = COL_TEXT;
  ASSERT_EQ(host.GetValue(TABLE_CONTACTS, 0, kNick, &first), 1);
  EXPECT_STREQ(first.text, "Jan Kowalski");

  char buffer[8];
  // The fill makes each byte that the host does not write recognisable afterwards.
  std::memset(buffer, '#', sizeof buffer);
  ValueRecord cut{};
  cut.type = COL_TEXT;
  cut.text = buffer;
  // The size counts the terminator: of "Jan Kowalski" only "Jan" and a zero fit into 4 bytes, and
  // the other four bytes keep their '#'.
  cut.size = 4;
  EXPECT_EQ(host.GetValue(TABLE_CONTACTS, 0, kNick, &cut), 1);
  EXPECT_EQ(cut.text, buffer);
  // Both strings are built with an explicit length, since the zero after "Jan" would otherwise end
  // the comparison there.
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("Jan\0####", 8));

  ValueRecord number{};
  number.type = COL_INT;
  // Reading a text cell as a number takes the leading digits, here 42, and drops the rest.
  SetText(1, kNick, "42abc");
  EXPECT_EQ(host.GetValue(TABLE_CONTACTS, 1, kNick, &number), 1);
  EXPECT_EQ(number.intValue, 42);

  ValueRecord missing{};
  missing.type = COL_TEXT;
  EXPECT_EQ(host.GetValue(TABLE_CONTACTS, 0x40000007, kNick, &missing), 0);
  // The pointer was null before the call, so the host sets it to an empty text even when it
  // answers 0.
  EXPECT_STREQ(missing.text, "");
}

// ---- Messages -------------------------------------------------------------------------

TEST_F(ProfileHostTest, ContactAddAnswersTheNewRowsFlaggedId) {
  const intptr_t added = Send(host, HM_CONTACT_ADD);
  // Must come before the flag test: -1 has all bits set and would pass it.
  ASSERT_NE(added, -1);
  EXPECT_NE(added & ROWID_FLAG, 0);
  EXPECT_EQ(host.FindEntry(TABLE_CONTACTS, static_cast<int32_t>(added)), 2);
  EXPECT_EQ(TextOf(2, kUid), "0");  // cells from the column defaults
  EXPECT_EQ(host.RowCount(TABLE_CONTACTS), 3);
}

TEST_F(ProfileHostTest, SettingsAreStoredAndReadWithinTheCallersCapacity) {
  char buffer[255];
  std::memset(buffer, '#', sizeof buffer);
  SettingRecord set = Setting("Wendax_dir", "D:\\Dane\\x", buffer, 255);
  EXPECT_EQ(Send(host, HM_SETTING_SET, P(&set), 0, kHostMessageNoP2Size), 1);
  EXPECT_EQ(host.Setting("Wendax_dir"), "D:\\Dane\\x");

  SettingRecord small = Setting("Wendax_dir", nullptr, buffer, 4);
  // A capacity of 4 leaves room for "D:\" and the terminator. The two '#' behind them also show
  // that storing the setting did not write to those bytes.
  EXPECT_EQ(Send(host, HM_SETTING_GET, P(&small), 0, kHostMessageNoP2Size), 1);
  EXPECT_EQ(std::string(buffer, 6), std::string("D:\\\0##", 6));

  SettingRecord unknown = Setting("Inny", nullptr, buffer, 255);
  EXPECT_EQ(Send(host, HM_SETTING_GET, P(&unknown), 0, kHostMessageNoP2Size), 0);
  // An unknown name empties the buffer, so the "D:\" of the previous read does not linger as if it
  // were the answer.
  EXPECT_STREQ(buffer, "");

  // A record too short to carry p1 is not read at all.
  EXPECT_EQ(Send(host, HM_SETTING_GET, P(&unknown), 0, kHostMessageNoP2Size - 1), 0);
}

// The identity the tool's documents show: plug-in and host version 1.0.0.
TEST_F(ProfileHostTest, VersionTextsFollowThePluginReference) {
  char buffer[64];
  const intptr_t ref = Send(host, HM_PLUGIN_REF, host.GetPluginId());
  EXPECT_NE(ref, 0);
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, ref, P(buffer)), 1);
  EXPECT_STREQ(buffer, "1.0.0");
  // The reference -1 asks for the version of the host instead of the plug-in's.
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, -1, P(buffer)), 1);
  EXPECT_STREQ(buffer, "1.0.0");
  EXPECT_EQ(Send(host, HM_PLUGIN_REF, host.GetPluginId() + 1), 0);  // not this plug-in
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, 0, P(buffer)), 0);
  // The refused reference 0 still clears the buffer, which held "1.0.0" until then.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, ref, 0), 0);  // no buffer
}

TEST(ProfileHostIdentity, VersionTextsAreCutToTheBuffer) {
  ScriptedHost host;
  host.SetPluginIdentity(4, 404, 0);
  host.SetVersions(std::string(80, 'v'), "2.5");
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  const intptr_t ref = Send(host, HM_PLUGIN_REF, host.GetPluginId());
  EXPECT_EQ(ref, 404);
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, ref, P(buffer)), 1);
  // At most 60 bytes are written: 59 characters at 0 to 58 and the terminator at 59. Byte 60
  // therefore keeps its fill.
  EXPECT_EQ(std::string(buffer), std::string(59, 'v'));
  EXPECT_EQ(buffer[60], '#');
  EXPECT_EQ(Send(host, HM_VERSION_TEXT, -1, P(buffer)), 1);
  EXPECT_STREQ(buffer, "2.5");
}

// A host with no person, window or contact list lets a run go on: every
// question is answered yes, no window owns the dialogs, nothing is selected.
TEST_F(ProfileHostTest, WithoutAPersonQuestionsAreAnsweredYesAndNothingIsSelected) {
  const std::string question = W("Zaimportować?");
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, P(question.c_str())), 1);
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, 0), 0);  // no text to ask
  EXPECT_EQ(Send(host, HM_OWNER_WINDOW), 0);
  EXPECT_EQ(Send(host, HM_SELECTED_COUNT), 0);
  EXPECT_EQ(Send(host, HM_SELECTED_CONTACT, 0), -1);
  EXPECT_EQ(Send(host, HM_LOG, P("- Export")), 1);
  EXPECT_EQ(Send(host, HM_LOG, 0), 0);
}

// A host with a person overrides Ask and Show: questions and the texts shown
// (log lines, error boxes) reach it, with the message id; a record too short
// to carry its text reaches nobody.
class PersonHost : public ProfileHost {
 public:
  std::vector<std::string> seen;

 protected:
  // Answers 0 where the plain host answers 1, so the test can tell that the override decides.
  intptr_t Ask(const std::string& question) override {
    seen.push_back("ask:" + question);
    return 0;
  }
  void Show(int32_t id, const std::string& text) override { seen.push_back(std::to_string(id) + ":" + text); }
};

TEST(ProfileHostPerson, QuestionsAndShownTextsReachTheOverrides) {
  PersonHost host;
  const std::string question = W("Kontynuować?");
  EXPECT_EQ(Send(host, HM_QUESTION_BOX, P(question.c_str())), 0);
  Send(host, HM_LOG, P("- Export"));
  Send(host, HM_ERROR_BOX, P("Nieznany typ danych."));
  Send(host, HM_LOG, P("- nie"), 0, 22);  // too short to carry the text
  // Both overrides append to one list, so this also fixes the order of the calls, and the ids tell
  // a log line from an error box.
  EXPECT_EQ(host.seen,
            (std::vector<std::string>{"ask:" + question, "1:- Export", "10201:Nieznany typ danych."}));
}

TEST_F(ProfileHostTest, LocksAreCounted) {
  // Each lock answers 1 for success, not the depth reached. After two locks the third unlock is
  // refused with 0 and the depth stays at 0.
  EXPECT_EQ(host.LockTable(TABLE_CONTACTS, -1, 0), 1);
  EXPECT_EQ(host.LockTable(TABLE_CONTACTS, -1, 0), 1);
  EXPECT_EQ(host.LockDepth(TABLE_CONTACTS), 2);
  EXPECT_EQ(host.UnlockTable(TABLE_CONTACTS, -1, 0), 1);
  EXPECT_EQ(host.UnlockTable(TABLE_CONTACTS, -1, 0), 1);
  EXPECT_EQ(host.UnlockTable(TABLE_CONTACTS, -1, 0), 0);
  EXPECT_EQ(host.LockDepth(TABLE_CONTACTS), 0);
  EXPECT_EQ(host.LockTable(2, -1, 0), 0);
}

// ---- The profile ---------------------------------------------------------------------------

#if defined(_WIN32)
const char kSeparator[] = "\\";
#else
const char kSeparator[] = "/";
#endif

TEST(ProfileHostFiles, DirectoryEndsInTheSeparator) {
  ProfileHost host;
  host.SetProfile("jan", std::string("profile") + kSeparator + "jan");
  const std::string expected = std::string("profile") + kSeparator + "jan" + kSeparator;
  // The message answers with the address of a text, which is cast back to be read.
  EXPECT_STREQ(reinterpret_cast<const char*>(Send(host, HM_PROFILE_DIR)), expected.c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(Send(host, HM_PROFILE_NAME)), "jan");
  EXPECT_EQ(host.TablePath(TABLE_CONTACTS), expected + "cnt.dtb");
  // A directory that already ends in the separator must not get a second one.
  host.SetProfile("jan", expected);
  EXPECT_EQ(host.ProfileDir(), expected);
  host.SetProfile("", "");
  // Without a profile directory there is no path at all, not a bare file name, and loading answers
  // 1 as it does for a missing file.
  EXPECT_EQ(host.TablePath(TABLE_SETTINGS), "");
  EXPECT_EQ(host.LoadTable(TABLE_SETTINGS), 1);
}

TEST(ProfileHostFiles, TablesSurviveASaveAndALoadWithTheScrambleKey) {
  ScratchDir dir;
  const char key[] = "k3y-0123456789AB";
  {
    // This host is gone before the loading starts, so what the next one shows can only come from
    // the files.
    ProfileHost host;
    host.SetProfile("jan", dir.Dir().string());
    host.SetScrambleKey(key);
    DefineContacts(*host.Table(TABLE_CONTACTS));
    DataTable& contacts = *host.Table(TABLE_CONTACTS);
    const int32_t pass = contacts.Descriptor().GetIdByName("Pass");
    // With -1 the table chooses the row id itself.
    contacts.AddRow(-1);
    contacts.SetText(0, kNick, "Ola");
    contacts.SetText(0, pass, "tajne");
    contacts.SetInt64(0, kPhone, 48123456789LL);
    host.Table(TABLE_SETTINGS)->Descriptor().SetColumn(0, COL_TEXT, 0, "Motyw");
    host.Table(TABLE_SETTINGS)->AddRow(-1);
    host.Table(TABLE_SETTINGS)->SetText(0, 0, "ciemny");
    // SaveTable and LoadTable answer 0 for success, while the message below answers 1.
    EXPECT_EQ(host.SaveTable(TABLE_CONTACTS), 0);
    EXPECT_EQ(Send(host, HM_SAVE_SETTINGS), 1);
  }
  // No columns are defined here: they come from the file along with the rows, which is why the
  // columns below are looked up by name.
  ProfileHost loaded;
  loaded.SetProfile("jan", dir.Dir().string());
  loaded.SetScrambleKey(key);
  ASSERT_EQ(loaded.LoadTable(TABLE_CONTACTS), 0);
  ASSERT_EQ(loaded.LoadTable(TABLE_SETTINGS), 0);
  ASSERT_EQ(loaded.RowCount(TABLE_CONTACTS), 1);
  const int32_t pass = loaded.ColumnIdByName(TABLE_CONTACTS, "Pass");
  ASSERT_NE(pass, -1);
  ValueRecord value{};
  value.type = COL_TEXT;
  loaded.GetValue(TABLE_CONTACTS, 0, pass, &value);
  EXPECT_STREQ(value.text, "tajne");
  loaded.GetValue(TABLE_CONTACTS, 0, loaded.ColumnIdByName(TABLE_CONTACTS, "Phone"), &value);
  EXPECT_STREQ(value.text, "48123456789");
  loaded.GetValue(TABLE_SETTINGS, 0, loaded.ColumnIdByName(TABLE_SETTINGS, "Motyw"), &value);
  EXPECT_STREQ(value.text, "ciemny");

  ProfileHost wrongKey;
  wrongKey.SetProfile("jan", dir.Dir().string());
  wrongKey.SetScrambleKey("another-key-0000");
  // A different key does not make the load fail; only the scrambled text comes out different.
  ASSERT_EQ(wrongKey.LoadTable(TABLE_CONTACTS), 0);
  wrongKey.GetValue(TABLE_CONTACTS, 0, wrongKey.ColumnIdByName(TABLE_CONTACTS, "Pass"), &value);
  EXPECT_STRNE(value.text, "tajne");
}

TEST(ProfileHostFiles, MissingFilesLeaveEmptyTablesAndTheSettingsRow) {
  ScratchDir dir;
  ProfileHost host;
  host.SetProfile("jan", dir.Dir().string());
  EXPECT_EQ(host.LoadTable(TABLE_CONTACTS), 1);
  EXPECT_EQ(host.RowCount(TABLE_CONTACTS), 0);
  EXPECT_EQ(host.LoadTable(TABLE_SETTINGS), 1);
  // The settings table gets its one row even without a file, whereas the contacts stay empty. Both
  // loads answer 1.
  EXPECT_EQ(host.RowCount(TABLE_SETTINGS), 1);
}

}  // namespace

}  // namespace wendax
