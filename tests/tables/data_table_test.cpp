#include "tables/data_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/readable_text.h"
#include "tables/table_file.h"

namespace wendax {

namespace {

// Columns: 0 int, 1 text, 2 string, 3 int64, 4 binary, 5 a kind no one reads.
void AddColumns(DataTable& table) {
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(0, COL_INT, 0, "int");
  d.SetColumn(1, COL_TEXT, 0, "text");
  d.SetColumn(2, COL_STRING, 0, "string");
  d.SetColumn(3, COL_INT64, 0, "int64");
  d.SetColumn(4, COL_BINARY, 0, "binary");
  d.SetColumn(5, 7, 0, "other");
}

TEST(DataTable, RowIdsFromTheCounter) {
  DataTable table;
  EXPECT_EQ(table.GetRowId(table.AddRow(-1)), ROWID_FLAG | 2);
  EXPECT_EQ(table.GetRowId(table.AddRow(-1)), ROWID_FLAG | 3);
  EXPECT_EQ(table.GetRowId(table.AddRow(0)), ROWID_FLAG | 3);  // 0 takes the counter as it is
  EXPECT_EQ(table.GetRowId(table.AddRow(ROWID_FLAG | 7)), ROWID_FLAG | 7);
  EXPECT_EQ(table.LastRowId(), 3u);
  EXPECT_TRUE(table.Modified());

  DataTable fresh;
  EXPECT_EQ(fresh.Row(fresh.AddRow(0))->Id(), 1);
  fresh.SetLastRowId(ROWID_MAX);
  EXPECT_EQ(fresh.Row(fresh.AddRow(-1))->Id(), 1);
}

TEST(DataTable, RowArguments) {
  DataTable table;
  table.AddRow(5);
  table.AddRow(9);
  EXPECT_EQ(table.GetRowId(0), ROWID_FLAG | 5);
  EXPECT_EQ(table.GetRowId(ROWID_FLAG | 77), ROWID_FLAG | 77);  // flagged: unchanged
  EXPECT_EQ(table.GetRowId(2), -1);
  EXPECT_EQ(table.GetRowIndex(ROWID_FLAG | 9), 1);
  EXPECT_EQ(table.GetRowIndex(ROWID_FLAG | 6), -1);
  EXPECT_EQ(table.GetRowIndex(3), 3);  // a position is not checked
  EXPECT_EQ(table.GetRowIndex(-1), -1);

  EXPECT_TRUE(table.DeleteRow(ROWID_FLAG | 5));
  EXPECT_EQ(table.GetRowIndex(ROWID_FLAG | 9), 0);
  EXPECT_FALSE(table.DeleteRow(1));
  EXPECT_FALSE(table.DeleteRow(-1));
  table.ClearRows();
  EXPECT_EQ(table.GetRowCount(), 0);
}

TEST(DataTable, RawValuesAndErrors) {
  DataTable table;
  AddColumns(table);
  int row = table.AddRow(ROWID_FLAG | 12);
  EXPECT_EQ(table.GetValueRaw(row, COLID_ROW_ID), 12);
  table.SetInt(row, 0, -4);
  EXPECT_EQ(table.GetValueRaw(ROWID_FLAG | 12, 0), -4);
  EXPECT_EQ(table.Error(), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(table.GetValueRaw(row, 1)), "");  // empty text cell

  EXPECT_EQ(table.GetValueRaw(row, 99), 0);  // no such column
  EXPECT_EQ(table.Error(), TABLE_ERROR_NOT_FOUND);
  table.ClearError();
  EXPECT_EQ(table.GetValueRaw(3, 0), 0);  // no such row
  EXPECT_EQ(table.Error(), TABLE_ERROR_NOT_FOUND);
  table.ClearError();
  table.SetInt(ROWID_FLAG | 13, 0, 1);
  EXPECT_EQ(table.Error(), TABLE_ERROR_NOT_FOUND);
}

TEST(DataTable, TextCellKeepsItsArrayForTheSameLength) {
  DataTable table;
  AddColumns(table);
  int row = table.AddRow(-1);
  table.SetText(row, 1, "abc");
  intptr_t first = table.GetValueRaw(row, 1);
  table.SetText(row, 1, "xyz");
  EXPECT_EQ(table.GetValueRaw(row, 1), first);
  table.SetText(row, 1, "longer");
  EXPECT_STREQ(reinterpret_cast<const char*>(table.GetValueRaw(row, 1)), "longer");
  // A text taken from the cell itself stays readable while it is stored.
  table.SetText(row, 1, reinterpret_cast<const char*>(table.GetValueRaw(row, 1)) + 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(table.GetValueRaw(row, 1)), "nger");
  table.SetText(row, 1, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(table.GetValueRaw(row, 1)), "");
}

TEST(DataTable, SetIntChecksTheKindUnlessLoading) {
  DataTable table;
  AddColumns(table);
  int row = table.AddRow(-1);
  table.SetInt(row, 1, 42);  // a text column: nothing happens
  EXPECT_STREQ(reinterpret_cast<const char*>(table.GetValueRaw(row, 1)), "");
  table.SetInt(row, 0, 42);
  EXPECT_EQ(table.GetValueRaw(row, 0), 42);
  EXPECT_FALSE(table.CheckColumnType(1, COL_INT));
  EXPECT_TRUE(table.CheckColumnType(99, COL_INT));  // unknown id counts as kind 0
  table.SetLoading(true);
  EXPECT_TRUE(table.CheckColumnType(1, COL_INT));
}

TEST(DataTable, CellsOfEveryKindAndTheirDefaults) {
  static const int64_t defaultInt64 = -5000000000LL;
  static const uint8_t defaultBytes[] = {1, 2, 3};
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(0, COL_INT, ColumnDefault::Int(17), "int");
  d.SetColumn(1, COL_TEXT, ColumnDefault::Text("dflt"), "text");
  d.SetColumn(2, COL_STRING, ColumnDefault::Text("dflt"), "string");
  d.SetColumn(3, COL_INT64, ColumnDefault::Int64(defaultInt64), "int64");
  d.SetColumn(4, COL_BINARY, ColumnDefault::Binary(defaultBytes, 3), "binary");
  EXPECT_EQ(table.Error(), 0);
  int row = table.AddRow(-1);
  EXPECT_EQ(table.GetValueRaw(row, 0), 17);
  const char* text = reinterpret_cast<const char*>(table.GetValueRaw(row, 1));
  EXPECT_STREQ(text, "dflt");
  EXPECT_NE(text, d.Columns()[1].defaultValue.Bytes().c_str());  // a copy owned by the row
  EXPECT_EQ(*reinterpret_cast<const std::string*>(table.GetValueRaw(row, 2)), "dflt");
  EXPECT_EQ(table.GetCell(row, 3).wide, defaultInt64);
  BinaryValue binary = table.GetBinary(row, 4);
  ASSERT_EQ(binary.size, 3u);
  EXPECT_EQ(std::memcmp(binary.data, defaultBytes, 3), 0);

  table.SetString(row, 2, "string value");
  table.SetInt64(row, 3, 1LL << 40);
  const uint8_t bytes[] = {9, 8, 7, 6, 5};
  BinaryValue longer{5, bytes};
  table.SetBinary(row, 4, &longer);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(table.GetValueRaw(row, 2)), "string value");
  EXPECT_EQ(table.GetCell(row, 3).wide, 1LL << 40);
  binary = table.GetBinary(row, 4);
  ASSERT_EQ(binary.size, 5u);
  EXPECT_EQ(std::memcmp(binary.data, bytes, 5), 0);
  BinaryValue empty{0, nullptr};
  table.SetBinary(row, 4, &empty);
  EXPECT_EQ(table.GetBinary(row, 4).data, nullptr);
  // A cell of another kind is never read as a block.
  EXPECT_EQ(table.GetBinary(row, 0).size, 0u);
  EXPECT_EQ(table.GetBinary(row, 0).data, nullptr);
}

// One GetTypedValue case: a cell of a kind, a request, the expected answer.
struct TypedCase {
  const char* name;
  int32_t column;     // 0 int, 1 text, 2 string, 3 int64, 4 binary, 5 other
  int16_t type;       // requested type
  int32_t size;       // for type 1
  bool buffer;        // a caller's buffer of 32 bytes
  bool ok;
  int16_t typeAfter;
  int64_t number;     // expected for type 0 / 3
  const char* text;   // expected for type 1
};

class TypedValue : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedValue, HandsOutByRequestedType) {
  const TypedCase& c = GetParam();
  DataTable table;
  AddColumns(table);
  int row = table.AddRow(-1);
  table.SetInt(row, 0, -12);
  table.SetText(row, 1, "  -42abc");
  table.SetString(row, 2, "str");
  table.SetInt64(row, 3, -9000000000LL);
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  ValueRecord record{};
  record.type = c.type;
  record.text = c.buffer ? buffer : nullptr;
  record.size = c.size;
  if (c.type == 0 || c.type == 3) record.int64Value = 0x7777777777777777LL;
  bool ok = table.GetTypedValue(row, c.column, record);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(record.type, c.typeAfter);
  if (!ok) {
    if (c.buffer) {
      EXPECT_EQ(buffer[0], '\0');
    }
    return;
  }
  if (record.type == 0) {
    EXPECT_EQ(int32_t{record.intValue}, c.number);  // copies: the record is packed
  }
  if (record.type == 3) {
    EXPECT_EQ(int64_t{record.int64Value}, c.number);
  }
  if (record.type == 1) {
    char* text = record.text;  // a copy: the record is packed
    EXPECT_STREQ(text, c.text);
    if (c.size == -1) {
      EXPECT_NE(text, buffer);
      std::free(text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataTable, TypedValue,
    ::testing::Values(
        TypedCase{"IntAsInt", 0, 0, 0, false, true, 0, -12, nullptr},
        TypedCase{"TextAsInt", 1, 0, 0, false, true, 0, -42, nullptr},
        TypedCase{"Int64AsIntLow32", 3, 0, 0, false, true, 0, static_cast<int32_t>(-9000000000LL), nullptr},
        TypedCase{"StringAsIntFails", 2, 0, 0, false, false, 0, 0, nullptr},
        TypedCase{"IntAsInt64", 0, 3, 0, false, true, 3, -12, nullptr},
        TypedCase{"TextAsInt64", 1, 3, 0, false, true, 3, -42, nullptr},
        TypedCase{"Int64AsInt64", 3, 3, 0, false, true, 3, -9000000000LL, nullptr},
        TypedCase{"OwnKindOfInt", 0, -1, 0, false, true, 0, -12, nullptr},
        TypedCase{"OwnKindOfBinaryFails", 4, -1, 0, false, false, 4, 0, nullptr},
        TypedCase{"OwnKindOfStringFails", 2, -1, 0, false, false, 2, 0, nullptr},
        TypedCase{"IntAsTextIntoBufferSize0", 0, 1, 0, true, true, 1, 0, "-12"},
        TypedCase{"Int64AsTextIntoBuffer", 3, 1, 32, true, true, 1, 0, "-9000000000"},
        TypedCase{"IntAsTextNewBuffer", 0, 1, -1, false, true, 1, 0, "-12"},
        TypedCase{"IntAsTextNoBufferFails", 0, 1, 0, false, false, 1, 0, nullptr},
        TypedCase{"IntAsTextNoBufferSizeFails", 0, 1, 8, false, false, 1, 0, nullptr},
        TypedCase{"StringAsTextIsEmpty", 2, 1, 0, true, true, 1, 0, ""},
        TypedCase{"OtherKindAsTextIsEmpty", 5, 1, 0, true, true, 1, 0, ""},
        TypedCase{"TextCopiedIntoBuffer", 1, 1, 32, true, true, 1, 0, "  -42abc"},
        TypedCase{"TextAsNewCopy", 1, 1, -1, true, true, 1, 0, "  -42abc"},
        TypedCase{"TextOwnWithoutBuffer", 1, 1, 0, false, true, 1, 0, "  -42abc"},
        // Also in positional mode, where the lookup answers the id itself.
        TypedCase{"MissingColumnFails", 9, 1, 0, true, false, 1, 0, nullptr},
        TypedCase{"MissingColumnAsIntFails", 6, 0, 0, false, false, 0, 0, nullptr},
        TypedCase{"Type2Fails", 1, 2, 0, false, false, 2, 0, nullptr}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST(DataTable, TypedTextOfTheTableOrCutIntoTheBuffer) {
  DataTable table;
  AddColumns(table);
  int row = table.AddRow(-1);
  table.SetText(row, 1, "abcdef");
  char buffer[8];
  ValueRecord record{};
  record.type = 1;
  record.text = buffer;
  record.size = 0;  // the table's own text replaces the buffer pointer
  ASSERT_TRUE(table.GetTypedValue(row, 1, record));
  EXPECT_EQ(reinterpret_cast<intptr_t>(record.text), table.GetValueRaw(row, 1));

  std::memset(buffer, 'x', sizeof buffer);
  record.text = buffer;
  record.size = 4;  // at most 4 bytes, not terminated
  ASSERT_TRUE(table.GetTypedValue(row, 1, record));
  EXPECT_EQ(std::string(buffer, 5), std::string("abcdx"));
  record.size = 8;  // the rest zero-filled
  ASSERT_TRUE(table.GetTypedValue(row, 1, record));
  EXPECT_EQ(std::string(buffer, 8), std::string("abcdef\0\0", 8));

  // A row out of range reads as an empty cell; no row at all fails.
  record.size = 8;
  ASSERT_TRUE(table.GetTypedValue(5, 1, record));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(table.Error(), TABLE_ERROR_NOT_FOUND);
  EXPECT_FALSE(table.GetTypedValue(ROWID_FLAG | 99, 1, record));
}

// A table of two rows whose text column holds texts of their own arrays.
void TextRows(DataTable& table) {
  ColumnDescriptor& d = table.Descriptor();
  d.SetColumn(0, COL_TEXT, 0, "name");
  d.SetColumn(1, COL_INT, 0, "age");
  for (const char* name : {"Zbyszek", "Gosia"}) table.SetText(table.AddRow(-1), 0, name);
}

std::string TextAt(DataTable& table, int32_t row, int32_t column) {
  const CellView cell = table.GetCell(row, column);
  return std::string(cell.text, cell.length);
}

// While rows hold cells, no change of the table's own columns may give a cell
// another kind or leave it without a column: the change is refused with
// TABLE_ERROR_SET_COLUMN and the columns and cells stay as they were (the
// table is then destroyed as usual, every cell freed by its own kind).
TEST(DataTable, ColumnsKeepTheirKindsWhileRowsHoldCells) {
  struct Case {
    const char* name;
    std::function<void(ColumnDescriptor&)> change;
  };
  const Case cases[] = {
      {"text column made a string column", [](ColumnDescriptor& d) { d.SetColumn(0, COL_STRING, 0, "name"); }},
      {"int column made a text column", [](ColumnDescriptor& d) { d.SetColumn(1, COL_TEXT, 0, "age"); }},
      {"by name", [](ColumnDescriptor& d) { d.SetColumnByName("name", COL_INT64, 0); }},
      {"emptied", [](ColumnDescriptor& d) { d.Clear(); }},
      {"cut", [](ColumnDescriptor& d) { d.Resize(1); }},
      {"counted anew", [](ColumnDescriptor& d) { d.SetColumnCount(2, 0); }},
      {"copied from other kinds",
       [](ColumnDescriptor& d) {
         ColumnDescriptor other;
         other.SetColumn(0, COL_BINARY, 0, "name");
         other.SetColumn(1, COL_INT, 0, "age");
         d.CopyFrom(other);
       }},
      {"copied from fewer columns",
       [](ColumnDescriptor& d) {
         ColumnDescriptor other;
         other.SetColumn(0, COL_TEXT, 0, "name");
         d.CopyFrom(other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataTable table;
    TextRows(table);
    c.change(table.Descriptor());
    EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
    ASSERT_EQ(table.Descriptor().GetColumnCount(), 2u);
    EXPECT_EQ(table.Descriptor().Columns()[0].type, COL_TEXT);
    EXPECT_EQ(table.Descriptor().Columns()[0].name, "name");
    EXPECT_EQ(table.Descriptor().Columns()[1].type, COL_INT);
    EXPECT_EQ(TextAt(table, 0, 0), "Zbyszek");
    EXPECT_EQ(TextAt(table, 1, 0), "Gosia");
  }
}

TEST(DataTable, ColumnsChangeFreelyWhereNoCellFollowsThem) {
  DataTable table;
  TextRows(table);
  ColumnDescriptor& d = table.Descriptor();
  // The same kind under another name and flags, and a column the rows have
  // no cell for, may change.
  d.SetColumn(0, COL_TEXT | COLF_ENCODED, 0, "display");
  EXPECT_EQ(table.Error(), 0);
  EXPECT_EQ(d.SetColumn(7, COL_INT, 0, "added"), 7);
  d.SetColumn(7, COL_BINARY, 0, "added");
  EXPECT_EQ(table.Error(), 0);
  EXPECT_EQ(d.GetColumnType(2), COL_BINARY);
  ColumnDescriptor same;
  same.SetColumn(0, COL_TEXT, 0, "name");
  same.SetColumn(1, COL_INT, 0, "age");
  d.CopyFrom(same);
  EXPECT_EQ(table.Error(), 0);
  EXPECT_EQ(d.GetColumnCount(), 2u);
  EXPECT_EQ(TextAt(table, 1, 0), "Gosia");
  // A file's descriptor reports to the table but gives its rows no cells.
  struct FileOfTable : TableFile {
    ColumnDescriptor& Columns() { return descriptor; }
  } file;
  file.SetTable(&table);
  file.Columns().SetColumn(0, COL_TEXT, 0, "name");
  file.Columns().SetColumn(0, COL_INT64, 0, "name");
  EXPECT_EQ(file.Descriptor().GetColumnType(0), COL_INT64);
  EXPECT_EQ(table.Error(), 0);
  // Without rows the table's columns are free again.
  table.ClearRows();
  d.SetColumn(0, COL_STRING, 0, "name");
  EXPECT_EQ(table.Error(), 0);
  EXPECT_EQ(d.GetColumnType(0), COL_STRING);
  table.SetString(table.AddRow(-1), 0, "Lukasz");
  EXPECT_EQ(TextAt(table, 0, 0), "Lukasz");
}

// Each setter hands over a value of its own kind, and a cell takes only a
// value of its kind (a text and a string object alike): any other leaves the
// cell as it was.
TEST(DataTable, CellsTakeOnlyValuesOfTheirKind) {
  static const uint8_t bytes[] = {7, 8};
  const BinaryValue binary{2, bytes};
  struct Case {
    const char* name;
    int32_t column;
    std::function<void(DataTable&, int32_t)> set;
    std::string expected;  // the cell afterwards, through GetTypedValue as text
  };
  const Case cases[] = {
      {"text into int64", 3, [](DataTable& t, int32_t r) { t.SetText(r, 3, "12345678"); }, "-1"},
      {"int64 into text", 1, [](DataTable& t, int32_t r) { t.SetInt64(r, 1, 0x4142434445464748); }, "old"},
      {"binary into text", 1, [&](DataTable& t, int32_t r) { t.SetBinary(r, 1, &binary); }, "old"},
      {"text into int", 0, [](DataTable& t, int32_t r) { t.SetText(r, 0, "x"); }, "-7"},
      {"int into text while loading", 1,
       [](DataTable& t, int32_t r) {
         t.SetLoading(true);
         t.SetInt(r, 1, 99);
         t.SetLoading(false);
       },
       "old"},
      {"int into a kind no one reads while loading", 5,
       [](DataTable& t, int32_t r) {
         t.SetLoading(true);
         t.SetInt(r, 5, 99);
         t.SetLoading(false);
       },
       ""},
      {"string into text", 1, [](DataTable& t, int32_t r) { t.SetString(r, 1, "nowy"); }, "nowy"},
      {"text into string", 2, [](DataTable& t, int32_t r) { t.SetText(r, 2, "nowy"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataTable table;
    AddColumns(table);
    const int32_t row = table.AddRow(-1);
    table.SetInt(row, 0, -7);
    table.SetText(row, 1, "old");
    table.SetInt64(row, 3, -1);
    c.set(table, row);
    char buffer[32];
    ValueRecord record{};
    record.type = COL_TEXT;
    record.text = buffer;
    record.size = sizeof buffer;
    table.GetTypedValue(row, c.column, record);
    EXPECT_STREQ(buffer, c.expected.c_str());
  }
  // A string column is read through its cell.
  DataTable table;
  AddColumns(table);
  table.SetText(table.AddRow(-1), 2, "nowy");
  EXPECT_EQ(TextAt(table, 0, 2), "nowy");
  EXPECT_EQ(table.GetCell(0, 5).number, 0);
  EXPECT_EQ(table.GetCell(0, 5).kind, 7u);
}

// The text of a cell as GetTypedValue hands it out with a buffer and size 0
// (the reading that CellText must give for many rows at once).
std::string TypedText(DataTable& table, int32_t row, int32_t column) {
  char buffer[DataTable::kCellTextSize + 8];
  std::memset(buffer, 'x', sizeof buffer);
  ValueRecord record{};
  record.type = COL_TEXT;
  record.text = buffer;
  record.size = 0;
  if (!table.GetTypedValue(row, column, record)) return "";
  char* text = record.text;  // a copy: the record is packed
  return text;
}

// CellText reads each cell as GetTypedValue does, for every kind of column,
// the row id pseudo-column, columns the table lacks, a row made before a
// column was added (it has no cell there), and positional mode on and off.
TEST(DataTable, CellTextReadsAsTheTypedGetter) {
  for (const bool positional : {true, false}) {
    SCOPED_TRACE(positional ? "positional ids" : "ids apart from positions");
    DataTable table;
    AddColumns(table);
    if (!positional) table.Descriptor().SetColumn(40, COL_TEXT, 0, "far");
    const int32_t first = table.AddRow(-1);
    table.SetInt(first, 0, -2147483647 - 1);
    table.SetText(first, 1, W("Zażółć & <gęślą>").c_str());
    table.SetString(first, 2, "str");
    table.SetInt64(first, 3, INT64_MIN);
    const uint8_t bytes[] = {1, 2};
    const BinaryValue binary{2, bytes};
    table.SetBinary(first, 4, &binary);
    const int32_t second = table.AddRow(-1);
    table.SetInt64(second, 3, 1234567890123LL);
    // Columns added after the rows: 16 and 17 are kinds above COL_BINARY
    // whose low bits name a kind; the row id pseudo-column.
    table.Descriptor().SetColumn(6, 0x11, 0, "text-like");
    table.Descriptor().SetColumn(7, 0x13, 0, "int64-like");
    table.Descriptor().SetColumn(COLID_ROW_ID, COL_INT, 0, "row id");
    const int32_t third = table.AddRow(-1);
    table.SetText(third, 1, "");

    for (int32_t row : {first, second, third}) {
      const DataRow& cells = *table.Row(row);
      for (int32_t column : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 40, COLID_ROW_ID, -1}) {
        SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
        char buffer[DataTable::kCellTextSize];
        const DataTable::TextColumn prepared = table.PrepareTextColumn(column);
        EXPECT_EQ(std::string(table.CellText(cells, prepared, buffer)), TypedText(table, row, column));
      }
    }
    // A few read by a person: the extremes of both widths and the row id.
    char buffer[DataTable::kCellTextSize];
    EXPECT_EQ(table.CellText(*table.Row(first), table.PrepareTextColumn(0), buffer), "-2147483648");
    EXPECT_EQ(table.CellText(*table.Row(first), table.PrepareTextColumn(3), buffer), "-9223372036854775808");
    EXPECT_EQ(table.CellText(*table.Row(third), table.PrepareTextColumn(COLID_ROW_ID), buffer),
              std::to_string(table.Row(third)->Id()));
    EXPECT_EQ(table.CellText(*table.Row(first), table.PrepareTextColumn(2), buffer), "");
  }
}

// A row made with room keeps its values in its own block while the room
// lasts and in blocks of their own after; either way every value reads back
// as stored, through changes to the same length, longer and shorter ones,
// and the row is released whole (a value in the room is never freed alone).
TEST(DataTable, ValuesInTheRowsRoomChangeAsAnyOther) {
  DataTable table;
  AddColumns(table);
  table.Descriptor().SetColumn(1, COL_TEXT, ColumnDefault::Text("dflt"), "text");
  table.Descriptor().SetColumn(6, COL_TEXT, 0, "second text");
  for (const uint32_t room : {0u, 7u, 24u, 400u}) for (const bool added : {true, false}) {
    SCOPED_TRACE("room " + std::to_string(room) + (added ? ", given as the row is added" : ", given later"));
    const int32_t row = added ? table.AddRow(-1, room) : table.AddRow(-1);
    if (!added) table.Row(row)->ResetValues(room);
    EXPECT_EQ(TextAt(table, row, 1), "dflt");  // the defaults as a new row has them
    table.SetInt(row, 0, 5);
    table.SetText(row, 1, W("Łódź").c_str());
    table.SetText(row, 6, "a text longer than the smaller rooms");
    table.SetInt64(row, 3, -42);
    const uint8_t bytes[] = {9, 8, 7};
    const BinaryValue binary{3, bytes};
    table.SetBinary(row, 4, &binary);
    table.SetString(row, 2, "string");
    EXPECT_EQ(TextAt(table, row, 1), W("Łódź"));
    EXPECT_EQ(TextAt(table, row, 6), "a text longer than the smaller rooms");
    EXPECT_EQ(table.GetCell(row, 3).wide, -42);
    EXPECT_EQ(std::memcmp(table.GetBinary(row, 4).data, bytes, 3), 0);

    table.SetText(row, 1, "Lodz");  // the same length: in place
    EXPECT_EQ(TextAt(table, row, 1), "Lodz");
    table.SetText(row, 1, W("Łódź Fabryczna").c_str());
    EXPECT_EQ(TextAt(table, row, 1), W("Łódź Fabryczna"));
    table.SetText(row, 6, "");
    EXPECT_EQ(TextAt(table, row, 6), "");
    table.SetInt64(row, 3, INT64_MAX);
    EXPECT_EQ(table.GetCell(row, 3).wide, INT64_MAX);
    const BinaryValue shorter{1, bytes};
    table.SetBinary(row, 4, &shorter);
    EXPECT_EQ(table.GetBinary(row, 4).size, 1u);
    EXPECT_EQ(table.GetValueRaw(row, 0), 5);
    EXPECT_EQ(TextAt(table, row, 2), "string");
  }
  EXPECT_TRUE(table.DeleteRow(0));
  table.ClearRows();
  EXPECT_EQ(table.GetRowCount(), 0);
}

// The room a typical row needs: what its values' blocks take (a text with
// its zero, 8 bytes for a 64-bit number, a binary value with its 4-byte
// length), averaged over the last rows, at most 4 KiB.
TEST(DataTable, TypicalRowRoomIsWhatTheLastRowsValuesTake) {
  DataTable table;
  AddColumns(table);
  EXPECT_EQ(table.TypicalRowRoom(), 0u) << "no rows";
  const uint8_t bytes[] = {1, 2, 3};
  const BinaryValue binary{3, bytes};
  const int32_t full = table.AddRow(-1);
  table.SetText(full, 1, "abc");       // 4
  table.SetInt64(full, 3, 7);          // 8
  table.SetBinary(full, 4, &binary);   // 7
  table.SetString(full, 2, "string");  // not in the row's block
  table.SetInt(full, 0, 9);            // in its slot
  EXPECT_EQ(table.TypicalRowRoom(), 19u);
  table.AddRow(-1);  // no values at all
  EXPECT_EQ(table.TypicalRowRoom(), 9u) << "(19 + 0) / 2";
  for (int i = 0; i < 64; ++i) table.SetText(table.AddRow(-1), 1, "ab");
  EXPECT_EQ(table.TypicalRowRoom(), 3u) << "only the last 64 rows count";
  table.SetText(table.AddRow(-1), 1, std::string(64 * 5000, 'x').c_str());
  EXPECT_EQ(table.TypicalRowRoom(), 4096u) << "at most 4 KiB";
}

}  // namespace

}  // namespace wendax
