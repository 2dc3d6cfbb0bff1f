/*
 * Loads table files for the tools and words what went wrong. LoadProfileTable goes through a
 * ProfileHost and throws a failure with a finished message, while LoadTableFile reads a single
 * file outside a profile and hands the result code to its caller. DamageReport and
 * ScrambledColumnNames then describe a loaded table as text.
 */
#include "table_loading.h"

#include <system_error>

#include "cell_format.h"
#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "platform/platform.h"
#include "profile_files.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "tool_failure.h"
#include "wendax_cli.h"

namespace wendax {

namespace {

// ": reason" when the system named one.
std::string Because(const std::error_code& reason) { return reason ? ": " + reason.message() : std::string(); }

}  // namespace

// Gives the same answer whatever the message says, for saves where nobody is there to be asked.
SaveFailureAnswer AbortFailedSave(const std::string&) { return SaveFailureAnswer::Discard; }

bool HoldsTableFiles(const std::string& directory) {
  for (const TableKind& kind : TableKinds().Kinds()) {
    // One existing file is enough; whether it can be read is not tested.
    if (platform::PathExists(JoinPath(directory, kind.fileName))) return true;
  }
  return false;
}

// Returns only when the table is loaded; every other outcome throws.
void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory) {
  const std::string path = host.TablePath(table);
  std::error_code unknown;
  // Looking first keeps "does not exist" apart from "cannot tell".
  switch (platform::LookFor(path, unknown)) {
    case platform::Presence::Absent:
      // With no table file at all, the directory is reported as no profile rather than as a
      // profile lacking one table.
      if (!HoldsTableFiles(directory)) throw NoProfileFailure(directory);
      throw ToolFailure{kExitFailure, std::string("no ") + TableKinds().Find(table)->label +
                                          " table in " + directory + ": " + path + " does not exist"};
    case platform::Presence::Unknown:
      throw ToolFailure{kExitFailure, "cannot read " + path + Because(unknown) + "; nothing changed"};
    case platform::Presence::Present: break;
  }
  switch (host.LoadTable(table)) {
    case TABLE_FILE_OK: return;
    case TABLE_FILE_BAD_FORMAT: throw ToolFailure{kExitFailure, path + " is not a table file; nothing changed"};
    default: throw ToolFailure{kExitFailure, "cannot read " + path + Because(host.FileError()) + "; nothing changed"};
  }
}

int32_t LoadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file) {
  // The key goes in before the load, so the table has it when the records arrive.
  table.SetScrambleKey(key.c_str());
  file.SetTable(&table);
  const int32_t result = file.LoadMerged(path.c_str());
  // Closed whatever the result, which is kept beforehand.
  file.Close();
  return result;
}

// Empty for an undamaged table. Otherwise, for example: "x is damaged: 1 row could be read, then a
// record could not be read; its header counts 5".
std::string DamageReport(const std::string& path, const DataTable& table) {
  if (!table.FileDamaged()) return "";
  std::string report = path + " is damaged: " + std::to_string(table.FileRowsRead()) +
                       (table.FileRowsRead() == 1 ? " row" : " rows") + " could be read";
  if (table.FileReadStopped()) report += ", then a record could not be read";
  return report + "; its header counts " + std::to_string(table.FileRowCount());
}

// Labels joined by ", " in descriptor order, or an empty string if no column has the flag.
std::string ScrambledColumnNames(const DataTable& table) {
  std::string names;
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if ((column.type & COLF_SCRAMBLED) == 0) continue;
    if (!names.empty()) names += ", ";
    names += ColumnLabel(column.name, column.id);
  }
  return names;
}

}  // namespace wendax
