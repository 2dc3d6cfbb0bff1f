// The contact index against the walk over the host's rows: for many small
// hosts and documents, an import through the index must designate the same
// rows on the same key levels, make the same changes and send the same
// notifications as an import that asks the walk (FindContactRow) for every
// document row.
#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/contact_index.h"
#include "import/row_import.h"
#include "support/host_tables.h"
#include "support/recording_host.h"
#include "text/xml_reader.h"

namespace wendax {

namespace {

using test_support::AddTextRow;
using test_support::CellText;

// A key column: its id and key level (1 to 3 match; other marks make no key
// column), and whether its cells are imported.
struct KeyMark {
  int32_t id;
  int8_t level;
  bool accepted = true;
};

// The texts of one row by column id; a column left out has no value (a host
// cell never set, a document row without that cell).
using Cells = std::map<int32_t, std::string>;

struct DifferentialCase {
  std::string what;
  std::vector<KeyMark> keys;
  std::vector<Cells> host;       // host rows in order
  std::vector<Cells> document;   // document rows in order
  // The host rows' ids, when not the ones the table hands out in turn (the
  // rows the import adds then get 1, 2, ...).
  std::vector<int32_t> hostIds = {};
};

// Everything an import shows of itself, to be compared between the two ways
// of matching.
struct ImportOutcome {
  std::vector<int> levels;          // key level each document row matched on
  std::vector<int32_t> changed;     // HM_CONTACT_CHANGED rows, in order
  std::vector<std::string> rows;    // the host's rows afterwards, one text each

