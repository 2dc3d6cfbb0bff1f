/*
 * Checks loading and saving of whole tables through a table file object bound to a DataTable. Most
 * tests write a file with dtb::Builder, load it with Load or LoadMerged, and then look at the
 * table's rows and columns; the save test goes the other way and reads its file back into a second
 * table. The file object keeps the last path, and a load replaces the rows, so the order of calls
 * within a test matters.
 */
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

// Only for text columns: the raw value is taken as a pointer to a terminated string, so a number
// column's value would be read as an address.
std::string Text(DataTable& table, int32_t row, int32_t column) {
  return reinterpret_cast<const char*>(table.GetValueRaw(row, column));
}

// Member order matters: path is built from dir, and file is destroyed before the table it is bound
// to.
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
  EXPECT_EQ(table.GetRowCount(), 1);
  EXPECT_EQ(file.Load(nullptr), TABLE_FILE_FAILED);
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(file.LoadMerged(nullptr), TABLE_FILE_FAILED);
  EXPECT_EQ(file.Path(), "anything");
  EXPECT_EQ(file.Close(), TABLE_FILE_OK);  // nothing is open
}

// The second file has two rows, so a count of 2 shows that the first load's row was replaced, not
// kept beside them.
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
  // Shares id 1 with the file's first column but differs in name and default, which shows whose
  // definition wins.
  table.Descriptor().SetColumn(1, COL_TEXT, ColumnDefault::Text("default"), "own name");
  ASSERT_EQ(file.Load(path.c_str()), 0);
  EXPECT_EQ(table.Descriptor().GetColumnCount(), 1u);
  EXPECT_EQ(Text(table, 0, 1), "x");

  ASSERT_EQ(file.LoadMerged(path.c_str()), 0);
  ASSERT_EQ(table.Descriptor().GetColumnCount(), 3u);
  const ColumnDef& own = table.Descriptor().Columns()[0];
  EXPECT_EQ(own.name, "own name");
  EXPECT_EQ(own.type, COL_TEXT);
  EXPECT_EQ(own.defaultValue.GetKind(), ColumnDefault::Kind::Text);
  EXPECT_EQ(own.defaultValue.Bytes(), "default");
  EXPECT_EQ(table.Descriptor().Columns()[1].type, COL_INT | COLF_LOADED);
  // The id is looked up by name, because the loaded column need not keep the file's number 5.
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
  EXPECT_EQ(table.GetCell(0, 2).wide, 70);
}

TEST_F(TableFileTest, SaveLeavesOutRowsNotToBeSaved) {
  table.Descriptor().SetColumn(0, COL_INT, 0, "n");
  for (int i = 0; i < 3; ++i) table.SetInt(table.AddRow(-1), 0, i);
  table.Row(1)->SetFlags(ROWF_NOT_SAVED);
  ASSERT_EQ(file.Save(path.c_str()), 0);
  // Offset 11 is the header's row count, after 5 bytes of signature, 1 of version, 1 of revision
  // and a 4-byte value.
  EXPECT_EQ(Le32At(ReadFile(path), 11), 2u);
  DataTable loaded;
  BinaryTableFile reader;
  reader.SetTable(&loaded);
  ASSERT_EQ(reader.LoadMerged(path.c_str()), 0);
  ASSERT_EQ(loaded.GetRowCount(), 2);
  // The second loaded row is the third one added, since the row holding 1 was skipped.
  EXPECT_EQ(loaded.GetValueRaw(1, 0), 2);
  EXPECT_EQ(loaded.Row(1)->Id(), 4);
}

}  // namespace

}  // namespace wendax
