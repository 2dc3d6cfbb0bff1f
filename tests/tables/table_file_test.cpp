#include "tables/table_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "tables/dtb_builder.h"
#include "tables/table_test_util.h"

namespace wendax {

namespace {

using tables_test::Le32At;
using tables_test::ReadFile;
using tables_test::ScratchDir;

std::string Text(DataTable& table, int32_t row, int32_t column) {
  return reinterpret_cast<const char*>(table.GetValueRaw(row, column));
}

class TableFileTest : public ::testing::Test {
 protected:
  TableFileTest() { file.SetTable(&table); }
  ScratchDir dir;
  std::string path = dir.Path("cfg.dtb");
  DataTable table;
  BinaryTableFile file;
};

// The base class has no file behind it: every whole-file operation fails
// (a load still clears the rows first), none reports a file read or written.
TEST(TableFileBase, ReportsNoFileReadOrWritten) {
  DataTable table;
  table.Descriptor().SetColumn(0, COL_TEXT, 0, "a");
  table.AddRow(-1);
  TableFile file;
  file.SetTable(&table);
  EXPECT_EQ(file.Descriptor().Owner(), &table);
  EXPECT_TRUE(file.Descriptor().MarkLoaded());
  EXPECT_EQ(file.Save("anything"), TABLE_FILE_FAILED);
  EXPECT_EQ(file.Append(nullptr), TABLE_FILE_FAILED);
  EXPECT_EQ(table.GetRowCount(), 1);
  EXPECT_EQ(file.Load(nullptr), TABLE_FILE_FAILED);
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(file.LoadMerged(nullptr), TABLE_FILE_FAILED);
  EXPECT_EQ(file.Path(), "anything");
  EXPECT_EQ(file.Close(), TABLE_FILE_OK);  // nothing is open
}

TEST_F(TableFileTest, LoadWithoutPathReadsTheKeptFileAgain) {
  dtb::Builder('3').Column(0, COL_TEXT, "a").Row({dtb::Text("one")}).WriteTo(path);
  table.Descriptor().SetColumn(0, COL_TEXT, 0, "a");
  ASSERT_EQ(file.Load(path.c_str()), 0);
  dtb::Builder('3').Column(0, COL_TEXT, "a").Row({dtb::Text("two")}).Row({dtb::Text("three")}).WriteTo(path);
  ASSERT_EQ(file.Load(nullptr), 0);
  ASSERT_EQ(table.GetRowCount(), 2);
  EXPECT_EQ(Text(table, 1, 0), "three");
}

TEST_F(TableFileTest, MissingFileLeavesNoRowsAndTheColumns) {
  table.Descriptor().SetColumn(4, COL_INT, 0, "kept");
  table.AddRow(-1);
  EXPECT_EQ(file.LoadMerged(dir.Path("none.dtb").c_str()), 1);
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(table.Descriptor().GetColumnCount(), 1u);
  EXPECT_EQ(file.Close(), 0);
}

TEST_F(TableFileTest, LoadKeepsTheTableColumnsLoadMergedAddsTheMissingOnes) {
  dtb::Builder('3')
      .Column(1, COL_TEXT, "file name")
      .Column(2, COL_INT, "b")
      .Column(COLID_DYNAMIC | 5, COL_TEXT, "dyn")
      .Row({dtb::Text("x"), dtb::Int(9), dtb::Text("d")})
      .WriteTo(path);
  static const char kDefault[] = "default";
  table.Descriptor().SetColumn(1, COL_TEXT, reinterpret_cast<intptr_t>(kDefault), "own name");
  ASSERT_EQ(file.Load(path.c_str()), 0);
  EXPECT_EQ(table.Descriptor().GetColumnCount(), 1u);
  EXPECT_EQ(Text(table, 0, 1), "x");

  ASSERT_EQ(file.LoadMerged(path.c_str()), 0);
  ASSERT_EQ(table.Descriptor().GetColumnCount(), 3u);
  const ColumnDef& own = table.Descriptor().Columns()[0];
  EXPECT_EQ(own.name, "own name");
  EXPECT_EQ(own.type, COL_TEXT);
  EXPECT_EQ(own.defaultValue, reinterpret_cast<intptr_t>(kDefault));
  EXPECT_EQ(table.Descriptor().Columns()[1].type, COL_INT | COLF_LOADED);
  int32_t dynamic = table.Descriptor().GetIdByName("dyn");
  EXPECT_TRUE(IsDynamicColumnId(dynamic));
  EXPECT_EQ(table.GetValueRaw(0, 2), 9);
  EXPECT_EQ(Text(table, 0, dynamic), "d");
}

TEST_F(TableFileTest, LoadMergedOfPositionalIdsIntoAnEmptyTableKeepsEveryColumn) {
  dtb::Builder('2')
      .Column(0, COL_INT)
      .Column(1, COL_TEXT)
      .Column(2, COL_INT64)
      .Row({dtb::Int(7), dtb::Text("seven"), dtb::Int64(70)})
      .WriteTo(path);
  ASSERT_EQ(file.LoadMerged(path.c_str()), 0);
  EXPECT_TRUE(table.PositionalIds());
  ASSERT_EQ(table.Descriptor().GetColumnCount(), 3u);
  EXPECT_EQ(table.Descriptor().GetColumnType(1), COL_TEXT);
  ASSERT_EQ(table.GetRowCount(), 1);
  EXPECT_EQ(table.GetValueRaw(0, 0), 7);
  EXPECT_EQ(Text(table, 0, 1), "seven");
  EXPECT_EQ(*reinterpret_cast<const int64_t*>(table.GetValueRaw(0, 2)), 70);
}

TEST_F(TableFileTest, SaveLeavesOutRowsNotToBeSaved) {
  table.Descriptor().SetColumn(0, COL_INT, 0, "n");
  for (int i = 0; i < 3; ++i) table.SetInt(table.AddRow(-1), 0, i);
  table.Row(1)->SetFlags(ROWF_NOT_SAVED);
  ASSERT_EQ(file.Save(path.c_str()), 0);
  EXPECT_EQ(Le32At(ReadFile(path), 11), 2u);
  DataTable loaded;
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(path.c_str()), 0);
  ASSERT_EQ(loaded.GetRowCount(), 2);
  EXPECT_EQ(loaded.GetValueRaw(1, 0), 2);
  EXPECT_EQ(loaded.Row(1)->Id(), 4);
}

TEST_F(TableFileTest, AppendCreatesAMissingFileWithTheTableColumns) {
  table.Descriptor().SetColumn(0, COL_TEXT, 0, "t");
  for (const char* text : {"a", "b", "c"}) table.SetText(table.AddRow(ROWID_FLAG | 50), 0, text);
  table.Row(2)->SetFlags(ROWF_NOT_SAVED);  // appended all the same
  ASSERT_EQ(file.Append(path.c_str()), 0);
  EXPECT_EQ(table.Row(0)->Id(), 2);
  EXPECT_EQ(table.Row(2)->Id(), 4);
  DataTable loaded;
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(path.c_str()), 0);
  ASSERT_EQ(loaded.GetRowCount(), 3);
  EXPECT_EQ(loaded.FileRowCount(), 3);
  EXPECT_EQ(loaded.Row(2)->Id(), 4);
  EXPECT_EQ(Text(loaded, 2, 0), "c");
}

