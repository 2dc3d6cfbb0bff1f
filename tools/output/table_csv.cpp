/*
 * Turns text fields into CSV records, and the chosen rows and columns of a table into such
 * records. One test, CsvFormulaStart, decides both when a single quote is put before a field and
 * when one is taken off, so UnprotectedCsvField gives back exactly what ProtectedCsvField was
 * given. WriteTableCsv makes each cell UTF-8 text and leaves guarding and quoting to CsvRecord.
 */
#include "output/table_csv.h"

#include "output/cell_format.h"
#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"

namespace wendax {

size_t CsvFormulaStart(std::string_view field) {
  const size_t start = field.find_first_not_of('\'');
  // Empty, or single quotes alone: nothing follows that could be a formula.
  if (start == std::string_view::npos) return std::string_view::npos;
  const char c = field[start];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r' ? start : std::string_view::npos;
}

std::string ProtectedCsvField(const std::string& field) {
  return CsvFormulaStart(field) == std::string::npos ? field : "'" + field;
}

std::string UnprotectedCsvField(const std::string& field) {
  const size_t start = CsvFormulaStart(field);
  // At 0 no quote stands before the sign, so "=1" was never protected and stays.
  return start == std::string::npos || start == 0 ? field : field.substr(1);
}

std::string CsvRecord(const std::vector<std::string>& fields, const std::vector<bool>& asWritten) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    // Places beyond the end of asWritten are protected, so an empty vector protects the whole
    // record.
    const std::string field = i < asWritten.size() && asWritten[i] ? fields[i] : ProtectedCsvField(fields[i]);
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      record += field;
      continue;
    }
    record += '"';
    for (char c : field) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  record += "\r\n";
  return record;
}

void WriteTableCsv(std::ostream& out, DataTable& table, const std::vector<int32_t>& positions,
                   const std::vector<const ColumnDef*>& columns,
                   const std::function<bool(const ColumnDef&, const std::string&)>& hidden) {
  std::vector<std::string> fields = {"id"};
  for (const ColumnDef* column : columns) fields.push_back(ColumnLabel(column->name, column->id));
  out << CsvRecord(fields);
  for (int32_t position : positions) {
    fields.assign(1, std::to_string(table.Row(position)->Id()));
    for (const ColumnDef* column : columns) {
      const std::string bytes = CellBytes(table, position, *column);
      const uint32_t kind = column->type & COL_KIND_MASK;
      fields.push_back(hidden(*column, bytes) ? std::string()
                       : kind == COL_BINARY   ? HexBytes(bytes)
                                              : Cp1250ToUtf8(bytes));
    }
    // Number cells are protected too: -5 goes out as '-5.
    out << CsvRecord(fields);
  }
}

}  // namespace wendax
