// The tool's one CSV writer: records (RFC 4180, UTF-8), and rows of a table
// as CSV (a header of column names, first the row id): what `wendax show
// --csv` prints and `wendax export contacts --format csv` writes, so that a
// spreadsheet's edit comes back by the same names.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wendax {

class DataTable;
struct ColumnDef;

// A field that a spreadsheet would take for a formula (it starts with "=",
// "+", "-", "@", a tab or a CR, after any single quotes) with one single quote
// before it, which makes a spreadsheet show it as text and never run it; any
// other field as it is.
std::string ProtectedCsvField(const std::string& field);

// Where a field's text starts behind its single quotes when a spreadsheet
// would take what follows for a formula (the rule ProtectedCsvField keeps);
// npos otherwise. The signs are the same bytes in UTF-8 and Windows-1250.
size_t CsvFormulaStart(std::string_view field);

// A field as it was before ProtectedCsvField: one or more single quotes and
// then one of those characters lose one quote; "'=1" is "=1", "''=1" is "'=1".
std::string UnprotectedCsvField(const std::string& field);

// One CSV record (RFC 4180) of UTF-8 fields, ending in CR LF: each field
// protected (ProtectedCsvField) unless asWritten says otherwise for its
// place; a field with a comma, a quote, a CR or an LF is quoted, its quotes
// doubled.
std::string CsvRecord(const std::vector<std::string>& fields, const std::vector<bool>& asWritten = {});

// Writes the header ("id" and the columns' names) and one record per row
// position: the row id, then each cell (texts in UTF-8, binary cells as
// hexadecimal digits). A cell for which hidden answers true is written
// empty.
void WriteTableCsv(std::ostream& out, DataTable& table, const std::vector<int32_t>& positions,
                   const std::vector<const ColumnDef*>& columns,
                   const std::function<bool(const ColumnDef&, const std::string&)>& hidden);

}  // namespace wendax
