// Column resolution, the number rule and contact matching by key levels.
#include <climits>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/contact_index.h"
#include "import/leading_number.h"
#include "import/row_import.h"
#include "support/host_tables.h"
#include "support/recording_host.h"

namespace wendax {

namespace {

using test_support::AddColumns;
using test_support::AddTextRow;

// Leading blanks, tabs and line breaks are skipped, and reading stops at the first character that
// cannot continue the number. So "0x10" gives 0, because the x ends it after one digit, and "- 5"
// gives 0, because no digit follows the sign directly. Values past either end of int32_t stay at
// that end.
TEST(LeadingNumber, ReadsTheDecimalNumberAtTheStartAndSaturates) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {
      {"", 0},         {"abc", 0},      {"12x", 12},     {" \t\r\n-7", -7}, {"+3", 3},
      {"- 5", 0},      {"0x10", 0},     {"007", 7},      {"1 2", 1},
      {"2147483647", INT32_MAX},        {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},       {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"4294967297", INT32_MAX},  // no wrap round to 1
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
}

// A settings table with a column for each way a lookup can go: a named fixed id, a fixed id
// without a name, a named dynamic id, and a name whose id is COLID_DYNAMIC itself.
class ResolveColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COLID_DYNAMIC is 0x800000, or 8388608, so the dynamic column 5 has the decimal id 8388613
    // that the cases write out. Column 7 has no name and can be found by its id alone.
    AddColumns(host_, TABLE_SETTINGS,
               {{3, COL_TEXT, "lang"},
                {7, COL_INT, nullptr},
                {COLID_DYNAMIC | 5, COL_TEXT, "dyn"},
                {COLID_DYNAMIC, COL_TEXT, "exact"}});
  }

  ProfileHost host_;
};

TEST_F(ResolveColumnTest, NameBeforeIdDynamicIdsAndUnknownColumns) {
  // No column of the fixture has the id -1, so the value can mark the cases that expect no entry.
  const int32_t none = -1;
  const struct {
    const char* id;
    const char* name;
    int32_t hostId;
  } cases[] = {
      {"", "lang", 3},
      {"3", "lang", 3},                  // a fixed id that agrees with the name
      {"4", "lang", none},               // ... and one that does not
      {"8388613", "lang", 3},            // a dynamic id beside a name is ignored
      {"", "dyn", COLID_DYNAMIC | 5},    // a dynamic host column found by its name
      {"8388613", "", none},             // a dynamic id alone
      {"", "", none},                    // neither name nor id
      {"7", "", 7},                      // a nameless column by its fixed id
      {"-1", "", none},                  // the host knows no id -1
      {"", "exact", none},               // a name whose id is exactly 0x800000
      {"", "unknown", none},
      {"3", "unknown", none},            // an unknown name is not saved by its id
  };
  for (const auto& c : cases) {
    // A fresh map for each case, so that the checks on its size see what this one call put in.
    ColumnMap map;
    const ColumnInfo* entry = ResolveColumn(host_, TABLE_SETTINGS, map, c.id, c.name);
    SCOPED_TRACE(std::string("id=\"") + c.id + "\" name=\"" + c.name + "\"");
    if (c.hostId == none) {
      EXPECT_EQ(entry, nullptr);
      // A refused column must leave no trace: a lookup that inserted an entry before refusing
      // would fail here.
      EXPECT_TRUE(map.empty());
    } else {
      // Ends the test on a null entry, which the checks below would dereference.
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->id, c.hostId);
      // The entry carries the name as the document gave it, so it is empty for column 7, found by
      // its id.
      EXPECT_EQ(entry->name, c.name);
      EXPECT_TRUE(entry->accepted);
      // Resolving a column makes it no key; a level has to be set on the entry separately.
      EXPECT_EQ(entry->key, 0);
      EXPECT_EQ(map.size(), 1u);
      // The result points to the entry in the map, filed under the host's id and not under the id
      // text of the document.
      EXPECT_EQ(&map.at(c.hostId), entry);
    }
  }
}

TEST_F(ResolveColumnTest, AnExistingEntryIsReturnedWithTheNameOfItsLatestMention) {
  ColumnMap map;
  // Both values differ from what a new entry gets (accepted, key 0), so an entry built anew would
  // show.
  map[3].accepted = false;
  map[3].key = 2;
  const ColumnInfo* entry = ResolveColumn(host_, TABLE_SETTINGS, map, "3", "");
  ASSERT_EQ(entry, &map.at(3));
  EXPECT_FALSE(entry->accepted);
  EXPECT_EQ(entry->key, 2);
  EXPECT_EQ(entry->name, "");
  // This time column 3 is found through its name, and the name of the same entry goes from empty
  // to "lang".
  ResolveColumn(host_, TABLE_SETTINGS, map, "", "lang");
  EXPECT_EQ(map.at(3).name, "lang");
}

