// Setting up a profile host's tables in a test: columns, rows, and the text
// of a cell as the host hands it out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/profile_host.h"
#include "tables/column_descriptor.h"

namespace wendax {

namespace test_support {

struct TestColumn {
  int32_t id;
  uint32_t type;
  const char* name;  // null for a nameless column
};

inline void AddColumns(ProfileHost& host, int32_t table, const std::vector<TestColumn>& columns) {
  for (const TestColumn& column : columns) {
    host.Table(table)->Descriptor().SetColumn(column.id, column.type, 0, column.name);
  }
}

// Appends one row holding the given texts (by column id, all COL_TEXT
// columns) and answers its flagged row id. id: as DataTable::AddRow takes it
// (-1: the next id the table hands out).
inline int32_t AddTextRow(ProfileHost& host, int32_t table, const std::map<int32_t, std::string>& cells,
                          int32_t id = -1) {
  DataTable& data = *host.Table(table);
  const int32_t position = data.AddRow(id);
  for (const auto& cell : cells) data.SetText(position, cell.first, cell.second.c_str());
  return data.GetRowId(position);
}

// The text of a cell as the host hands it out (GetValue, type 1).
inline std::string CellText(ProfileHost& host, int32_t table, int32_t row, int32_t column) {
  ValueRecord value{};
  value.type = COL_TEXT;
  host.GetValue(table, row, column, &value);
  return value.text != nullptr ? value.text : "";
}

}  // namespace test_support

}  // namespace wendax
