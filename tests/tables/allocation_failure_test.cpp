// Running out of memory in the table library: std::bad_alloc passes on to
// whoever runs the command (the plug-in's command runner and the tool report
// it), and what it passes stays as it was. Every allocation of an operation
// is made to fail in turn, until the operation gets through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tables/column_descriptor.h"
#include "tables/data_table.h"

namespace {

// How many allocations succeed before the next one fails; -1: none fails.
long allocationsBeforeFailure = -1;

}  // namespace

// This program's allocations, which fail one at a time on request.
void* operator new(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace wendax {

namespace {

constexpr int32_t kName = 3;     // a COL_STRING column
constexpr int32_t kNumber = 5;   // a COL_INT column
const std::string kOld = "a value longer than any string keeps in itself";
const std::string kNew = "another value, longer still than the one it replaces in the cell";

// A table with a string and a number column and one row.
void Fill(DataTable& table) {
  table.Descriptor().SetColumn(kName, COL_STRING, 0, "name of the string column, long enough to be allocated");
  table.Descriptor().SetColumn(kNumber, COL_INT, 0, "number");
  const int32_t row = table.AddRow(-1);
  table.SetString(row, kName, kOld);
  table.SetInt(row, kNumber, 7);
}

// What a test looks at: the columns, the rows and their cells.
std::string State(DataTable& table) {
  std::string state = "last " + std::to_string(table.LastRowId()) + ";";
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    state += " column " + std::to_string(column.id) + " " + std::to_string(column.type) + " " + column.name + " (" +
             column.defaultValue.Bytes() + ");";
  }
  for (int32_t row = 0; row < table.GetRowCount(); ++row) {
    state += " row " + std::to_string(table.GetRowId(row));
    for (const ColumnDef& column : table.Descriptor().Columns()) {
      const CellView cell = table.GetCell(row, column.id);
      state += cell.present ? " [" + std::string(cell.text, cell.length) + "|" + std::to_string(cell.number) + "]"
                            : " [none]";
    }
    state += ";";
  }
  return state;
}

TEST(AllocationFailure, PassesOnAndLeavesTheTableAsItWas) {
  const struct {
    const char* name;
    std::function<void(DataTable&)> operation;
    bool withoutRows;  // a table's columns are copied over only while no row holds cells
    bool withDefault;  // the string column has a default, which new rows copy
  } cases[] = {
      {"a string stored", [](DataTable& table) { table.SetString(0, kName, kNew); }, false, false},
      {"a text stored into a string cell", [](DataTable& table) { table.SetText(0, kName, kNew.c_str()); }, false,
       false},
      {"a row added", [](DataTable& table) { table.AddRow(-1); }, false, false},
      {"a row added with a default", [](DataTable& table) { table.AddRow(-1); }, false, true},
      {"a column added", [](DataTable& table) {
         table.Descriptor().SetColumn(9, COL_INT, 0, "a further column with a name that is allocated");
       }, false, false},
      {"a column renamed", [](DataTable& table) {
         table.Descriptor().SetColumn(kNumber, COL_INT, 0, "a new name for the number column, allocated too");
       }, false, false},
      {"a column's default changed", [](DataTable& table) {
         table.Descriptor().SetColumn(kName, COL_STRING, ColumnDefault::Text(kNew), "name");
       }, false, true},
      {"the columns copied from another descriptor", [](DataTable& table) {
         DataTable other;
         Fill(other);
         other.Descriptor().SetColumn(kNumber, COL_INT, 0, "the other table's name for the number column");
         table.Descriptor().CopyFrom(other.Descriptor());
       }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    for (long failing = 0; !done && failing < 1000; ++failing) {
      DataTable table;
      Fill(table);
      if (c.withoutRows) table.ClearRows();
      if (c.withDefault) table.Descriptor().SetColumn(kName, COL_STRING, ColumnDefault::Text(kOld), "name");
      const std::string before = State(table);
      allocationsBeforeFailure = failing;
      try {
        c.operation(table);
        // Fewer allocations than the one armed: nothing failed, and the
        // operation is done. Otherwise an allocation failed and no one heard.
        done = allocationsBeforeFailure != -1;
        EXPECT_TRUE(done) << "allocation " << failing << " failed without a word";
      } catch (const std::bad_alloc&) {
        EXPECT_EQ(State(table), before) << "after allocation " << failing;
      }
      allocationsBeforeFailure = -1;
      if (done) {
        EXPECT_NE(State(table), before);
      }
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace

}  // namespace wendax
