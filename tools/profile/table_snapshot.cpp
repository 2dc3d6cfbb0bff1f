/*
 * Copies table cells out as bytes and builds before-and-after snapshots of the rows a run touched.
 * Around each write, RowsBefore::Writes hands the caller the cell's bytes, the caller writes, and
 * Wrote keeps those bytes if the cell really changed; NoteAdded records new rows. Snapshots then
 * walks the table once, copies those rows as they stand and puts the kept bytes back into the
 * earlier copy. The notes go by row id, not by position, so they still fit when rows have moved in
 * between.
 */
#include "profile/table_snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "tables/column_descriptor.h"
#include "tables/data_table.h"

namespace wendax {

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
      record.size = -1;  // a malloc copy, whatever the kind
      if (!table.GetTypedValue(position, column.id, record) || record.text == nullptr) return "";
      std::string text(record.text);
      // This copy belongs to the caller, unlike the COL_TEXT one above, which is the table's own
      // and must not be freed.
      std::free(record.text);
      return text;
    }
    case COL_STRING: {
      const CellView cell = table.GetCell(position, column.id);
      // Built from the length, so a zero byte inside the text is kept; a COL_TEXT cell ends at its
      // first one.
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

int32_t TableSnapshot::ColumnIndex(int32_t id) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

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
  const DataRow& row = *table.Row(position);
  TableSnapshot::Row copy{row.Id(), row.Flags(), {}};
  copy.cells.reserve(table.Descriptor().Columns().size());
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    // A missing cell still adds an empty entry, which keeps the cell index equal to the column
    // index.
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

namespace {

const ColumnDef* ColumnById(DataTable& table, int32_t id) {
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if (column.id == id) return &column;
  }
  return nullptr;
}

}  // namespace

bool RowsBefore::Writes(DataTable& table, int32_t position, int32_t column, std::string& before) {
  if (position < 0 || position >= table.GetRowCount()) return false;
  const int32_t id = table.Row(position)->Id();
  const ColumnDef* def = ColumnById(table, column);
  // An added row has no earlier state to compare with, so its writes are not tracked.
  if (def == nullptr || Added(id)) return false;
  // Creates the row's entry even if the write turns out to change nothing; such a row then appears
  // in both snapshots with equal cells.
  written_[id];
  before = CellBytes(table, position, *def);
  return true;
}

void RowsBefore::Wrote(DataTable& table, int32_t position, int32_t column, std::string before) {
  const ColumnDef* def = ColumnById(table, column);
  if (def == nullptr || position < 0 || position >= table.GetRowCount()) return;
  // Compares bytes, so a write of the same value is no change, nor is one from a missing cell to
  // an empty text, as both read as empty.
  if (CellBytes(table, position, *def) == before) return;
  std::vector<Changed>& changed = written_[table.Row(position)->Id()];
  for (const Changed& cell : changed) {
    // Only the first change counts. If a cell goes from A to B to C, the first write stores A and
    // the second stops here, so B is never kept.
    if (cell.column == column) return;
  }
  changed.push_back({column, std::move(before)});
}

void RowsBefore::NoteAdded(int32_t id) {
  // Row ids in the table come without the flag, and Added compares with those.
  id &= ~ROWID_FLAG;
  // A host hands out ids one after another: each usually goes last.
  if (added_.empty() || id > added_.back()) {
    added_.push_back(id);
    return;
  }
  const auto at = std::lower_bound(added_.begin(), added_.end(), id);
  // The iterator can't be the end, because id is not above the last element here. With 3, 5 and 9
  // kept, 7 finds 9 and goes in before it, while 5 finds itself and is not added twice.
  if (*at != id) added_.insert(at, id);
}

// Relies on added_ being in ascending order, which NoteAdded keeps up.
bool RowsBefore::Added(int32_t id) const { return std::binary_search(added_.begin(), added_.end(), id); }

void RowsBefore::Snapshots(DataTable& table, TableSnapshot& before, TableSnapshot& after, bool changesOnly,
                           const std::unordered_set<int32_t>& wholeRows) {
  before = TableSnapshot();
  after = TableSnapshot();
  before.rows.reserve(written_.size());
  after.rows.reserve(written_.size() + added_.size());
  // Without values, and with no row kept whole, only the columns that can
  // hold a change are kept (those changed in some row, and the scrambled
  // ones where rows were added): the others would be empty in every row.
  std::vector<ColumnDef> columns = table.Descriptor().Columns();
  // A row kept whole needs a value for every column, so the columns are narrowed only when there
  // is no such row.
  if (changesOnly && wholeRows.empty()) {
    std::unordered_set<int32_t> changed;
    for (const auto& row : written_) {
      for (const Changed& cell : row.second) changed.insert(cell.column);
    }
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [&](const ColumnDef& column) {
                                   return changed.count(column.id) == 0 &&
                                          (added_.empty() || (column.type & COLF_SCRAMBLED) == 0);
                                 }),
                  columns.end());
  }
  for (const ColumnDef& column : columns) before.columns.push_back({column.id, column.type, column.name});
  after.columns = before.columns;
  const int32_t count = table.GetRowCount();
  // Goes by the rows the table has now: a row written to and since removed appears in neither
  // snapshot.
  for (int32_t position = 0; position < count; ++position) {
    const DataRow& row = *table.Row(position);
    const int32_t id = row.Id();
    const auto written = written_.find(id);
    if (written == written_.end() && !Added(id)) continue;
    if (!changesOnly || wholeRows.count(id) != 0) {
      after.rows.push_back(RowAt(table, position));
    } else {
      // The changed cells (of an added row: the scrambled ones) alone.
      TableSnapshot::Row cells{id, row.Flags(), std::vector<std::string>(columns.size())};
      for (size_t c = 0; c < columns.size(); ++c) {
        bool wanted = written == written_.end() && (columns[c].type & COLF_SCRAMBLED) != 0;
        if (written != written_.end()) {
          for (const Changed& cell : written->second) wanted = wanted || cell.column == columns[c].id;
        }
        if (wanted) cells.cells[c] = CellBytes(table, position, columns[c]);
      }
      after.rows.push_back(std::move(cells));
    }
    // An added row did not exist before, so it stays in the later snapshot only.
    if (written == written_.end()) continue;
    // As it stood: as it stands, but for the cells the run changed.
    before.rows.push_back(after.rows.back());
    for (Changed& cell : written->second) {
      const int32_t index = before.ColumnIndex(cell.column);
      // The kept bytes are moved out, which leaves written_ without usable values; that is why it
      // is cleared below. The index is -1 for a column that is no longer in the table.
      if (index >= 0) before.rows.back().cells[static_cast<size_t>(index)] = std::move(cell.before);
    }
  }
  written_.clear();
  // Swapping with an empty vector also gives the memory back, which clear() would not promise.
  std::vector<int32_t>().swap(added_);
}

bool operator==(const TableSnapshot::Column& a, const TableSnapshot::Column& b) {
  return a.id == b.id && a.type == b.type && a.name == b.name;
}

bool operator==(const TableSnapshot::Row& a, const TableSnapshot::Row& b) {
  return a.id == b.id && a.flags == b.flags && a.cells == b.cells;
}

bool operator==(const TableSnapshot& a, const TableSnapshot& b) {
  return a.columns == b.columns && a.rows == b.rows;
}

}  // namespace wendax