class AppendToExisting : public TableFileTest, public ::testing::WithParamInterface<char> {};

TEST_P(AppendToExisting, WritesInTheFileVersionAndColumnsAfterItsLastId) {
  const char version = GetParam();
  dtb::Builder b(version);
  if (version > '1') b.Extension(dtb::EXT_LAST_ROW_ID, 20);
  b.Column(0, COL_INT, "n").Column(1, COL_TEXT, "t").Row({dtb::Int(1), dtb::Text("old")}, dtb::RowId(20));
  b.WriteTo(path);
  // The table's column 1 is an integer: its cells go out as empty texts.
  table.Descriptor().SetColumn(0, COL_INT, 0, "n");
  table.Descriptor().SetColumn(1, COL_INT, 0, "t");
  for (int i = 0; i < 2; ++i) {
    int r = table.AddRow(-1);
    table.SetInt(r, 0, 10 + i);
    table.SetInt(r, 1, 99);
  }
  ASSERT_EQ(file.Append(path.c_str()), 0);
  const uint32_t firstId = version > '1' ? 21 : 2;
  EXPECT_EQ(static_cast<uint32_t>(table.Row(0)->Id()), firstId);
  EXPECT_EQ(table.LastRowId(), firstId + 1);

  DataTable loaded;
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(path.c_str()), 0);
  EXPECT_EQ(reader.version, version);
  EXPECT_EQ(loaded.FileRowCount(), 3);
  ASSERT_EQ(loaded.GetRowCount(), 3);
  EXPECT_EQ(Text(loaded, 0, 1), "old");
  EXPECT_EQ(loaded.GetValueRaw(2, 0), 11);
  EXPECT_EQ(Text(loaded, 2, 1), "");
  if (version > '1') {
    EXPECT_EQ(static_cast<uint32_t>(loaded.Row(2)->Id()), firstId + 1);
    EXPECT_EQ(loaded.LastRowId(), firstId + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(TableFile, AppendToExisting, ::testing::Values('1', '3'));

}  // namespace

}  // namespace wendax
