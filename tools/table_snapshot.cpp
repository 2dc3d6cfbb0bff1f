/*
 * Copies a table's columns and rows into plain values that can be compared after the table has
 * changed. TakeSnapshot copies everything. RowsBefore copies only the rows about to change: Keep
 * is called before an edit and NoteAdded for a new row, and Snapshots then builds a matching
 * before and after. Cells are stored as bytes in column order, so a cell's place in its row is the
 * index of its column.
 */
#include "table_snapshot.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "tables/column_descriptor.h"
#include "tables/data_table.h"

namespace wendax {

// A missing value and an empty one both give "", so a snapshot does not tell them apart.
std::string CellBytes(DataTable& table, int32_t position, const ColumnDef& column) {
  switch (column.type & COL_KIND_MASK) {
    case COL_TEXT: {
      // The table's own text, read in place (size 0) and copied once.
      ValueRecord record{};
      record.type = COL_TEXT;
      record.text = nullptr;
      record.size = 0;
      if (!table.GetTypedValue(position, column.id, record) || record.text == nullptr) return "";
      return std::string(record.text);
    }
    case COL_INT:
    case COL_INT64: {
      ValueRecord record{};
      record.type = COL_TEXT;
      record.text = nullptr;
      // Unlike the text case above, the copy belongs to this function and has to be freed once it
      // is in the string.
      record.size = -1;  // a malloc copy, whatever the kind
      if (!table.GetTypedValue(position, column.id, record) || record.text == nullptr) return "";
      std::string text(record.text);
      std::free(record.text);
      return text;
    }
    case COL_STRING: {
      const CellView cell = table.GetCell(position, column.id);
      // Built with its length, so zero bytes inside the value are kept.
      return std::string(cell.text, cell.length);
    }
    case COL_BINARY: {
      const BinaryValue bytes = table.GetBinary(position, column.id);
      return bytes.data != nullptr ? std::string(reinterpret_cast<const char*>(bytes.data), bytes.size)
                                   : std::string();
    }
    default:
      return "";
  }
}

// Returns the index that also selects the cell in each row, or -1 for an unknown id.
int32_t TableSnapshot::ColumnIndex(int32_t id) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

// The place within this snapshot, which may hold only some of the table's rows; -1 if the row is
// not in it.
int32_t TableSnapshot::RowPosition(int32_t id) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

namespace {

std::vector<TableSnapshot::Column> Columns(DataTable& table) {
  std::vector<TableSnapshot::Column> columns;
  for (const ColumnDef& column : table.Descriptor().Columns()) columns.push_back({column.id, column.type, column.name});
  return columns;
}

TableSnapshot::Row RowAt(DataTable& table, int32_t position) {
  // The position must be valid; Keep and the loops over GetRowCount see to that.
  const DataRow& row = *table.Row(position);
  TableSnapshot::Row copy{row.Id(), row.Flags(), {}};
  copy.cells.reserve(table.Descriptor().Columns().size());
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    copy.cells.push_back(CellBytes(table, position, column));
  }
  return copy;
}

}  // namespace

TableSnapshot TakeSnapshot(DataTable& table) {
  TableSnapshot snapshot;
  snapshot.columns = Columns(table);
  const int32_t count = table.GetRowCount();
  snapshot.rows.reserve(static_cast<size_t>(count));
  for (int32_t position = 0; position < count; ++position) snapshot.rows.push_back(RowAt(table, position));
  return snapshot;
}

// Must run before the row is changed. Only the first call for a row copies it, so later edits do
// not overwrite the earliest state.
void RowsBefore::Keep(DataTable& table, int32_t position) {
  if (position < 0 || position >= table.GetRowCount()) return;
  const int32_t id = table.Row(position)->Id();
  // lastKept_ is a shortcut for repeated edits of one row. The insert stands last because it
  // records the id, which must not happen for added rows: they have no earlier state.
  if (id == lastKept_ || added_.count(id) != 0 || !keptIds_.insert(id).second) return;
  lastKept_ = id;
  kept_.push_back(RowAt(table, position));
}

// Without the flag, the id compares equal to what Row()->Id() gives in Keep and Snapshots.
void RowsBefore::NoteAdded(int32_t id) { added_.insert(id & ~ROWID_FLAG); }

// Rows come out in the table's present order, not the order of the Keep calls. With 7 and 3 kept,
// 9 added and the table at 3, 5, 7, 9, before gets 3, 7 and after gets 3, 7, 9.
void RowsBefore::Snapshots(DataTable& table, TableSnapshot& before, TableSnapshot& after) {
  before = TableSnapshot();
  after = TableSnapshot();
  // Both sides get the present columns, so the columns must not change between the first Keep and
  // this call.
  before.columns = after.columns = Columns(table);
  std::unordered_map<int32_t, size_t> keptAt;
  keptAt.reserve(kept_.size());
  for (size_t i = 0; i < kept_.size(); ++i) keptAt.emplace(kept_[i].id, i);
  before.rows.reserve(kept_.size());
  after.rows.reserve(kept_.size() + added_.size());
  const int32_t count = table.GetRowCount();
  for (int32_t position = 0; position < count; ++position) {
    const int32_t id = table.Row(position)->Id();
    const auto kept = keptAt.find(id);
    if (kept == keptAt.end() && added_.count(id) == 0) continue;
    // Moving is fine because keptIds_ lets each id in once and kept_ is cleared below.
    if (kept != keptAt.end()) before.rows.push_back(std::move(kept_[kept->second]));
    after.rows.push_back(RowAt(table, position));
  }
  kept_.clear();
  keptIds_.clear();
  added_.clear();
  // If this kept its old value, the next round's first Keep of that row would return without a
  // copy.
  lastKept_ = -1;
}

bool operator==(const TableSnapshot::Column& a, const TableSnapshot::Column& b) {
  return a.id == b.id && a.type == b.type && a.name == b.name;
}

bool operator==(const TableSnapshot::Row& a, const TableSnapshot::Row& b) {
  return a.id == b.id && a.flags == b.flags && a.cells == b.cells;
}

// Order counts: the same rows in another order are unequal. Cells are compared by place, which
// makes sense because the columns are compared first.
bool operator==(const TableSnapshot& a, const TableSnapshot& b) {
  return a.columns == b.columns && a.rows == b.rows;
}

}  // namespace wendax
