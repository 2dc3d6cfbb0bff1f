// A table's contents as plain values: its columns and, row by row, every
// cell as bytes. Used to tell what an import changed (and to show it), to
// print a table file, and by the tests to compare two tables cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wendax {

class DataTable;
struct ColumnDef;

// One cell as bytes: a COL_INT or COL_INT64 cell in signed decimal, a
// COL_TEXT or COL_STRING cell its text, a COL_BINARY cell its bytes; a
// missing cell, and a cell of any other kind, the empty text. position is a
// row position of table.
std::string CellBytes(DataTable& table, int32_t position, const ColumnDef& column);

struct TableSnapshot {
  struct Column {
    int32_t id;
    uint32_t type;
    std::string name;
  };
  struct Row {
    int32_t id;      // without the row id flag
    uint32_t flags;
    std::vector<std::string> cells;  // by column index, as CellBytes gives them
  };
  std::vector<Column> columns;
  std::vector<Row> rows;

  // The index of the column with that id, or -1.
  int32_t ColumnIndex(int32_t id) const;
  // The position of the row with that id (without the flag), or -1.
  int32_t RowPosition(int32_t id) const;
};

// The columns and rows of table as they stand now.
TableSnapshot TakeSnapshot(DataTable& table);

// True when both have the same columns (id, type, name, in order) and the
// same rows (id, flags and every cell, in order).
bool operator==(const TableSnapshot::Column& a, const TableSnapshot::Column& b);
bool operator==(const TableSnapshot::Row& a, const TableSnapshot::Row& b);
bool operator==(const TableSnapshot& a, const TableSnapshot& b);
inline bool operator!=(const TableSnapshot& a, const TableSnapshot& b) { return !(a == b); }

}  // namespace wendax
