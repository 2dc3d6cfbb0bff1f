// A table's contents as plain values: its columns and, row by row, every
// cell as bytes. Used to tell what an import changed (and to show it), to
// print a table file, and by the tests to compare two tables cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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

// What a run changes in a table, kept as it goes: the rows it writes to
// and, of each cell that a write changed, the bytes it held before the
// first such write; and the rows it adds. From these come snapshots of the
// rows written to and added, before and after, without a copy of every row
// of a large table, as long as every write is announced (Writes, then
// Wrote) and nothing else changes the table.
class RowsBefore {
 public:
  // Before a write to the cell of column at position: answers whether the
  // write is to be told (Wrote) with the cell's bytes as they are now
  // (before); false for a row the run added, and for no such row or column.
  bool Writes(DataTable& table, int32_t position, int32_t column, std::string& before);
  // After that write: the cell's bytes before it are kept when it changed
  // them, unless the cell was changed before.
  void Wrote(DataTable& table, int32_t position, int32_t column, std::string before);
  // The row with that id (flagged or not) was added by the run.
  void NoteAdded(int32_t id);

  // The columns of table and, in the table's order, the rows written to as
  // they stood (before) and as they stand now with the added ones (after):
  // compared and reported as snapshots of the whole table would be, with
  // the rows that were not written to left out of both. What is kept is
  // handed over: a second call has nothing.
  //
  // With `changesOnly` (for a report that shows no values), a row holds
  // only the cells the run changed and, of an added row, the scrambled ones;
  // its other cells are empty in both, unless its id is in wholeRows. When
  // wholeRows is empty, the columns that are empty in every row of both are
  // left out of both. Compared, they tell the same rows changed, the same
  // cells and the same scrambled columns.
  void Snapshots(DataTable& table, TableSnapshot& before, TableSnapshot& after, bool changesOnly = false,
                 const std::unordered_set<int32_t>& wholeRows = {});

 private:
  struct Changed {
    int32_t column;
    std::string before;
  };
  // Whether the row with that (unflagged) id was added by the run.
  bool Added(int32_t id) const;
  std::unordered_map<int32_t, std::vector<Changed>> written_;  // by row id
  std::vector<int32_t> added_;  // the ids of the rows added, ascending
};

// True when both have the same columns (id, type, name, in order) and the
// same rows (id, flags and every cell, in order).
bool operator==(const TableSnapshot::Column& a, const TableSnapshot::Column& b);
bool operator==(const TableSnapshot::Row& a, const TableSnapshot::Row& b);
bool operator==(const TableSnapshot& a, const TableSnapshot& b);
inline bool operator!=(const TableSnapshot& a, const TableSnapshot& b) { return !(a == b); }

}  // namespace wendax
