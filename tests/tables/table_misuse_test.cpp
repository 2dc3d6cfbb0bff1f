// The table library used as nobody should: defaults whose source is gone or
// of another kind, rows and columns that are not there, file objects opened,
// closed and bound out of order, and saves cut short. Each attack is refused
// or harmless: the tables stay whole, no file on disk is garbled, and nothing
// reads or writes memory it does not own (the tests also run under the
// address sanitizer). What the interface no longer offers at all is checked
// at compile time.
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "platform/file_faults.h"
#include "support/readable_text.h"
#include "tables/binary_table_file.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "tables/table_test_util.h"

namespace wendax {

namespace {

using tables_test::ReadFile;
using tables_test::ScratchDir;

// ---- What cannot be written at all ---------------------------------------------

// Can<T, Use>: whether the expression Use<T> compiles from outside the class
// (a private member does not).
template <class T, template <class> class Use, class = void>
struct Can : std::false_type {};
template <class T, template <class> class Use>
struct Can<T, Use, std::void_t<Use<T>>> : std::true_type {};

template <class T> using SetsOwner = decltype(std::declval<T&>().SetOwner(nullptr));
template <class T> using ReadsOwner = decltype(std::declval<T&>().Owner());
template <class T> using SetsRawValueOfTable = decltype(std::declval<T&>().SetValueRaw(0, 0, intptr_t{0}));
template <class T> using SetsRawValueOfRow = decltype(std::declval<T&>().SetValueRaw(0, intptr_t{0}));
template <class T> using ReadsRawValue = decltype(std::declval<T&>().GetValueRaw(0, 0));
template <class T> using Appends = decltype(std::declval<T&>().Append(""));
template <class T> using Seeks = decltype(std::declval<T&>().Seek(0, 0));
template <class T> using Saves = decltype(std::declval<T&>().Save(""));
template <class T> using TurnsTempFileOff = decltype(std::declval<T&>().useTempFile = false);
template <class T> using MarksTempInUse = decltype(std::declval<T&>().tempInUse = true);
template <class T> using SwapsStream = decltype(std::declval<T&>().file = nullptr);
template <class T> using ChangesMode = decltype(std::declval<T&>().mode = 0u);
template <class T> using ChangesVersion = decltype(std::declval<T&>().version = '1');
template <class T> using ChangesRowCount = decltype(std::declval<T&>().rowCount = 0);
template <class T> using ChangesExtensionSize = decltype(std::declval<T&>().extensionSize = 8);
template <class T> using ChangesTempPath = decltype(std::declval<T&>().tempPath = "");
template <class T> using UpdatesHeader = decltype(std::declval<T&>().UpdateHeader());
template <class T> using ReadsVersion = decltype(std::declval<T&>().Version());

// A column's owner is the table's to give (through the table or a file bound
// to it): it cannot be taken away to change a kind under a live cell.
static_assert(Can<ColumnDescriptor, ReadsOwner>::value, "the owner is read");
static_assert(!Can<ColumnDescriptor, SetsOwner>::value, "nor is it set by anyone else");

// A cell is changed only by a value of its own kind, through the typed setters.
static_assert(Can<DataTable, ReadsRawValue>::value, "a cell is read as stored");
static_assert(!Can<DataTable, SetsRawValueOfTable>::value, "no raw store into a table");
static_assert(!Can<DataRow, SetsRawValueOfRow>::value, "no raw store into a row");

// A table file is never written in place, and the state of a save is its own.
static_assert(Can<BinaryTableFile, Saves>::value, "a table is saved whole");
static_assert(!Can<TableFile, Appends>::value && !Can<BinaryTableFile, Appends>::value, "no appending in place");
static_assert(!Can<TableFile, Seeks>::value && !Can<BinaryTableFile, Seeks>::value, "no writing anywhere");
static_assert(Can<BinaryTableFile, ReadsVersion>::value, "the header is read");
static_assert(!Can<BinaryTableFile, TurnsTempFileOff>::value, "no save without a temporary file");
static_assert(!Can<BinaryTableFile, MarksTempInUse>::value, "nor one of somebody else's");
static_assert(!Can<BinaryTableFile, SwapsStream>::value && !Can<BinaryTableFile, ChangesMode>::value &&
                  !Can<BinaryTableFile, ChangesVersion>::value && !Can<BinaryTableFile, ChangesRowCount>::value &&
                  !Can<BinaryTableFile, ChangesExtensionSize>::value && !Can<BinaryTableFile, ChangesTempPath>::value &&
                  !Can<BinaryTableFile, UpdatesHeader>::value,
              "the open file, its header and its temporary file are changed by the file object alone");

// A default is typed: neither a bare number nor a pointer is taken for one.
static_assert(!std::is_convertible_v<int, ColumnDefault> && !std::is_convertible_v<intptr_t, ColumnDefault> &&
                  !std::is_convertible_v<int64_t, ColumnDefault> &&
                  !std::is_convertible_v<const char*, ColumnDefault> &&
                  !std::is_convertible_v<std::string, ColumnDefault>,
              "a default is given as ColumnDefault::Int, Int64, Text or Binary");

// ---- Defaults -------------------------------------------------------------------------

// The text of a cell as its own kind holds it.
std::string CellText(DataTable& table, int32_t row, int32_t column) {
  const CellView cell = table.GetCell(row, column);
  if (cell.kind == COL_BINARY) return std::string(reinterpret_cast<const char*>(cell.binary.data), cell.binary.size);
  return std::string(cell.text, cell.length);
}

// The table saved to path, or the file at path read into table, each by a
// file object of its own, as the host does it.
int32_t Save(DataTable& table, const std::string& path) {
  BinaryTableFile file;
  file.SetTable(&table);
  return file.Save(path.c_str());
}
int32_t Load(const std::string& path, DataTable& table) {
  BinaryTableFile file;
  file.SetTable(&table);
  return file.LoadMerged(path.c_str());
}

// A default made from a text, or bytes, that is freed before any row is
// added: the column keeps its own copy.
TEST(TableMisuse, DefaultOutlivesTheTextItWasMadeFrom) {
  const std::string expected = W("Gość z Łodzi, bez numeru");
  DataTable table;
  {
    auto text = std::make_unique<std::string>(expected);
    auto bytes = std::make_unique<std::string>(expected);
    table.Descriptor().SetColumn(1, COL_TEXT, ColumnDefault::Text(text->c_str()), "Nick");
    table.Descriptor().SetColumn(2, COL_STRING, ColumnDefault::Text(*text), "Display");
    table.Descriptor().SetColumn(3, COL_BINARY, ColumnDefault::Binary(bytes->data(), static_cast<uint32_t>(bytes->size())),
                                 "Avatar");
    std::memset(&(*text)[0], 'x', text->size());  // overwritten, then freed
  }
  ASSERT_EQ(table.Error(), 0);
  for (int i = 0; i < 2; ++i) {
    const int32_t row = table.AddRow(-1);
    EXPECT_EQ(CellText(table, row, 1), expected);
    EXPECT_EQ(CellText(table, row, 2), expected);
    EXPECT_EQ(CellText(table, row, 3), expected);
  }
}

// A default of another kind than its column is refused, whichever way the
// column is set, and the column stays as it was.
TEST(TableMisuse, DefaultOfAnotherKindIsRefused) {
  const uint8_t bytes[] = {1, 2};
  const struct {
    const char* name;
    uint32_t type;
    ColumnDefault value;
  } cases[] = {
      {"a number on a text column", COL_TEXT, ColumnDefault::Int(5)},
      {"a number on a string column", COL_STRING, ColumnDefault::Int(0x1000)},
      {"a number on a 64-bit column", COL_INT64, ColumnDefault::Int(7)},
      {"a number on a binary column", COL_BINARY, ColumnDefault::Int(-1)},
      {"a number on a kind no one reads", 7, ColumnDefault::Int(3)},
      {"a 64-bit number on a number column", COL_INT, ColumnDefault::Int64(1)},
      {"a 64-bit number on a text column", COL_TEXT | COLF_SCRAMBLED, ColumnDefault::Int64(0x41424344)},
      {"a text on a number column", COL_INT, ColumnDefault::Text("12")},
      {"a text on a 64-bit column", COL_INT64, ColumnDefault::Text(W("osiem bajtów"))},
      {"a text on a binary column", COL_BINARY, ColumnDefault::Text("")},
      {"bytes on a text column", COL_TEXT, ColumnDefault::Binary(bytes, 2)},
      {"bytes on a number column", COL_INT, ColumnDefault::Binary(nullptr, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataTable table;
    ColumnDescriptor& d = table.Descriptor();
    d.SetColumn(1, COL_TEXT, ColumnDefault::Text("stary"), "Nick");
    EXPECT_EQ(d.SetColumn(1, c.type, c.value, "Nick"), -1);
    EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
    EXPECT_EQ(d.SetColumn(2, c.type, c.value, "Other"), -1);
    EXPECT_EQ(d.SetColumnByName("Other", c.type, c.value), -1);
    EXPECT_EQ(d.SetColumn(-1, c.type, c.value, "Other"), -1);
    EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
    ASSERT_EQ(d.GetColumnCount(), 1u);
    EXPECT_EQ(d.Columns()[0].type, COL_TEXT);
    EXPECT_EQ(d.Columns()[0].defaultValue, ColumnDefault::Text("stary"));
    EXPECT_EQ(CellText(table, table.AddRow(-1), 1), "stary");
    // A descriptor of no table refuses the same.
    ColumnDescriptor alone;
    EXPECT_EQ(alone.SetColumn(4, c.type, c.value, "x"), -1);
    EXPECT_EQ(alone.GetColumnCount(), 0u);
  }
}

// Every kind takes a default of its own kind, and none (0) fits every kind.
TEST(TableMisuse, DefaultOfTheColumnsKindIsTaken) {
  DataTable table;
  ColumnDescriptor& d = table.Descriptor();
  EXPECT_EQ(d.SetColumn(0, COL_INT, ColumnDefault::Int(-12), "Net"), 0);
  EXPECT_EQ(d.SetColumn(1, COL_INT64, ColumnDefault::Int64(-5000000000LL), "LastMessage"), 1);
  EXPECT_EQ(d.SetColumn(2, COL_TEXT | COLF_SCRAMBLED, ColumnDefault::Text(W("hasło")), "Pass"), 2);
  EXPECT_EQ(d.SetColumn(3, 7, 0, "Odd"), 3);
  EXPECT_EQ(d.SetColumn(4, COL_BINARY, ColumnDefault::Binary(nullptr, 3), "Avatar"), 4);
  EXPECT_EQ(table.Error(), 0);
  const int32_t row = table.AddRow(-1);
  EXPECT_EQ(table.GetCell(row, 0).number, -12);
  EXPECT_EQ(table.GetCell(row, 1).wide, -5000000000LL);
  EXPECT_EQ(CellText(table, row, 2), W("hasło"));
  EXPECT_EQ(table.GetCell(row, 3).number, 0);
  EXPECT_EQ(CellText(table, row, 4), std::string(3, '\0'));
}

// ---- Columns and rows that are not there --------------------------------------------

// Columns 0 int "Net", 1 text "Nick"; the row made before column 2 (text,
// default "brak") was added has no cell for it; the table keeps positional
// ids.
void ContactsWithALateColumn(DataTable& table) {
  table.Descriptor().SetColumn(0, COL_INT, 0, "Net");
  table.Descriptor().SetColumn(1, COL_TEXT, 0, "Nick");
  const int32_t row = table.AddRow(-1);
  table.SetInt(row, 0, 1);
  table.SetText(row, 1, W("Paweł").c_str());
  table.Descriptor().SetColumn(2, COL_TEXT, ColumnDefault::Text("brak"), "City");
}

// A row or a column that is not there is never read or written: every call
// answers "none" (and the error where the call has one), and the table is
// as it was.
TEST(TableMisuse, RowsAndColumnsThatAreNotThere) {
  const uint8_t bytes[] = {1, 2, 3};
  const BinaryValue binary{3, bytes};
  const struct {
    const char* name;
    int32_t row;
    int32_t column;
  } places[] = {
      {"a negative position", -2, 1},
      {"the most negative position", INT_MIN, 1},
      {"a position past the end", 1, 1},
      {"a flagged id no row has", ROWID_FLAG | 77, 1},
      {"a flagged negative id", static_cast<int32_t>(0xC0000005), 1},
      {"a negative column", 0, -3},
      {"a column past the end in positional mode", 0, 40},
      {"the row id pseudo-column the table lacks", 0, COLID_ROW_ID},
      {"a column added after the row", 0, 2},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    DataTable table;
    ContactsWithALateColumn(table);
    table.SetText(p.row, p.column, W("żółw").c_str());
    table.SetString(p.row, p.column, "string");
    table.SetInt(p.row, p.column, 5);
    table.SetInt64(p.row, p.column, 6);
    table.SetBinary(p.row, p.column, &binary);
    EXPECT_FALSE(table.GetCell(p.row, p.column).present);
    EXPECT_EQ(table.Error(), TABLE_ERROR_NOT_FOUND);
    EXPECT_EQ(table.GetBinary(p.row, p.column).data, nullptr);
    char buffer[DataTable::kCellTextSize] = "x";
    ValueRecord record{};
    record.type = COL_TEXT;
    record.text = buffer;
    record.size = sizeof buffer;
    table.GetTypedValue(p.row, p.column, record);
    EXPECT_STREQ(buffer, "");
    // The one row as it was.
    ASSERT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(table.GetCell(0, 0).number, 1);
    EXPECT_EQ(CellText(table, 0, 1), W("Paweł"));
    EXPECT_FALSE(table.GetCell(0, 2).present);
    if (p.row != 0) {
      EXPECT_FALSE(table.DeleteRow(p.row));
    }
    EXPECT_EQ(table.GetRowCount(), 1);
  }
}

// A row made before a column was added is saved with an empty cell there,
// and reads back so; a row made after has the column's default.
TEST(TableMisuse, ColumnAddedWhileRowsExistIsSavedEmptyInTheOlderRows) {
  ScratchDir dir;
  const std::string path = dir.Path("cnt.dtb");
  DataTable table;
  ContactsWithALateColumn(table);
  const int32_t later = table.AddRow(-1);
  EXPECT_EQ(CellText(table, later, 2), "brak");
  ASSERT_EQ(Save(table, path), 0);
  DataTable loaded;
  ASSERT_EQ(Load(path, loaded), 0);
  ASSERT_EQ(loaded.GetRowCount(), 2);
  EXPECT_EQ(CellText(loaded, 0, 1), W("Paweł"));
  EXPECT_EQ(CellText(loaded, 0, 2), "");
  EXPECT_EQ(CellText(loaded, 1, 2), "brak");
}

// A table's own columns keep their guard whatever is bound to the table:
// a file bound and unbound again, or one whose columns have other kinds.
TEST(TableMisuse, BindingFilesNeverFreesTheTablesColumns) {
  ScratchDir dir;
  const std::string path = dir.Path("cnt.dtb");
  DataTable other;
  other.Descriptor().SetColumn(1, COL_BINARY, 0, "Nick");
  other.AddRow(-1);
  ASSERT_EQ(Save(other, path), 0);

  DataTable table;
  ContactsWithALateColumn(table);
  {
    BinaryTableFile file;
    file.SetTable(&table);
    file.SetTable(nullptr);
    file.SetTable(&other);
  }
  BinaryTableFile file;
  file.SetTable(&table);
  ASSERT_EQ(file.LoadMerged(path.c_str()), 0);  // the file's column 1 holds bytes
  EXPECT_EQ(table.Descriptor().Owner(), &table);
  EXPECT_EQ(table.Descriptor().GetColumnType(1), COL_TEXT);
  table.SetText(0, 1, W("Paweł").c_str());
  table.Descriptor().SetColumn(1, COL_BINARY, 0, "Nick");
  EXPECT_EQ(table.Error(), TABLE_ERROR_SET_COLUMN);
  EXPECT_EQ(CellText(table, 0, 1), W("Paweł"));
}

// ---- Files opened and closed out of order -----------------------------------------

// A table of 2,000 contacts, well over 100 KB in its file.
void FillContacts(DataTable& table, const char* city) {
  table.Descriptor().SetColumn(0, COL_INT, 0, "Net");
  table.Descriptor().SetColumn(1, COL_TEXT, 0, "Nick");
  table.Descriptor().SetColumn(2, COL_TEXT, 0, "City");
  for (int i = 0; i < 2000; ++i) {
    const int32_t row = table.AddRow(-1);
    table.SetInt(row, 0, i);
    table.SetText(row, 1, (W("Zbyszek Wójcik z działu kadr, pokój ") + std::to_string(i)).c_str());
    table.SetText(row, 2, W(city).c_str());
  }
}

class SavedTable : public ::testing::Test {
 protected:
  SavedTable() {
    FillContacts(table, "Łódź");
    EXPECT_EQ(Save(table, path), 0);
    old = ReadFile(path);
    EXPECT_GT(old.size(), 100000u);
  }
  // The file still holds the table saved first, and reads back whole.
  void ExpectOldTable() {
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == old) << "the file holds " << now.size() << " bytes, not the " << old.size() << " saved";
    DataTable loaded;
    ASSERT_EQ(Load(path, loaded), 0);
    EXPECT_FALSE(loaded.FileDamaged());
    ASSERT_EQ(loaded.GetRowCount(), 2000);
    EXPECT_EQ(CellText(loaded, 1999, 2), W("Łódź"));
  }

  ScratchDir dir;
  std::string path = dir.Path("cnt.dtb");
  DataTable table;
  std::string old;
};

// The primitives of a save, called out of their order or in a mode that is
// not for them, never change the file on disk nor the table's rows.
TEST_F(SavedTable, FilesOpenedOutOfOrderLeaveTheFileAsItWas) {
  const struct {
    const char* name;
    std::function<void(BinaryTableFile&, const std::string&)> attack;
  } cases[] = {
      {"opened to be written and closed without a header",
       [](BinaryTableFile& f, const std::string& p) {
         ASSERT_EQ(f.Open(p.c_str(), OPEN_WRITE), 0);
         EXPECT_EQ(f.Close(), TABLE_FILE_FAILED);
       }},
      {"rows written without a header",
       [](BinaryTableFile& f, const std::string& p) {
         ASSERT_EQ(f.Open(p.c_str(), OPEN_WRITE), 0);
         EXPECT_EQ(f.WriteRow(0), 0);
         EXPECT_EQ(f.Close(), TABLE_FILE_FAILED);
       }},
      {"opened to read and write in place",
       [](BinaryTableFile& f, const std::string& p) {
         EXPECT_EQ(f.Open(p.c_str(), OPEN_READ | OPEN_WRITE), TABLE_FILE_FAILED);
         EXPECT_FALSE(f.IsOpen());
         EXPECT_EQ(f.WriteDescriptor(), TABLE_FILE_FAILED);
       }},
      {"opened in a mode of no meaning",
       [](BinaryTableFile& f, const std::string& p) {
         EXPECT_EQ(f.Open(p.c_str(), 4), TABLE_FILE_FAILED);
         EXPECT_EQ(f.Open(p.c_str(), 0x80000000u), TABLE_FILE_FAILED);
         EXPECT_FALSE(f.IsOpen());
       }},
      {"written while open for reading",
       [](BinaryTableFile& f, const std::string& p) {
         ASSERT_EQ(f.Open(p.c_str(), OPEN_READ), 0);
         EXPECT_EQ(f.WriteDescriptor(), TABLE_FILE_FAILED);
         EXPECT_EQ(f.WriteRow(0), TABLE_FILE_FAILED);
         EXPECT_EQ(f.Close(), 0);
       }},
      {"read while open for writing",
       [](BinaryTableFile& f, const std::string& p) {
         ASSERT_EQ(f.Open(p.c_str(), OPEN_WRITE), 0);
         EXPECT_EQ(f.ReadDescriptor(), TABLE_FILE_FAILED);
         EXPECT_EQ(f.ReadRows(), TABLE_FILE_FAILED);
         EXPECT_EQ(f.ReadRow(0), TABLE_FILE_FAILED);
         EXPECT_EQ(f.Close(), TABLE_FILE_FAILED);
       }},
      {"missing rows written, the save left unfinished",
       [](BinaryTableFile& f, const std::string& p) {
         ASSERT_EQ(f.Open(p.c_str(), OPEN_WRITE), 0);
         ASSERT_EQ(f.WriteDescriptor(), 0);
         EXPECT_EQ(f.WriteRow(-5), TABLE_FILE_FAILED);
         EXPECT_EQ(f.WriteRow(5000), TABLE_FILE_FAILED);
       }},
      {"a stream opened in a mode of no meaning",
       [](BinaryTableFile& f, const std::string& p) {
         EXPECT_EQ(f.OpenStream(std::fopen(p.c_str(), "r+b"), OPEN_READ | OPEN_WRITE), TABLE_FILE_FAILED);
         EXPECT_FALSE(f.IsOpen());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      BinaryTableFile file;
      file.SetTable(&table);
      c.attack(file, path);
    }
    ASSERT_EQ(table.GetRowCount(), 2000);
    ExpectOldTable();
  }
}

#ifndef _WIN32
// A save that the system stops in the middle (the process killed past 64 KB
// of the new file) leaves the old table as it was, in a directory named as
// a person names it.
TEST_F(SavedTable, SaveKilledMidwayLeavesTheOldTable) {
  const std::filesystem::path profile = dir.Dir() / "Profil Łukasza";
  std::filesystem::create_directory(profile);
  std::filesystem::rename(path, profile / "cnt.dtb");
  path = (profile / "cnt.dtb").string();
  EXPECT_TRUE(file_faults::RunKilledPastFileSize(64 * 1024, [this] {
    DataTable changed;
    FillContacts(changed, "Kraków");
    Save(changed, path);
  }));
  ExpectOldTable();
}
#endif

// The scramble key is the table's own copy: the text it was set from may go.
TEST(TableMisuse, ScrambleKeyOutlivesTheTextItWasSetFrom) {
  ScratchDir dir;
  const std::string path = dir.Path("cfg.dtb");
  DataTable table;
  {
    auto key = std::make_unique<std::string>("K3y-0f-16-bytes!");
    table.SetScrambleKey(key->c_str());
    std::memset(&(*key)[0], 'x', key->size());
  }
  table.Descriptor().SetColumn(0, COL_TEXT | COLF_SCRAMBLED, 0, "Pass");
  table.SetText(table.AddRow(-1), 0, W("tajne hasło").c_str());
  ASSERT_EQ(Save(table, path), 0);
  DataTable loaded;
  loaded.SetScrambleKey("K3y-0f-16-bytes!");
  ASSERT_EQ(Load(path, loaded), 0);
  EXPECT_EQ(CellText(loaded, 0, 0), W("tajne hasło"));
}

}  // namespace

}  // namespace wendax
