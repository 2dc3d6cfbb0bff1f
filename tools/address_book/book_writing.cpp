#include "address_book/book_writing.h"

#include <array>
#include <charconv>

#include "export/document_file.h"
#include "output/cell_format.h"
#include "output/table_csv.h"

#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// The UTF-8 form of one Windows-1250 byte: one to three bytes.
struct Utf8OfByte {
  uint8_t size;
  char bytes[3];
};

constexpr std::array<Utf8OfByte, 256> MakeUtf8Table() {
  std::array<Utf8OfByte, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    Utf8OfByte& entry = table[static_cast<size_t>(byte)];
    if (byte < 0x80) {
      entry.size = 1;
      entry.bytes[0] = static_cast<char>(byte);
      continue;
    }
    // The five bytes without a character as Cp1250ToUtf8 writes them.
    const uint32_t code = kCp1250HighHalf[byte - 0x80] != 0 ? kCp1250HighHalf[byte - 0x80] : 0xFFFD;
    if (code < 0x800) {
      entry.size = 2;
      entry.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
      entry.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      entry.size = 3;
      entry.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
      entry.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      entry.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return table;
}

constexpr std::array<Utf8OfByte, 256> kUtf8Of = MakeUtf8Table();

// Appends the UTF-8 form of one byte from 0x80 up.
inline void AppendHighByte(std::string& out, unsigned char byte) {
  const Utf8OfByte& utf8 = kUtf8Of[byte];
  out.append(utf8.bytes, utf8.size);
}

// Where a field's text starts behind its single quotes, when a spreadsheet
// would take what follows for a formula; npos otherwise (as the CSV writer
// decides it on the field's UTF-8 form: the signs are the same bytes here).
bool LooksLikeFormula(std::string_view field) {
  const size_t start = field.find_first_not_of('\'');
  if (start == std::string_view::npos) return false;
  const char c = field[start];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

CellReader::CellReader(DataTable& table, const std::vector<const ColumnDef*>& columns) : table_(table) {
  columns_.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    Column& column = columns_[i];
    column.def = columns[i];
    column.kind = columns[i] != nullptr ? columns[i]->type & COL_KIND_MASK : COL_BINARY + 1;
    if (column.kind == COL_TEXT || column.kind == COL_INT || column.kind == COL_INT64) {
      column.text = table.PrepareTextColumn(columns[i]->id);
    }
  }
}

std::string_view CellReader::Value(int32_t position, size_t index) {
  Column& column = columns_[index];
  switch (column.kind) {
    case COL_TEXT:
    case COL_INT:
    case COL_INT64:
      return table_.CellText(*table_.Row(position), column.text, column.number);
    case COL_STRING: {
      const CellView cell = table_.GetCell(position, column.def->id);
      return cell.text != nullptr ? std::string_view(cell.text, cell.length) : std::string_view();
    }
    case COL_BINARY:
      column.binary = CellBytes(table_, position, *column.def);
      return column.binary;
    default:
      return std::string_view();
  }
}

unsigned char ByteWithoutCharacter(std::string_view bytes) {
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && kCp1250HighHalf[byte - 0x80] == 0) return byte;
  }
  return 0;
}

void AppendCp1250AsUtf8(std::string& out, std::string_view cp1250) {
  size_t i = 0;
  while (i < cp1250.size()) {
    // A run of bytes below 0x80 is copied whole.
    size_t end = i;
    while (end < cp1250.size() && static_cast<unsigned char>(cp1250[end]) < 0x80) ++end;
    out.append(cp1250.data() + i, end - i);
    if (end == cp1250.size()) return;
    AppendHighByte(out, static_cast<unsigned char>(cp1250[end]));
    i = end + 1;
  }
}

void AppendVcardTextOf(std::string& out, std::string_view cp1250) {
  size_t i = 0;
  while (i < cp1250.size()) {
    // A run of plain bytes is copied whole.
    size_t end = i;
    while (end < cp1250.size()) {
      const char c = cp1250[end];
      if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == ',' || c == ';' || c == '\r' || c == '\n') break;
      ++end;
    }
    out.append(cp1250.data() + i, end - i);
    if (end == cp1250.size()) return;
    const char c = cp1250[end];
    i = end + 1;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\r':
        out += "\\n";
        if (i < cp1250.size() && cp1250[i] == '\n') ++i;
        break;
      case '\n': out += "\\n"; break;
      default: AppendHighByte(out, static_cast<unsigned char>(c));
    }
  }
}

void AppendCsvFieldOf(std::string& out, std::string_view cp1250, bool asWritten) {
  const bool protect = !asWritten && LooksLikeFormula(cp1250);
  const bool quote = cp1250.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quote) out += '"';
  if (protect) out += '\'';
  if (!quote) {
    AppendCp1250AsUtf8(out, cp1250);
    return;
  }
  size_t i = 0;
  while (i < cp1250.size()) {
    const size_t end = cp1250.find('"', i);
    if (end == std::string_view::npos) {
      AppendCp1250AsUtf8(out, cp1250.substr(i));
      break;
    }
    AppendCp1250AsUtf8(out, cp1250.substr(i, end - i));
    out += "\"\"";
    i = end + 1;
  }
  out += '"';
}

void WriteOwnCsv(DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                 const std::vector<const ColumnDef*>& columns) {
  std::vector<std::string> header = {"id"};
  for (const ColumnDef* column : columns) header.push_back(ColumnLabel(column->name, column->id));
  std::string& file = out.Buffer();
  file += CsvRecord(header);
  CellReader cells(table, columns);
  for (int32_t position : positions) {
    char id[24];
    const std::to_chars_result written = std::to_chars(id, id + sizeof id, table.Row(position)->Id());
    AppendCsvFieldOf(file, std::string_view(id, static_cast<size_t>(written.ptr - id)));
    for (size_t i = 0; i < columns.size(); ++i) {
      file += ',';
      const std::string_view value = cells.Value(position, i);
      if ((columns[i]->type & COL_KIND_MASK) == COL_BINARY) {
        file += HexBytes(std::string(value));
      } else {
        AppendCsvFieldOf(file, value);
      }
    }
    file += "\r\n";
    out.Written();
  }
}

}  // namespace wendax
