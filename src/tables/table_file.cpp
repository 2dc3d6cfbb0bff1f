/*
 * Runs whole loads and saves of a bound table as fixed sequences of virtual calls. A load goes
 * through Open, ReadDescriptor and ReadRows, a save through Open, WriteDescriptor and one WriteRow
 * per row to be saved, and both end in Close. The descriptor member carries the columns between
 * the file's side and the table's.
 */
#include "tables/table_file.h"

#include "tables/data_table.h"

namespace wendax {

TableFile::TableFile() { descriptor.SetMarkLoaded(true); }

TableFile::~TableFile() = default;

void TableFile::SetTable(DataTable* boundTable) {
  table = boundTable;
  descriptor.SetOwner(boundTable);
}

int32_t TableFile::LoadInto(const char* newPath, bool merge) {
  if (newPath) path = newPath;
  // Open empties `path`; work on a copy.
  const std::string target = path;
  if (!table) return TABLE_FILE_FAILED;
  // Rows and descriptor are emptied before Open, so a failed load leaves no rows of the earlier
  // contents behind.
  table->ClearRows();
  descriptor.Clear();
  int32_t result = Open(target.c_str(), OPEN_READ);
  if (result) return result;
  return LoadOpenFile(merge);
}

int32_t TableFile::LoadOpenFile(bool merge) {
  if (!table) return TABLE_FILE_FAILED;
  int32_t result = ReadDescriptor();
  if (result) return result;
  // Merging has to come before ReadRows, so that the table already has the file's columns when the
  // rows arrive.
  if (merge) table->descriptor.MergeFrom(descriptor, false);
  result = ReadRows();
  if (result) return result;
  Close();
  return TABLE_FILE_OK;
}

int32_t TableFile::Load(const char* newPath) { return LoadInto(newPath, false); }

int32_t TableFile::LoadMerged(const char* newPath) { return LoadInto(newPath, true); }

int32_t TableFile::Save(const char* newPath) {
  if (newPath) path = newPath;
  const std::string target = path;
  if (!table) return TABLE_FILE_FAILED;
  int32_t result = Open(target.c_str(), OPEN_WRITE);
  if (result) return result;
  return SaveOpenFile();
}

int32_t TableFile::SaveOpenFile() {
  if (!table) return TABLE_FILE_FAILED;
  descriptor.CopyFrom(table->descriptor);
  // A failed write ends the writing; Close then keeps the old file.
  int32_t result = WriteDescriptor();
  // The result test stops at the first failed write, and skips every row when the descriptor
  // itself failed.
  for (int32_t i = 0; result == 0 && i < table->GetRowCount(); ++i) {
    if (!(table->Row(i)->Flags() & ROWF_NOT_SAVED)) result = WriteRow(i);
  }
  int32_t closed = Close();
  // The first write error wins over Close's code; after clean writes, a failing Close still makes
  // the save fail.
  return result ? result : closed;
}

// No file behind the base class: nothing is read or written, and nothing
// answers as if it were.
int32_t TableFile::Open(const char*, uint32_t) { return TABLE_FILE_FAILED; }
int32_t TableFile::Close() { return TABLE_FILE_OK; }
int32_t TableFile::ReadRows() { return TABLE_FILE_FAILED; }
int32_t TableFile::WriteRow(int32_t) { return TABLE_FILE_FAILED; }
int32_t TableFile::WriteDescriptor() { return TABLE_FILE_FAILED; }
int32_t TableFile::ReadDescriptor() { return TABLE_FILE_FAILED; }
int32_t TableFile::ReadRow(int32_t) { return TABLE_FILE_FAILED; }

}  // namespace wendax
