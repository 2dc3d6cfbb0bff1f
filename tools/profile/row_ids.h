// Row ids as the user types them on the command line (--select, --rows):
// in the form `show` prints them (2) or in the one documents carry
// (1073741826).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool_result.h"

namespace wendax {

class DataTable;

// One id of a list, as typed and as the table knows it (with ROWID_FLAG).
struct TypedRowId {
  std::string typed;
  int32_t id;
};

// Parses a comma-separated list of row ids ("2, 5,1073741829"). Blanks around
// an item are ignored, as are empty items ("2,,5", a trailing comma) and an
// id that names a row already in the list (in either form): each row is in the
// list once, where it first appears. An id below ROWID_FLAG (0x40000000) is a
// plain row id and gets the flag. Fails, the text saying why, for a list
// without any id, or an item that is not a number from 1 to 0x7FFFFFFF.
Result ParseRowIdList(const std::string& text, std::vector<TypedRowId>& ids);

// The flagged ids of the list, in its order.
std::vector<int32_t> FlaggedIds(const std::vector<TypedRowId>& ids);

// The items of the list that name no row of table, as typed, ", " separated;
// empty when every one names a row.
std::string MissingRowIds(const DataTable& table, const std::vector<TypedRowId>& ids);

}  // namespace wendax
