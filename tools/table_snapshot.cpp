#include "table_snapshot.h"

#include <cstdlib>

#include "tables/column_descriptor.h"
#include "tables/data_table.h"

namespace wendax {

std::string CellBytes(DataTable& table, int32_t position, const ColumnDef& column) {
  switch (column.type & COL_KIND_MASK) {
    case COL_INT:
    case COL_TEXT:
    case COL_INT64: {
      ValueRecord record{};
      record.type = COL_TEXT;
      record.text = nullptr;
      record.size = -1;  // a malloc copy, whatever the kind
      if (!table.GetTypedValue(position, column.id, record) || record.text == nullptr) return "";
      std::string text(record.text);
      std::free(record.text);
      return text;
    }
    case COL_STRING: {
      const CellView cell = table.GetCell(position, column.id);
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

TableSnapshot TakeSnapshot(DataTable& table) {
  TableSnapshot snapshot;
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    snapshot.columns.push_back({column.id, column.type, column.name});
  }
  const int32_t count = table.GetRowCount();
  snapshot.rows.reserve(static_cast<size_t>(count));
  for (int32_t position = 0; position < count; ++position) {
    const DataRow& row = *table.Row(position);
    TableSnapshot::Row copy{row.Id(), row.Flags(), {}};
    copy.cells.reserve(table.Descriptor().Columns().size());
    for (const ColumnDef& column : table.Descriptor().Columns()) {
      copy.cells.push_back(CellBytes(table, position, column));
    }
    snapshot.rows.push_back(std::move(copy));
  }
  return snapshot;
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
