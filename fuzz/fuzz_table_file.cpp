// Loads arbitrary bytes as a binary table file, reads every value as the
// exchange writer does, and saves the table again, all in memory: the file
// object reads and writes memory streams (BinaryTableFile::OpenStream) and
// runs the same whole-file reading and writing as on a file. The reader must
// refuse damaged files without reading out of bounds or allocating beyond the
// file, and must say what it lost.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tables/binary_table_file.h"
#include "tables/data_table.h"

using namespace wendax;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a memory stream needs at least one byte
  DataTable table;
  table.SetScrambleKey("K3y-0f-16-bytes!");
  {
    BinaryTableFile file;
    file.SetTable(&table);
    // Read only: the bytes are never written through the stream.
    if (file.OpenStream(fmemopen(const_cast<uint8_t*>(data), size, "rb"), OPEN_READ) == 0) {
      file.LoadOpenFile(true);
    }
    file.Close();
  }
  // What was read is accounted for: every row kept came whole from the file.
  if (table.FileRowsRead() != table.GetRowCount()) std::abort();
  // Every value as the exchange writer reads it (CellText), which must be
  // what the typed getter hands out as text.
  char buffer[60];
  char number[DataTable::kCellTextSize];
  for (int32_t row = 0; row < table.GetRowCount(); ++row) {
    for (const ColumnDef& column : table.Descriptor().Columns()) {
      ValueRecord record{};
      record.type = 1;
      record.text = buffer;
      record.size = 0;
      table.GetTypedValue(row, column.id, record);
      const char* typed = record.text;  // a copy: the record is packed
      const std::string_view text = table.CellText(*table.Row(row), table.PrepareTextColumn(column.id), number);
      if (text != std::string_view(typed)) std::abort();
      table.GetBinary(row, column.id);
    }
  }
  // The values read from the file change as any other: longer and shorter
  // texts, numbers and blocks, so that the table's own blocks are put to use
  // and freed before it is saved.
  static const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const BinaryValue longer{sizeof bytes, bytes};
  for (int32_t row = 0; row < table.GetRowCount(); row += 2) {
    for (const ColumnDef& column : table.Descriptor().Columns()) {
      table.SetText(row, column.id, "a text longer than most of those read");
      table.SetText(row, column.id, "");
      table.SetInt64(row, column.id, -1);
      table.SetBinary(row, column.id, &longer);
    }
  }
  char* written = nullptr;
  size_t writtenSize = 0;
  {
    BinaryTableFile writer;
    writer.SetTable(&table);
    if (writer.OpenStream(open_memstream(&written, &writtenSize), OPEN_WRITE) == 0) writer.SaveOpenFile();
  }
  std::free(written);
  return 0;
}
