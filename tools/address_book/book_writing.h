// The pieces the exports of cards and CSV write with: a contact's values read
// in place from the table, and appended as UTF-8 (escaped for a card, or as
// a CSV field) straight to the export's buffer, so that no text is made per
// value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/data_table.h"

namespace wendax {

class DocumentFile;

// The cells of the rows of a table in a few columns, read in place: each
// value as the bytes CellBytes gives (Windows-1250 texts, numbers in
// decimal), borrowed until the next read of the same column or a change of
// the table. Columns are looked up once.
class CellReader {
 public:
  // columns: the table's columns to read (any may be null: read as empty).
  CellReader(DataTable& table, const std::vector<const ColumnDef*>& columns);
  // The value of the row at position in columns[index].
  std::string_view Value(int32_t position, size_t index);

 private:
  struct Column {
    const ColumnDef* def;
    uint32_t kind;
    DataTable::TextColumn text;
    std::string binary;  // a binary cell's bytes, kept while they are borrowed
    char number[DataTable::kCellTextSize];
  };
  DataTable& table_;
  std::vector<Column> columns_;
};

// Whether bytes (Windows-1250) hold a byte the code page leaves without a
// character (0x81, 0x83, 0x88, 0x90, 0x98); answers the first, or 0.
unsigned char ByteWithoutCharacter(std::string_view bytes);

// Appends the UTF-8 form of Windows-1250 bytes (as Cp1250ToUtf8 gives it).
void AppendCp1250AsUtf8(std::string& out, std::string_view cp1250);

// Appends a text as a card's text value: backslash, comma and semicolon
// escaped, every line break (CR LF, LF or CR) written "\n"; Of: a
// Windows-1250 text, in UTF-8.
void AppendVcardText(std::string& out, std::string_view utf8);
void AppendVcardTextOf(std::string& out, std::string_view cp1250);

// Appends a Windows-1250 value as one CSV field in UTF-8, as CsvRecord writes
// it: protected from a spreadsheet (ProtectedCsvField) unless asWritten,
// quoted when it holds a comma, a quote, a CR or an LF.
void AppendCsvFieldOf(std::string& out, std::string_view cp1250, bool asWritten = false);

// Writes into out, row by row, the rows at positions of table as CSV in the
// table's own columns, byte for byte as WriteTableCsv writes them with
// nothing hidden: a header ("id" and the columns' names), then per row its
// id and each cell (texts in UTF-8, binary cells as hexadecimal digits).
void WriteOwnCsv(DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                 const std::vector<const ColumnDef*>& columns);

}  // namespace wendax
