// The exchange document writer: turns one of the host's binary table files
// into a Windows-1250 XML exchange document (information block, column
// descriptor, rows cell by cell), the format that the import reads back.
#pragma once

#include <cstdint>
#include <vector>

namespace wendax {

// An ordered list of row ids in the flagged form (id | ROWID_FLAG) that
// limits a contacts export to the selected contacts; empty means all rows.
using SelectionList = std::vector<int32_t>;

// Table kind of a table file that belongs to neither of the host's tables:
// the host's table is not locked and no scramble key is used.
constexpr int32_t kForeignTableKind = -1;

// Choices of callers outside the plug-in (the command-line tool); the
// plug-in's commands use the defaults.
struct ExportOptions {
  // Leaves the columns whose type has COLF_SCRAMBLED (secrets such as
  // passwords, written in the clear otherwise) out of the descriptor and
  // every row.
  bool withoutScrambled = false;
  // When not null, receives the number of non-empty cells of COLF_SCRAMBLED
  // columns that the document holds (in the clear).
  int32_t* scrambledValues = nullptr;
};

// Writes the exchange document of the table file at sourcePath (kind 0 the
// settings table, 1 the contacts table, kForeignTableKind any other file)
// to targetPath, limited to the rows of selection when it is not empty.
//
// Talks to the host on the way: log lines "- Export" ... "- Gotowe",
// LockTable/UnlockTable for kinds 0 and 1, HM_SAVE_SETTINGS for kind 0 before
// the file is read, and the profile name and version texts for the
// information block. A source file that is missing or unreadable is no
// failure: the document then describes an empty table.
//
// Success leaves the complete document at targetPath. Failure raises
// RunFailure with "Plik nie mógł zostać utworzony!" when the target cannot be
// created, names the source file itself (nothing is touched then), or cannot
// be written completely (the partial document is removed). On every way out
// the host's table is unlocked again and everything the run made is released;
// no partial document is left behind by any failure. Nothing is kept between
// runs; the selection stays the caller's.
//
// options: see ExportOptions; scrambledValues is written only on success.
void WriteExchangeDocument(int32_t kind, const char* sourcePath, const char* targetPath,
                           const SelectionList& selection,
                           const ExportOptions& options = ExportOptions());

}  // namespace wendax