  bool operator==(const ImportOutcome& other) const {
    return levels == other.levels && changed == other.changed && rows == other.rows;
  }
};

std::string Describe(const ImportOutcome& outcome) {
  std::ostringstream out;
  out << "levels";
  for (int level : outcome.levels) out << ' ' << level;
  out << "; changed";
  for (int32_t row : outcome.changed) out << ' ' << row;
  out << "; rows";
  for (const std::string& row : outcome.rows) out << " [" << row << ']';
  return out.str();
}

std::string Describe(const DifferentialCase& c) {
  std::ostringstream out;
  out << c.what << "\n keys:";
  for (const KeyMark& key : c.keys) {
    out << ' ' << key.id << '@' << static_cast<int>(key.level) << (key.accepted ? "" : "(rejected)");
  }
  auto cells = [&out](const Cells& row) {
    out << " {";
    for (const auto& cell : row) out << ' ' << cell.first << "=\"" << cell.second << '"';
    out << " }";
  };
  out << "\n host:";
  for (const Cells& row : c.host) cells(row);
  if (!c.hostIds.empty()) {
    out << "\n host ids:";
    for (int32_t id : c.hostIds) out << ' ' << id;
  }
  out << "\n document:";
  for (const Cells& row : c.document) cells(row);
  return out.str();
}

void PrintTo(const DifferentialCase& c, std::ostream* out) { *out << c.what; }

std::string ColumnName(int32_t id) { return "k" + std::to_string(id); }

// A host whose contacts table has a text column for every key column and
// holds the case's rows.
void FillHost(RecordingHost& host, const DifferentialCase& c) {
  for (const KeyMark& key : c.keys) {
    host.Table(TABLE_CONTACTS)->Descriptor().SetColumn(key.id, COL_TEXT, 0, ColumnName(key.id).c_str());
  }
  for (size_t r = 0; r < c.host.size(); ++r) {
    AddTextRow(host, TABLE_CONTACTS, c.host[r], c.hostIds.empty() ? -1 : c.hostIds[r]);
  }
}

ColumnMap KeyMap(const DifferentialCase& c) {
  ColumnMap map;
  for (const KeyMark& key : c.keys) {
    ColumnInfo& entry = map[key.id];
    entry.id = key.id;
    entry.key = key.level;
    entry.accepted = key.accepted;
    entry.name = ColumnName(key.id);
  }
  return map;
}

// The values a document row hands to the host: only imported columns.
RowValues DocumentValues(const DifferentialCase& c, const Cells& row) {
  RowValues values;
  for (const KeyMark& key : c.keys) {
    const auto cell = row.find(key.id);
    if (key.accepted && cell != row.end()) values[key.id] = cell->second;
  }
  return values;
}

// The rows section of an exchange document holding the case's document rows
// (the values are plain letters and digits: nothing to escape).
std::string RowsText(const std::vector<Cells>& document) {
  std::string text = "\n";
  for (size_t r = 0; r < document.size(); ++r) {
    text += "<row id=\"" + std::to_string(r + 1) + "\">\n";
    for (const auto& cell : document[r]) {
      text += "<cell name=\"" + ColumnName(cell.first) + "\">" + cell.second + "</cell>\n";
    }
    text += "</row>\n";
  }
  return text;
}

ImportOutcome Outcome(RecordingHost& host, const std::vector<int>& levels, const DifferentialCase& c) {
  ImportOutcome outcome;
  outcome.levels = levels;
  for (const HostEvent& event : host.Messages(HM_CONTACT_CHANGED)) {
    outcome.changed.push_back(static_cast<int32_t>(event.args[0]));
  }
  DataTable& table = *host.Table(TABLE_CONTACTS);
  for (int32_t i = 0; i < table.GetRowCount(); ++i) {
    std::string row = std::to_string(table.GetRowId(i)) + ":";
    for (const KeyMark& key : c.keys) row += " " + CellText(host, TABLE_CONTACTS, table.GetRowId(i), key.id);
    outcome.rows.push_back(row);
  }
  return outcome;
}

// The import through ImportRows, which matches through the index.
ImportOutcome ImportThroughIndex(const DifferentialCase& c) {
  RecordingHost host;
  FillHost(host, c);
  ColumnMap map = KeyMap(c);
  XmlReader rows;
  rows.LoadText(RowsText(c.document));
  std::vector<int> levels;
  for (const ContactMatch& match : ImportRows(host, *TableKinds().Find(TABLE_CONTACTS), map, rows)) levels.push_back(match.level);
  ImportOutcome outcome = Outcome(host, levels, c);
  return outcome;
}

// The same import made the plain way: the walk for every document row, then
// the row import's writing and notification.
ImportOutcome ImportThroughWalk(const DifferentialCase& c) {
  RecordingHost host;
  FillHost(host, c);
  const ColumnMap map = KeyMap(c);
  std::vector<int> levels;
  for (const Cells& documentRow : c.document) {
    const RowValues values = DocumentValues(c, documentRow);
    int level = 0;
    int32_t row = FindContactRow(host, TABLE_CONTACTS, map, values, &level);
    levels.push_back(level);
    if (row == 0) row = static_cast<int32_t>(HostSend(host, HM_CONTACT_ADD, 0, 0));
    if (row != -1 && host.FindEntry(TABLE_CONTACTS, row) != -1) {
      for (const auto& value : values) {
        ValueRecord record{};
        record.type = 1;
        record.text = const_cast<char*>(value.second.c_str());
        host.SetValue(TABLE_CONTACTS, row, value.first, &record);
      }
    }
    HostSend(host, HM_CONTACT_CHANGED, row, 0);
  }
  ImportOutcome outcome = Outcome(host, levels, c);
  return outcome;
}

// Every document row looked up in an index of the untouched host, against
// the walk on that host; then an import made row by row, the index told of
// every write, answering as the walk on the host as it stands at each row.
// rowsLookedAt 0 makes the index answer from its groups of rows alone.
void ExpectSameLookups(const DifferentialCase& c, int rowsLookedAt) {
  RecordingHost host;
  FillHost(host, c);
  const ColumnMap map = KeyMap(c);
  ContactIndex index(host, TABLE_CONTACTS, map, rowsLookedAt);
  ASSERT_TRUE(index.Usable());
  for (size_t r = 0; r < c.document.size(); ++r) {
    const RowValues values = DocumentValues(c, c.document[r]);
    int walkLevel = -1, indexLevel = -1;
    const int32_t walkRow = FindContactRow(host, TABLE_CONTACTS, map, values, &walkLevel);
    const int32_t indexRow = index.Find(values, &indexLevel);
    ASSERT_EQ(indexRow, walkRow) << "untouched host, document row " << r << "\n" << Describe(c);
    ASSERT_EQ(indexLevel, walkLevel) << "untouched host, document row " << r << "\n" << Describe(c);
  }
  for (size_t r = 0; r < c.document.size(); ++r) {
    const RowValues values = DocumentValues(c, c.document[r]);
    int walkLevel = -1, indexLevel = -1;
    int32_t row = FindContactRow(host, TABLE_CONTACTS, map, values, &walkLevel);
    ASSERT_TRUE(index.InStep());
    ASSERT_EQ(index.Find(values, &indexLevel), row) << "import, document row " << r << "\n" << Describe(c);
    ASSERT_EQ(indexLevel, walkLevel) << "import, document row " << r << "\n" << Describe(c);
    const bool added = row == 0;
    if (added) row = static_cast<int32_t>(HostSend(host, HM_CONTACT_ADD, 0, 0));
    for (const auto& value : values) {
      ValueRecord record{};
      record.type = 1;
      record.text = const_cast<char*>(value.second.c_str());
      host.SetValue(TABLE_CONTACTS, row, value.first, &record);
    }
    if (added) {
      index.NoteAdded(row);
    } else {
      index.NoteUpdated(row, values);
    }
  }
}

void ExpectSameLookups(const DifferentialCase& c) {
  ExpectSameLookups(c, ContactIndex::kRowsLookedAt);
  ExpectSameLookups(c, 0);
}

void ExpectSameImport(const DifferentialCase& c) {
  const ImportOutcome walk = ImportThroughWalk(c);
  const ImportOutcome indexed = ImportThroughIndex(c);
  EXPECT_TRUE(indexed == walk) << Describe(c) << "\n walk:  " << Describe(walk)
                               << "\n index: " << Describe(indexed);
}

// ---- Cases whose answer depends on the host's order, written out ----------------

// Column ids: 0 and 1 level 1, 8 level 2, 20 level 3, as in the usual
// layout.
const std::vector<KeyMark> kUsual = {{0, 1}, {1, 1}, {8, 2}};
const std::vector<KeyMark> kThreeLevels = {{0, 1}, {8, 2}, {20, 3}};

const DifferentialCase kWrittenCases[] = {
    {"empty and \"0\" values on either side",
     kUsual,
     {{{0, "0"}, {1, "1"}, {8, "Ala"}}, {{0, ""}, {1, "1"}, {8, "Ala"}}, {{0, "5"}, {1, "0"}, {8, ""}}},
     {{{0, "0"}, {1, "1"}, {8, "Ala"}}, {{0, "5"}, {1, ""}, {8, "Ala"}}, {{0, "5"}, {1, "0"}}, {{8, "0"}}}},
    {"a level-2 match dropped by a later comparable level-1 row",
     {{0, 1}, {8, 2}},
     {{{0, ""}, {8, "Bob"}}, {{0, "300"}, {8, "Cyryl"}}},
     {{{0, "200"}, {8, "Bob"}}}},
    {"the comparable level-1 row first: the level-2 match stays",
     {{0, 1}, {8, 2}},
     {{{0, "300"}, {8, "Cyryl"}}, {{0, ""}, {8, "Bob"}}},
     {{{0, "200"}, {8, "Bob"}}}},
    {"a level-2 match found again behind the last comparable level-1 row",
     {{0, 1}, {8, 2}},
     {{{0, ""}, {8, "Bob"}}, {{0, "300"}, {8, "Cyryl"}}, {{0, "0"}, {8, "Bob"}}, {{0, ""}, {8, "Bob"}}},
     {{{0, "200"}, {8, "Bob"}}}},
    {"key columns met in column order: a difference first, a missing value first",
     kUsual,
     {{{0, "999"}, {1, ""}, {8, "Bob"}}, {{0, ""}, {1, "9"}, {8, "Bob"}}, {{0, "200"}, {1, "2"}, {8, "Ewa"}}},
     {{{0, "200"}, {1, "1"}, {8, "Bob"}}, {{0, "200"}, {1, "1"}, {8, "Ewa"}}, {{0, "999"}, {1, "1"}, {8, "Bob"}}}},
    {"rows added earlier in the same import",
     kUsual,
     {{{0, "100"}, {1, "1"}, {8, "Ala"}}},
     {{{0, "200"}, {1, "1"}, {8, "Bob"}},
      {{0, "200"}, {1, "1"}, {8, "Robert"}},
      {{0, "0"}, {8, "Robert"}},
      {{0, "300"}, {8, "Cyryl"}},
      {{1, "1"}, {8, "Cyryl"}}}},
    {"values changed earlier in the same import",
     kUsual,
     {{{0, "100"}, {1, "1"}, {8, "Ala"}}, {{0, "200"}, {1, "1"}, {8, "Bob"}}},
     {{{0, "100"}, {1, "1"}, {8, "Bob"}}, {{0, "0"}, {8, "Bob"}}, {{0, "200"}, {1, "0"}, {8, "Ewa"}}, {{8, "Ewa"}}}},
    {"a document whose key columns are all level 2",
     {{8, 2}, {9, 2}},
     {{{8, "Bob"}, {9, "x"}}, {{8, "Bob"}, {9, "x"}}},
     {{{8, "Bob"}, {9, "x"}}, {{8, "Bob"}}}},
    {"level 3 where level 2 lacks a usable host value",
     kThreeLevels,
     {{{0, "300"}, {8, ""}, {20, "555"}}, {{0, "400"}, {8, "Ewa"}, {20, "555"}}},
     {{{0, "200"}, {8, "Bob"}, {20, "555"}}}},
    {"level 3 behind a level-2 match held up to a differing level-1 row",
     kThreeLevels,
     {{{0, ""}, {8, "Bob"}, {20, "1"}},
      {{0, "0"}, {8, ""}, {20, "555"}},
      {{0, "300"}, {8, ""}, {20, "2"}},
      {{0, ""}, {8, "0"}, {20, "555"}},
      {{0, ""}, {8, ""}, {20, "555"}}},
     {{{0, "200"}, {8, "Bob"}, {20, "555"}}}},
    {"level 3 behind a level-2 match held across a row equal in the first level-1 column",
     {{0, 1}, {1, 1}, {8, 2}, {20, 3}},
     {{{0, ""}, {8, "Bob"}},
      {{0, "1"}, {1, ""}, {8, ""}, {20, "555"}},
      {{0, "2"}, {1, "9"}, {8, ""}},
      {{0, ""}, {8, ""}, {20, "555"}}},
     {{{0, "1"}, {1, "200"}, {8, "Bob"}, {20, "555"}}}},
    {"a rejected key column: its level never compares",
     {{0, 1, false}, {8, 2}},
     {{{0, "200"}, {8, "Ala"}}, {{0, "300"}, {8, "Bob"}}},
     {{{0, "300"}, {8, "Bob"}}}},
    {"other key marks make no key column",
     {{0, 0}, {1, 4}, {8, 2}, {30, -1}},
     {{{0, "1"}, {1, "1"}, {8, "Bob"}, {30, "x"}}},
     {{{0, "1"}, {1, "1"}, {8, "Bob"}, {30, "x"}}}},
    {"an empty host", kThreeLevels, {}, {{{0, "1"}, {8, "a"}, {20, "b"}}, {{0, "1"}, {8, "a"}, {20, "b"}}}},
};

class WrittenCaseTest : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(WrittenCaseTest, IndexAnswersAsTheWalk) {
  ExpectSameLookups(GetParam());
  ExpectSameImport(GetParam());
}

INSTANTIATE_TEST_SUITE_P(HostOrder, WrittenCaseTest, ::testing::ValuesIn(kWrittenCases),
                         [](const ::testing::TestParamInfo<DifferentialCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

// ---- Generated cases ------------------------------------------------------------------

// Few values, so that rows collide, differ and lack values in every way.
const char* const kValues[] = {"", "0", "a", "b", "c"};

// hostRows: the largest host. sparse: values mostly missing, empty or "0",
// so that the rows that differ from a document lie far apart.
DifferentialCase Generate(std::mt19937& random, int hostRows = 8, bool sparse = false) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  DifferentialCase c;
  c.what = "generated";
  // Key columns in ascending id; mostly real levels, now and then another
  // mark or a rejected column.
  const int32_t ids[] = {0, 1, 2, 5, 8, 20};
  for (int32_t id : ids) {
    if (pick(3) == 0) continue;
    KeyMark key{id, static_cast<int8_t>(1 + pick(3))};
    if (pick(12) == 0) key.level = pick(2) == 0 ? 0 : 4;
    key.accepted = pick(15) != 0;
    c.keys.push_back(key);
  }
  if (c.keys.empty()) c.keys.push_back({8, 2});
  auto row = [&](bool sparseRow) {
    Cells cells;
    for (const KeyMark& key : c.keys) {
      if (pick(6) == 0) continue;
      cells[key.id] = kValues[sparseRow && pick(8) != 0 ? pick(2) : pick(5)];
    }
    return cells;
  };
  const int rows = pick(hostRows + 1);
  for (int r = 0; r < rows; ++r) c.host.push_back(row(sparse));
  const int documentRows = 1 + pick(5);
  for (int r = 0; r < documentRows; ++r) c.document.push_back(row(false));
  return c;
}

TEST(ContactIndexDifferential, GeneratedHostsAndDocuments) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 random(seed);
    DifferentialCase c = Generate(random);
    c.what = "seed " + std::to_string(seed);
    ExpectSameLookups(c);
    ExpectSameImport(c);
    if (::testing::Test::HasFailure()) break;  // one case tells enough
  }
}

// Large hosts whose rows seldom hold usable values: a differing row is
// then far from the end of the host's order, beyond the rows the index
// looks at one by one.
TEST(ContactIndexDifferential, GeneratedLargeSparseHosts) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    DifferentialCase c = Generate(random, 120, true);
    c.what = "large seed " + std::to_string(seed);
    ExpectSameLookups(c);
    ExpectSameImport(c);
    if (::testing::Test::HasFailure()) break;
  }
}

