// Small helpers that set up the host stand-in for the import tests: columns,
// rows, and a trace of the calls that an import makes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_standin.h"
#include "tables/column_descriptor.h"

namespace wendax {

struct TestColumn {
  int32_t id;
  uint32_t type;
  const char* name;  // null for a nameless column
};

inline void AddColumns(HostStandIn& host, int32_t table, const std::vector<TestColumn>& columns) {
  for (const TestColumn& column : columns) {
    host.Table(table)->descriptor.SetColumn(column.id, column.type, 0, column.name);
  }
}

// Appends one row holding the given texts (by column id, all COL_TEXT
// columns) and answers its flagged row id.
inline int32_t AddTextRow(HostStandIn& host, int32_t table, const std::map<int32_t, std::string>& cells) {
  DataTable& data = *host.Table(table);
  const int32_t position = data.AddRow(-1);
  for (const auto& cell : cells) data.SetText(position, cell.first, cell.second.c_str());
  return data.GetRowId(position);
}

// The text of a cell as the host hands it out.
inline std::string CellText(HostStandIn& host, int32_t table, int32_t row, int32_t column) {
  ValueRecord value{};
  value.type = 1;
  host.GetValue(table, row, column, &value);
  return value.text != nullptr ? value.text : "";
}

// The recorded calls that change or tell something, one line each:
// messages ("msg <id> <p1> <text>"; p1 only for HM_CONTACT_CHANGED),
// ColumnType and SetValue ("set <row> <column> <text>"). Reads and lookups
// are left out.
inline std::vector<std::string> Trace(const HostStandIn& host) {
  std::vector<std::string> lines;
  for (const HostEvent& event : host.Events()) {
    switch (event.call) {
      case HostCall::Message:
        if (event.id == HM_CONTACT_CHANGED) {
          lines.push_back("msg " + std::to_string(event.id) + " " + std::to_string(event.args[0]));
        } else {
          lines.push_back("msg " + std::to_string(event.id) + (event.text.empty() ? "" : " " + event.text));
        }
        break;
      case HostCall::ColumnType:
        lines.push_back("type " + std::to_string(event.args[1]));
        break;
      case HostCall::SetValue:
        lines.push_back("set " + std::to_string(event.args[1]) + " " + std::to_string(event.args[2]) +
                        " " + event.text);
        break;
      default:
        break;
    }
  }
  return lines;
}

}  // namespace wendax
