// A table's contents as plain values: its columns and, row by row, every
// cell as bytes. Used to tell what an import changed (and to show it), to
// print a table file, and by the tests to compare two tables cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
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

// The rows that a run changes, each kept as it stood just before its first
// change, and the rows it adds: what tells the change apart, without a copy
// of every row of a large table. Rows that are neither kept nor added are
// the same before and after, as long as every change of a row is announced
// by Keep before it is made.
class RowsBefore {
 public:
  // Keeps the row at position of table as it stands now, unless it is kept
  // already or was added.
  void Keep(DataTable& table, int32_t position);
  // The row with that id (flagged or not) was added by the run.
  void NoteAdded(int32_t id);

  // The columns of table and the kept rows as they stood (before), and the
  // same rows with the added ones as they stand now (after), both in the
  // table's order: compared and reported as snapshots of the whole table
  // would be, with the rows that did not change left out of both. The kept
  // rows are handed over: a second call has none.
  void Snapshots(DataTable& table, TableSnapshot& before, TableSnapshot& after);

 private:
  std::vector<TableSnapshot::Row> kept_;
  std::unordered_set<int32_t> keptIds_;
  std::unordered_set<int32_t> added_;
  int32_t lastKept_ = -1;  // the id kept last: a row's cells are set one after another
};

// True when both have the same columns (id, type, name, in order) and the
// same rows (id, flags and every cell, in order).
bool operator==(const TableSnapshot::Column& a, const TableSnapshot::Column& b);
bool operator==(const TableSnapshot::Row& a, const TableSnapshot::Row& b);
bool operator==(const TableSnapshot& a, const TableSnapshot& b);
inline bool operator!=(const TableSnapshot& a, const TableSnapshot& b) { return !(a == b); }

}  // namespace wendax