// Hosts whose row ids do not ascend in host order (loaded from a file, or
// handed out again from 1 after the largest), in every case where the ids
// leave ascending order: from the start, or at a row the import adds.
TEST(ContactIndexDifferential, GeneratedHostsWithRowIdsOutOfOrder) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    std::mt19937 random(seed);
    DifferentialCase c = Generate(random, 40, seed % 2 == 0);
    c.what = "ids out of order, seed " + std::to_string(seed);
    // Ids from 100 up, above those the import's added rows get.
    for (size_t r = 0; r < c.host.size(); ++r) c.hostIds.push_back(static_cast<int32_t>(100 + r));
    if (seed % 3 == 1) {
      std::reverse(c.hostIds.begin(), c.hostIds.end());
    } else if (seed % 3 == 2) {
      std::shuffle(c.hostIds.begin(), c.hostIds.end(), random);
    }  // else ascending up to the first added row
    ExpectSameLookups(c);
    ExpectSameImport(c);
    if (::testing::Test::HasFailure()) break;
  }
}

// Two host rows with one id: the index cannot stand for the host, and the
// import matches through the walk, also when the id is one that a row the
// import adds gets.
TEST(ContactIndexDifferential, HostsWithTwoRowsOfOneId) {
  const struct {
    DifferentialCase c;
    bool usable;  // whether an index can stand for the host before the import
  } cases[] = {
      {{"two host rows of id 100",
        kUsual,
        {{{0, "100"}, {1, "1"}, {8, "Ala"}}, {{0, "200"}, {1, "1"}, {8, "Bob"}}, {{0, "300"}, {1, "1"}, {8, "Ewa"}}},
        {{{0, "200"}, {1, "1"}, {8, "Robert"}}, {{0, "400"}, {1, "1"}, {8, "Ala"}}, {{8, "Ala"}}},
        {100, 200, 100}},
       false},
      {{"the first added row gets id 1, which a host row has",
        kUsual,
        {{{0, "100"}, {1, "1"}, {8, "Ala"}}, {{0, "200"}, {1, "1"}, {8, "Bob"}}},
        {{{0, "300"}, {1, "1"}, {8, "Ala"}}, {{0, "100"}, {1, "1"}, {8, "Ala"}}, {{8, "Ala"}}, {{0, "300"}}},
        {2, 1}},
       true},
  };
  for (const auto& entry : cases) {
    RecordingHost host;
    FillHost(host, entry.c);
    EXPECT_EQ(ContactIndex(host, TABLE_CONTACTS, KeyMap(entry.c)).Usable(), entry.usable) << entry.c.what;
    ExpectSameImport(entry.c);
  }
}

}  // namespace

}  // namespace wendax
