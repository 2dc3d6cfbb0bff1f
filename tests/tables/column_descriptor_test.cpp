#include "tables/column_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tables/data_table.h"

namespace wendax {

// The column list itself, for descriptors that no sequence of operations
// makes in reasonable time.
struct ColumnDescriptorTestAccess {
  static std::vector<ColumnDef>& Columns(ColumnDescriptor& d) { return d.columns; }
};

namespace {

using ::testing::ElementsAre;

std::vector<int32_t> Ids(const ColumnDescriptor& descriptor) {
  std::vector<int32_t> ids;
  for (const ColumnDef& column : descriptor.Columns()) ids.push_back(column.id);
  return ids;
}

TEST(ColumnDescriptor, NumberedColumnsKeepPositionalMode) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  EXPECT_EQ(d.SetColumnCount(3, 2), 3u);
  EXPECT_THAT(Ids(d), ElementsAre(0, 1, 2));
  EXPECT_TRUE(table.PositionalIds());
  // Flag 1 keeps the existing columns; without it they go.
  EXPECT_EQ(d.SetColumnCount(2, 1), 5u);
  EXPECT_THAT(Ids(d), ElementsAre(0, 1, 2, -1, -1));
  EXPECT_EQ(d.SetColumnCount(1, 0), 1u);
  EXPECT_THAT(Ids(d), ElementsAre(-1));
}

TEST(ColumnDescriptor, SetColumnFillsByIdThenBlankThenAppends) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  EXPECT_EQ(d.SetColumn(5, COL_TEXT, 0, "nick"), 5);
  EXPECT_THAT(Ids(d), ElementsAre(5));
  EXPECT_FALSE(table.PositionalIds());  // id 5 at index 0
  d.SetColumnCount(1, 1);
  d.SetColumn(7, COL_INT, 0, nullptr);  // takes the blank column
  d.SetColumn(5, COL_INT64, 0, "again");  // overwrites the column with id 5
  EXPECT_THAT(Ids(d), ElementsAre(5, 7));
  EXPECT_EQ(d.Columns()[0].type, COL_INT64);
  EXPECT_EQ(d.Columns()[0].name, "again");
  EXPECT_EQ(d.GetColumnCount(), 2u);
  EXPECT_EQ(table.Error(), 0);
}

TEST(ColumnDescriptor, NoIdWithNameGoesByNameWithoutNameFillsABlank) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  int32_t id = d.SetColumn(static_cast<int32_t>(0xFF000001), COL_TEXT, 0, "mail");
  EXPECT_TRUE(IsDynamicColumnId(id));
  EXPECT_EQ(d.GetIdByName("mail"), id);

  EXPECT_EQ(d.SetColumn(static_cast<int32_t>(0xFFFFFFF0), COL_INT, 0, ""), -1);
  ASSERT_EQ(d.GetColumnCount(), 2u);  // appended, no blank was there
  EXPECT_EQ(d.Columns()[1].id, -1);
  d.SetColumnCount(1, 1);
  d.SetColumn(3, COL_INT, 0, nullptr);  // the first blank, at index 1
  d.SetColumn(-1, COL_INT, 0, nullptr);  // the blank at index 2
  EXPECT_THAT(Ids(d), ElementsAre(id, 3, -1));
}

TEST(ColumnDescriptor, SetColumnByNameOverwritesInPlaceOrMakesDynamicId) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(4, COL_INT, 0, "age");
  EXPECT_EQ(d.SetColumnByName("age", COL_TEXT, 0), 4);
  EXPECT_EQ(d.Columns()[0].type, COL_TEXT);
  int32_t a = d.SetColumnByName("city", COL_TEXT, 0);
  int32_t b = d.SetColumnByName("street", COL_TEXT, 0);
  EXPECT_TRUE(IsDynamicColumnId(a));
  EXPECT_TRUE(IsDynamicColumnId(b));
  EXPECT_NE(a, b);
  EXPECT_EQ(d.GetIdByName("City"), -1);  // byte comparison
  EXPECT_EQ(d.GetColumnCount(), 3u);
}

TEST(ColumnDescriptor, MarkLoadedAppliesToSetColumnNotToCopyFrom) {
  ColumnDescriptor source;
  source.SetColumn(1, COL_TEXT, 0, "a");
  ColumnDescriptor loaded;
  loaded.SetMarkLoaded(true);
  loaded.SetColumn(2, COL_INT | COLF_ENCODED, 0, "b");
  EXPECT_EQ(loaded.Columns()[0].type, COL_INT | COLF_ENCODED | COLF_LOADED);
  loaded.CopyFrom(source);
  ASSERT_EQ(loaded.GetColumnCount(), 1u);
  EXPECT_EQ(loaded.Columns()[0].type, COL_TEXT);
  EXPECT_EQ(loaded.Columns()[0].name, "a");
}

