// The exchange document writer: turns one of the host's binary table files
// into a Windows-1250 XML exchange document (information block, column
// descriptor, rows cell by cell), the format that the import reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "exchange/column_map.h"
#include "host_interface/host_control.h"
#include "platform/platform.h"

namespace wendax {

class DataTable;
class DocumentFile;

// An ordered list of row ids in the flagged form (id | ROWID_FLAG) that
// limits a contacts export to the selected contacts; empty means all rows.
using SelectionList = std::vector<int32_t>;

// Table kind of a table file that belongs to neither of the host's tables:
// the host's table is not locked and no scramble key is used.
constexpr int32_t kForeignTableKind = -1;

// Why a document was not written, for callers that say more than the
// plug-in's one failure text.
enum class ExportProblem {
  None,
  TargetIsSource,  // the target is the table file being read (by file identity)
  TargetIsTable,   // the target is an existing table file (its signature)
  TargetFailed,    // the system refused: ExportFailure::error names the reason
  TargetIsForeignLink,   // a symbolic link of another user in a shared (sticky) directory
  TargetNotRegular,      // a FIFO, a device or a socket
  TargetUnreadable,      // an existing file that cannot be read, so not shown to be no table
  TargetOfAnotherUser,   // a secret document would replace a file of another user
  SourceFailed,          // the system failed a read of the table file: error names why
};

struct ExportFailure {
  ExportProblem problem = ExportProblem::None;
  std::error_code error;  // with TargetFailed
};

// Choices of callers outside the plug-in (the command-line tool); the
// plug-in's commands use the defaults.
struct ExportOptions {
  // Leaves the columns whose type has COLF_SCRAMBLED (secrets such as
  // passwords, written in the clear otherwise) out of the descriptor and
  // every row. Without a usable scramble key they are left out of the
  // host's tables whatever this says (see exchange/secret_rules.h).
  bool withoutScrambled = false;
  // When not null, receives the number of non-empty cells of COLF_SCRAMBLED
  // columns that the document holds (in the clear).
  int32_t* scrambledValues = nullptr;
  // When not null, receives why the document could not be written.
  ExportFailure* failure = nullptr;
  // When not null: the table of sourcePath, already read by the caller with
  // the key (and checked); the document is written from it and the file is
  // not read a second time.
  DataTable* table = nullptr;
  // When not null, receives a step after the document was put in place that
  // failed (see platform::LaterFailure).
  platform::LaterFailure* later = nullptr;
  // When not null, the document is built in memory and left here whole on
  // success (targetPath is then not used, and no file is made): for a
  // document that goes to a pipe or a terminal, where a file of passwords
  // on the disk has no use.
  std::string* intoMemory = nullptr;
};

// Writes a file made from the table file at source (contacts as cards or
// CSV) to target under the rules of the exchange document: the same
// refusals of the target before anything is written, the same one-step
// replacement, and, when secret (it holds scrambled values in the clear),
// readable by the running user alone and never in place of another user's
// file. Its bytes are written by write, as they are made, into the file's
// buffer (see DocumentFile); write is called only once the target is
// accepted. False with failure set when nothing was written; later receives
// a step after the file was put in place that failed.
bool WriteExportFile(const std::string& source, const std::string& target,
                     const std::function<void(DocumentFile&)>& write, bool secret, ExportFailure& failure,
                     platform::LaterFailure& later);

// Writes the exchange document of the table file at sourcePath (kind 0 the
// settings table, 1 the contacts table, kForeignTableKind any other file)
// to targetPath, limited to the rows of selection when it is not empty.
//
// Talks to host on the way: log lines "- Export" ... "- Gotowe",
// LockTable/UnlockTable for kinds 0 and 1, HM_SAVE_SETTINGS for kind 0 before
// the file is read, and the profile name and version texts for the
// information block. The file of kinds 0 and 1 is read with scrambleKey, the
// host's key of its scrambled columns (a foreign file with the empty key);
// the key is never logged, shown or written. A key that is not exactly
// kScrambleKeySize bytes is no key (the log says so); without a key the
// scrambled columns of kinds 0 and 1 are left out of the document (the log
// says so too), as their stored bytes are no values. A source file that is missing
// or cannot be opened is no failure: the document then describes an empty
// table; a read that the system fails once the file is open is one (the
// document would lack rows). A target that is a symbolic link of another
// user in a sticky shared directory, a FIFO, device or socket, or a file
// that cannot be read is refused before anything is written, without
// blocking. A document that holds scrambled values in the clear is made
// readable by the running user alone and never replaces another user's
// file.
//
// The document is written beside the target and replaces it in one step
// only when complete (see DocumentFile): success leaves the complete document
// at targetPath; on any failure an earlier file at targetPath stays as it
// was and no partial document has its name. Failure raises RunFailure with
// "Plik nie mógł zostać utworzony!" when the target is the source file itself
// (the same file by identity: hard links, symbolic links and other spellings
// of the path included), is any existing table file (one of the host's
// tables is never replaced by a document), is a directory, cannot be created
// or cannot be written completely. On every way out the host's table is
// unlocked again and everything the run made is released. Nothing is kept
// between runs; the selection stays the caller's.
//
// options: see ExportOptions; scrambledValues is written only on success,
// failure only on failure.
void WriteExchangeDocument(HostControl& host, const std::string& scrambleKey, int32_t kind,
                           const char* sourcePath, const char* targetPath, const SelectionList& selection,
                           const ExportOptions& options = ExportOptions());

// The pieces of the document that every writer of one builds with these,
// so that a document written elsewhere (the tool's contacts from cards and
// CSV) escapes as the export does:
// A text that is written as it is (path, profile name, version texts, column
// names) with only the characters escaped that would break the markup: &
// and <, > (so that no "]]>" can form), and, inside a double-quoted
// attribute value, the double quote. Every other byte, Windows-1250 letters
// included, is copied. The reader turns the four references back.
std::string MarkupText(const std::string& text, bool inAttribute);
// One descriptor line ("\t\t<col id=... name=... type=.../>" and the line end)
// of the column id; info.name is escaped already (MarkupText).
void AppendColumnLine(std::string& out, int32_t id, const ColumnInfo& info);
// The opening tag of a cell of the column id, up to and including ">"
// (info.name escaped already).
std::string CellOpenTag(int32_t id, const ColumnInfo& info);

}  // namespace wendax