// Contacts columns of the matching cases, all texts: 0 and 1 for level 1,
// 8 for level 2 and 20 for level 3 in the usual layout.
struct MatchCase {
  const char* what;
  std::map<int32_t, int8_t> keys;                     // column id -> key level
  // A column left out of a row has no usable value there, the same as an empty one.
  std::vector<std::map<int32_t, std::string>> hosts;  // host rows in order
  RowValues document;
  int expected;  // index of the host row designated, -1 for none
  int level;     // the key level it is designated on, 0 for none
};

// GoogleTest finds this overload by the argument's type and prints the text with a failing case,
// whose test name holds only its number.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }

class FindContactRowTest : public ::testing::TestWithParam<MatchCase> {};

// A value is usable when it is neither empty nor "0". For one host row, a weaker level is
// consulted only where the stronger one is not comparable for want of a usable value; a stronger
// level that is comparable but different rules the row out.
TEST_P(FindContactRowTest, DesignatesTheRowThatTheKeyLevelsSay) {
  const MatchCase& c = GetParam();
  ProfileHost host;
  AddColumns(host, TABLE_CONTACTS,
             {{0, COL_TEXT, "uid"}, {1, COL_TEXT, "net"}, {8, COL_TEXT, "display"},
              {20, COL_TEXT, "phone"}, {30, COL_TEXT, "note"}});
  std::vector<int32_t> rowIds;
  // The table hands out the row ids, so they are collected here to turn a case's row index into
  // the id to expect.
  for (const auto& cells : c.hosts) rowIds.push_back(AddTextRow(host, TABLE_CONTACTS, cells));
  ColumnMap map;
  for (const auto& key : c.keys) {
    map[key.first].id = key.first;
    map[key.first].key = key.second;
  }
  // Row id 0 stands for no match, while the cases write -1 because 0 is a valid index there.
  const int32_t expected = c.expected < 0 ? 0 : rowIds.at(c.expected);
  // Starts at a value no case expects, so a search that leaves the level unwritten fails even
  // where 0 is due.
  int level = -1;
  EXPECT_EQ(FindContactRow(host, TABLE_CONTACTS, map, c.document, &level), expected);
  EXPECT_EQ(level, c.level);
  // The index answers as the walk.
  const ContactIndex index(host, TABLE_CONTACTS, map);
  int indexLevel = -1;
  EXPECT_EQ(index.Find(c.document, &indexLevel), expected);
  EXPECT_EQ(indexLevel, c.level);
}

// Where no key level has a usable document value in each of its key
// columns, no host row can match: the host is not asked at all.
TEST(FindContactRowWalk, IsSkippedWhenNoLevelHasUsableValuesInEveryKeyColumn) {
  RecordingHost host;
  AddColumns(host, TABLE_CONTACTS, {{0, COL_TEXT, "uid"}, {1, COL_TEXT, "net"}, {8, COL_TEXT, "display"}});
  for (const char* uid : {"100", "200"}) AddTextRow(host, TABLE_CONTACTS, {{0, uid}, {1, "1"}, {8, "Ala"}});
  ColumnMap map;
  for (const auto& key : std::map<int32_t, int8_t>{{0, 1}, {1, 1}, {8, 2}}) {
    map[key.first].id = key.first;
    map[key.first].key = key.second;
  }
  // In the first case the "0" for column 1 spoils level 1 although column 0 has "300", and the
  // empty name spoils level 2, so no level is left to try.
  const struct {
    RowValues document;
    bool asked;
  } cases[] = {
      {{{0, "300"}, {1, "0"}, {8, ""}}, false},
      {{{8, "Bob"}}, true},  // level 2 is usable on its own
      {{{0, "300"}, {1, "1"}}, true},
      {{}, false},
  };
  for (const auto& c : cases) {
    // Drops the events of the set-up and of the case before, so that what is recorded next comes
    // from this search.
    host.ClearEvents();
    // No case matches a row, so the result is the same for all and only the recorded events tell a
    // walk from a skipped one.
    EXPECT_EQ(FindContactRow(host, TABLE_CONTACTS, map, c.document), 0);
    EXPECT_EQ(!host.Events().empty(), c.asked) << c.document.size() << " values";
  }
}

// Level 1 takes two columns, so a case can spoil one half of it; level 2 rests on the display name
// alone.
const std::map<int32_t, int8_t> kUsualKeys = {{0, 1}, {1, 1}, {8, 2}};

