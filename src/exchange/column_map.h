// The per-column record and the ordered column map that the export and the
// import build for one run. The map is iterated in ascending column id.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace wendax {

struct ColumnInfo {
  std::string name;      // export: the escaped name; import: the document's name
  int32_t type = 0;      // export: the type word; import: the document's type attribute
  uint8_t desc = 0;
  int8_t key = 0;        // key level 1..3 for contact matching; anything else: no key
  uint8_t required = 0;
  uint8_t encoded = 0;   // export: cells written base64-encoded
  bool accepted = true;  // import: the column's cells are imported
  int32_t id = 0;        // import: the host's column id
};

using ColumnMap = std::map<int32_t, ColumnInfo>;

}  // namespace wendax
