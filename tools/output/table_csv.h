// The tool's one CSV writer: records (RFC 4180, UTF-8), and rows of a table
// as CSV (a header of column names, first the row id): what `wendax show
// --csv` prints and `wendax export contacts --format csv` writes, so that a
// spreadsheet's edit comes back by the same names.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace wendax {

class DataTable;
struct ColumnDef;

// One CSV record (RFC 4180) of UTF-8 fields, ending in CR LF: a field with a
// comma, a quote, a CR or an LF is quoted, its quotes doubled.
std::string CsvRecord(const std::vector<std::string>& fields);

// Writes the header ("id" and the columns' names) and one record per row
// position: the row id, then each cell (texts in UTF-8, binary cells as
// hexadecimal digits). A cell for which hidden answers true is written
// empty.
void WriteTableCsv(std::ostream& out, DataTable& table, const std::vector<int32_t>& positions,
                   const std::vector<const ColumnDef*>& columns,
                   const std::function<bool(const ColumnDef&, const std::string&)>& hidden);

}  // namespace wendax