// Row order counts: for uid 200 and Bob, a row with no uid and Bob matches on level 2, but a
// following row with uid 300 is comparable on level 1 and cancels it; with the rows swapped the
// match stands. Column order counts too: host values 999 and empty differ at column 0 first, so
// level 1 is comparable and nothing matches, while empty and 9 lack a value first, so level 2
// decides.
INSTANTIATE_TEST_SUITE_P(
    Rules, FindContactRowTest,
    ::testing::Values(
        MatchCase{"level 1 on the second row",
                  kUsualKeys,
                  {{{0, "100"}, {1, "1"}, {8, "Ala"}}, {{0, "200"}, {1, "1"}, {8, "Bob"}}},
                  {{0, "200"}, {1, "1"}, {8, "Bob"}},
                  1, 1},
        MatchCase{"level 1 needs every column equal",
                  kUsualKeys,
                  {{{0, "200"}, {1, "2"}}},
                  {{0, "200"}, {1, "1"}},
                  -1, 0},
        MatchCase{"the first of two matching rows",
                  kUsualKeys,
                  {{{0, "7"}, {1, "1"}}, {{0, "7"}, {1, "1"}}},
                  {{0, "7"}, {1, "1"}},
                  0, 1},
        MatchCase{"level 1 wins over differing level-2 values",
                  kUsualKeys,
                  {{{0, "200"}, {1, "1"}, {8, "Bob"}}},
                  {{0, "200"}, {1, "1"}, {8, "Robert"}},
                  0, 1},
        MatchCase{"\"0\" and empty values never match",
                  kUsualKeys,
                  {{{0, "0"}, {1, ""}, {8, "0"}}},
                  {{0, "0"}, {1, ""}, {8, "0"}},
                  -1, 0},
        MatchCase{"level 2 decides where level 1 has no usable document value",
                  kUsualKeys,
                  {{{0, "100"}, {1, "1"}, {8, "Ala"}}, {{0, "200"}, {1, "1"}, {8, "Bob"}}},
                  {{0, "0"}, {8, "Bob"}},
                  1, 2},
        MatchCase{"a document with only level-2 keys never matches",
                  {{8, 2}},
                  {{{8, "Bob"}}},
                  {{8, "Bob"}},
                  -1, 0},
        MatchCase{"a level-2 match is lost to a later comparable level-1 row",
                  {{0, 1}, {8, 2}},
                  {{{0, ""}, {8, "Bob"}}, {{0, "300"}, {8, "Cyryl"}}},
                  {{0, "200"}, {8, "Bob"}},
                  -1, 0},
        MatchCase{"mirror image: the comparable level-1 row comes first",
                  {{0, 1}, {8, 2}},
                  {{{0, "300"}, {8, "Cyryl"}}, {{0, ""}, {8, "Bob"}}},
                  {{0, "200"}, {8, "Bob"}},
                  1, 2},
        MatchCase{"a key column rejected by the descriptor: level 1 never comparable",
                  {{0, 1}, {8, 2}},  // column 0 has no document value
                  {{{0, "200"}, {8, "Ala"}}, {{0, "300"}, {8, "Bob"}}},
                  {{8, "Bob"}},
                  1, 2},
        MatchCase{"a difference met first keeps the level comparable",
                  {{0, 1}, {1, 1}, {8, 2}},
                  {{{0, "999"}, {1, ""}, {8, "Bob"}}},
                  {{0, "200"}, {1, "1"}, {8, "Bob"}},
                  -1, 0},
        MatchCase{"a missing value met first makes the level not comparable",
                  {{0, 1}, {1, 1}, {8, 2}},
                  {{{0, ""}, {1, "9"}, {8, "Bob"}}},
                  {{0, "200"}, {1, "1"}, {8, "Bob"}},
                  0, 2},
        MatchCase{"level 3 where level 2 lacks a usable host value",
                  {{0, 1}, {8, 2}, {20, 3}},
                  {{{0, "300"}, {8, ""}, {20, "555"}}},
                  {{0, "200"}, {8, "Bob"}, {20, "555"}},
                  0, 3},
        MatchCase{"level 3 dropped where level 2 is comparable",
                  {{0, 1}, {8, 2}, {20, 3}},
                  {{{0, "300"}, {8, "Cyryl"}, {20, "555"}}},
                  {{0, "200"}, {8, "Bob"}, {20, "555"}},
                  -1, 0},
        MatchCase{"key values compare byte for byte",
                  kUsualKeys,
                  {{{0, "abc"}, {1, "1"}}},
                  {{0, "ABC"}, {1, "1"}},
                  -1, 0},
        MatchCase{"other key marks make no key column",
                  {{0, 0}, {1, 4}, {30, -1}},
                  {{{0, "1"}, {1, "1"}, {30, "x"}}},
                  {{0, "1"}, {1, "1"}, {30, "x"}},
                  -1, 0}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace

}  // namespace wendax
