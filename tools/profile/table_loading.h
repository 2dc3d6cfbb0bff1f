// How the wendax tool reads a profile's table files, and what it says about
// a table that lost rows or has scrambled columns.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "tables/binary_table_file.h"

namespace wendax {

class DataTable;

// The tool's answer when a saved table file cannot replace the old one: it
// asks no one and gives up (Discard). The old file stays as it was, the new
// one is removed (a run that survives a failure leaves no temporary file),
// and the command reports the failure.
SaveFailureAnswer AbortFailedSave(const std::string& fullPath);

// True when directory holds a table file of one of the host's tables
// (cfg.dtb, cnt.dtb); what makes it a profile.
bool HoldsTableFiles(const std::string& directory);

// Reads the table file at path into table through file, scrambled columns
// with key (which must outlive table); answers the file's result code
// (TABLE_FILE_OK, TABLE_FILE_BAD_FORMAT for a file that is not a table file,
// another code when it cannot be read, the system's reason in file.Error()).
int32_t LoadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file);

// "cannot read P: reason", as every command says that a file could not be
// read ("cannot read P" when the system named no reason).
std::string CannotRead(const std::string& path, const std::error_code& reason);

// When the table file at path lost rows as it was read into table
// (DataTable::FileDamaged), one line that says so and how many rows were
// read; else the empty text.
std::string DamageReport(const std::string& path, const DataTable& table);

// The names of the columns of table whose type has COLF_SCRAMBLED, ", "
// separated (by id when nameless); empty when there are none.
std::string ScrambledColumnNames(const DataTable& table);

}  // namespace wendax
