/*
 * Recognises a profile directory by its table files, loads one such file into a table and words
 * what went wrong. LoadTableFile comes before DamageReport, which prints the damage state and row
 * counts that the load left in the table. The messages are translated, with the plural form chosen
 * by the number of rows read.
 */
#include "profile/table_loading.h"

#include <system_error>

#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "output/cell_format.h"
#include "platform/platform.h"
#include "profile/profile_files.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "terminal/translation.h"

namespace wendax {

SaveFailureAnswer AbortFailedSave(const std::string&) { return SaveFailureAnswer::Discard; }

bool HoldsTableFiles(const std::string& directory) {
  for (const TableKind& kind : TableKinds().Kinds()) {
    // One file is enough; the others may be missing.
    if (platform::PathExists(JoinPath(directory, kind.fileName))) return true;
  }
  return false;
}

int32_t LoadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file) {
  // The key has to be in place before LoadMerged meets a scrambled column.
  table.SetScrambleKey(key.c_str());
  file.SetTable(&table);
  const int32_t result = file.LoadMerged(path.c_str());
  // Closed whether or not the load succeeded; the result code was taken before.
  file.Close();
  return result;
}

std::string CannotRead(const std::string& path, const std::error_code& reason) {
  // An error code of value 0 tests as false and gives the shorter text.
  return reason ? Fill(Tr("cannot read {1}: {2}"), {path, reason.message()}) : Fill(Tr("cannot read {1}"), {path});
}

std::string DamageReport(const std::string& path, const DataTable& table) {
  if (!table.FileDamaged()) return "";
  const auto read = static_cast<unsigned long long>(table.FileRowsRead());
  const std::string counts = std::to_string(table.FileRowCount());
  if (table.FileReadStopped()) {
    return Fill(TrN("{1} is damaged: {2} row could be read, then a record could not be read; its header counts {3}",
                    "{1} is damaged: {2} rows could be read, then a record could not be read; its header counts {3}",
                    read),
                {path, std::to_string(read), counts});
  }
  return Fill(TrN("{1} is damaged: {2} row could be read; its header counts {3}",
                  "{1} is damaged: {2} rows could be read; its header counts {3}", read),
              {path, std::to_string(read), counts});
}

std::string ScrambledColumnNames(const DataTable& table) {
  std::string names;
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if ((column.type & COLF_SCRAMBLED) == 0) continue;
    // The separator goes before every name but the first, so none is left at the end.
    if (!names.empty()) names += ", ";
    names += ColumnLabel(column.name, column.id);
  }
  return names;
}

}  // namespace wendax