TEST(ColumnDescriptor, CopyFromTakesPositionalModeOfTheSourceOwner) {
  DataTable positional, moved;
  moved.Descriptor().SetColumn(9, COL_INT, 0, nullptr);
  ASSERT_FALSE(moved.PositionalIds());
  positional.Descriptor().CopyFrom(moved.Descriptor());
  EXPECT_FALSE(positional.PositionalIds());
  ColumnDescriptor ownerless;
  moved.SetPositionalIds(true);
  moved.Descriptor().CopyFrom(ownerless);
  EXPECT_FALSE(moved.PositionalIds());
  EXPECT_EQ(moved.Descriptor().GetColumnCount(), 0u);
}

TEST(ColumnDescriptor, MergeFromSkipsPresentColumnsAndMatchesDynamicOnesByName) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(1, COL_INT, 0, "mine");
  d.SetColumnByName("shared", COL_TEXT, 0);
  ColumnDescriptor file;
  file.SetMarkLoaded(true);
  file.SetColumn(1, COL_TEXT, 0, "theirs");                // fixed id present: left out
  file.SetColumn(COLID_DYNAMIC | 0x1234, COL_TEXT, 0, "shared");  // name present: left out
  file.SetColumn(COLID_DYNAMIC | 0x1235, COL_INT, 0, "new");  // name absent: added
  file.SetColumn(2, COL_INT64, 0, "two");                  // fixed id absent: added
  d.MergeFrom(file, false);
  ASSERT_EQ(d.GetColumnCount(), 4u);
  EXPECT_EQ(d.Columns()[0].name, "mine");
  EXPECT_EQ(d.Columns()[0].type, COL_INT);
  int32_t newId = d.GetIdByName("new");
  EXPECT_TRUE(IsDynamicColumnId(newId));
  EXPECT_EQ(d.Columns()[d.GetColumnIndex(newId, false)].type, COL_INT | COLF_LOADED);
  EXPECT_EQ(d.GetIdByName("two"), 2);

  // With overwrite the present ones are replaced.
  d.MergeFrom(file, true);
  EXPECT_EQ(d.Columns()[0].name, "theirs");
  EXPECT_EQ(d.GetColumnCount(), 4u);
}

TEST(ColumnDescriptor, MergeIntoPositionalTableGainsEveryFixedColumn) {
  // A table still in positional mode would count every id as present with the
  // positional lookup; the plain lookup merges the columns it lacks.
  DataTable table;
  ColumnDescriptor file;
  file.SetColumnCount(3, 2);
  file.SetColumn(1, COL_TEXT, 0, "");
  table.Descriptor().MergeFrom(file, false);
  EXPECT_THAT(Ids(table.Descriptor()), ElementsAre(0, 1, 2));
  EXPECT_EQ(table.Descriptor().GetColumnType(1), COL_TEXT);
  EXPECT_TRUE(table.PositionalIds());
}

TEST(ColumnDescriptor, LookupsAndOutOfRange) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumnCount(2, 2);
  d.SetColumn(1, COL_BINARY | COLF_SCRAMBLED | 0x40, 0, "");  // 0x44 reads as kind 4 under 0x3F
  uint32_t type = 9;
  int32_t id = 9;
  EXPECT_TRUE(d.GetColumnInfo(1, type, id));
  EXPECT_EQ(type, COL_BINARY | COLF_SCRAMBLED | 0x40u);
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(d.GetColumnInfo(2, type, id));
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(d.GetColumnType(1), COL_BINARY);
  EXPECT_EQ(d.GetColumnType(7), 0u);
  // Positional mode answers the id itself, also beyond the last column.
  EXPECT_EQ(d.GetColumnIndex(40, true), 40);
  EXPECT_EQ(d.GetColumnIndex(40, false), -1);
  EXPECT_EQ(d.GetColumnIndex(-1, false), -1);
}

TEST(ColumnDescriptor, AllDynamicIdsTakenIsReportedNotLoopedOver) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  std::vector<ColumnDef>& columns = ColumnDescriptorTestAccess::Columns(d);
  columns.resize(0x10000);
  for (int32_t n = 0; n < 0x10000; ++n) columns[n].id = COLID_DYNAMIC | n;
  EXPECT_EQ(d.NewDynamicId(), -1);
  EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
  table.ClearError();
  EXPECT_EQ(d.SetColumnByName("one more", COL_INT, 0), -1);
  EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
  EXPECT_EQ(d.GetColumnCount(), 0x10000u);
  // One free number is found wherever it is.
  columns[0x4321].id = 5;
  EXPECT_EQ(d.NewDynamicId(), COLID_DYNAMIC | 0x4321);
}

}  // namespace

}  // namespace wendax
