/*
 * Finds the backups of table files in a directory, keeps a journal of what was done after each,
 * and lists temporary files left by stopped saves. Both listings go by file name first, then keep
 * regular files only. NoteBackup ties the parts together: it reads the journal, lists the backups
 * that are there, and writes the journal anew from the two.
 */
#include "profile/backups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "platform/file_names.h"
#include "platform/platform.h"
#include "profile/profile_files.h"
#include "terminal/translation.h"

namespace wendax {

std::string TableBackup::Date() const {
  // Cuts the stamp by position, stepping over the "-" at 8. substr throws when it starts past the
  // end, so the stamp needs at least 13 characters; an unfilled TableBackup must not get here.
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) +
         ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::string TableBackup::TableFileName() const {
  const TableKind* kind = TableKinds().Find(table);
  return kind != nullptr ? kind->fileName : std::string();
}

bool ParseBackupName(const std::string& name, TableBackup& backup) {
  const platform::ParsedFileName parsed = platform::ParseFileName(name);
  if (parsed.kind != platform::FileNameKind::Backup) return false;
  // Of a table file of the registry.
  const TableKind* kind = TableKinds().FindByFileName(parsed.target);
  // backup is written only after both checks, so a refused name leaves it as it was. Its path is
  // not set here; ListBackups fills that in.
  if (kind == nullptr) return false;
  backup.name = name;
  backup.table = kind->number;
  backup.stamp = parsed.stamp;
  backup.sequence = parsed.sequence;
  return true;
}

std::vector<TableBackup> ListBackups(const std::string& directory) {
  std::error_code ignored;
  // The reason is dropped: an empty list from here can also mean that the directory could not be
  // read.
  return ListBackups(directory, ignored);
}

std::vector<TableBackup> ListBackups(const std::string& directory, std::error_code& error) {
  std::vector<TableBackup> backups;
  std::vector<std::string> names;
  if (!platform::ListDirectory(directory, names, error)) return backups;
  for (const std::string& name : names) {
    TableBackup backup;
    if (!ParseBackupName(name, backup)) continue;
    backup.path = JoinPath(directory, backup.name);
    // One the system cannot look at is not taken for none: the list fails.
    if (platform::LookFor(backup.path, error) == platform::Presence::Unknown) return {};
    // Only a file of its own: a link planted under a backup's name is no backup.
    std::error_code unknown;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(std::filesystem::u8path(backup.path), unknown))) continue;
    backups.push_back(std::move(backup));
  }
  // Stamps are digits of fixed width, so comparing them as text compares them by time. The
  // sequence is compared as a number, which puts -10 before -9 in this newest-first order. The
  // name settles what is left, such as cfg.dtb and cnt.dtb backed up within one second.
  std::sort(backups.begin(), backups.end(), [](const TableBackup& a, const TableBackup& b) {
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    return a.name < b.name;
  });
  return backups;
}

namespace {

// A note on one line: line ends and tabs of what it quotes (a document's
// name) as blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

std::map<std::string, std::string> ParseNotes(const std::string& journal) {
  std::map<std::string, std::string> notes;
  size_t start = 0;
  while (start < journal.size()) {
    size_t end = journal.find('\n', start);
    // A last line without a line end is read as well.
    if (end == std::string::npos) end = journal.size();
    const std::string line = journal.substr(start, end - start);
    const size_t tab = line.find('\t');
    // Split at the first tab, so further tabs stay in the note. A line without a tab, or with
    // nothing before it, is skipped; of two lines for one name the later wins.
    if (tab != std::string::npos && tab > 0) notes[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 1;
  }
  return notes;
}

}  // namespace

std::map<std::string, std::string> ReadBackupNotes(const std::string& directory, std::error_code& error) {
  const std::string path = JoinPath(directory, platform::kJournalFileName);
  const platform::Presence presence = platform::LookFor(path, error);
  if (presence != platform::Presence::Present) return {};
  std::string journal;
  if (const Result read = ReadWholeFile(path, journal); !read) {
    error = read.Reason();
    return {};
  }
  return ParseNotes(journal);
}

Result NoteBackup(const std::string& directory, const std::string& backupName, const std::string& what,
                  platform::LaterFailure& later) {
  std::error_code error;
  std::map<std::string, std::string> notes = ReadBackupNotes(directory, error);
  // Stops before anything is written: going on with an empty map would replace the journal and
  // lose the notes it holds.
  if (error) {
    return Result::Failed(Fill(Tr("cannot read {1}: {2}"), {JoinPath(directory, platform::kJournalFileName), error.message()}),
                          error);
  }
  // The notes of backups that were removed go with them.
  const std::vector<TableBackup> backups = ListBackups(directory, error);
  if (error) {
    return Result::Failed(Fill(Tr("cannot list the backups in {1}: {2}"), {directory, error.message()}), error);
  }
  std::string journal;
  // The journal is built from the backups listed, so `what` is recorded only when backupName is
  // among them. Lines come out newest first.
  for (const TableBackup& backup : backups) {
    // A backup without a note gets an empty string here and no line below.
    std::string note = notes[backup.name];
    if (backup.name == backupName) note = what;
    // OneLine keeps the format readable for ParseNotes: a line end inside a note would cut it in
    // two, and the second half would be dropped or read as an entry of its own.
    if (!note.empty()) journal += backup.name + "\t" + OneLine(note) + "\n";
  }
  return ReplaceWithBytes(JoinPath(directory, platform::kJournalFileName), journal, later);
}

std::vector<std::string> ListLeftOverTemporaries(const std::string& directory, std::error_code& error) {
  std::vector<std::string> leftOver;
  std::vector<std::string> names;
  if (!platform::ListDirectory(directory, names, error)) return leftOver;
  for (const std::string& name : names) {
    const platform::ParsedFileName parsed = platform::ParseFileName(name);
    if (parsed.kind != platform::FileNameKind::Temporary) continue;
    // Needed only as the place ParseBackupName writes to; its contents are not used.
    TableBackup backup;
    // The target is a file name in its own right and is parsed once more:
    // "cfg.dtb.20261215-031500.bak_.tmp" has the target "cfg.dtb.20261215-031500.bak", which is a
    // backup's name. Temporaries of other files are not listed.
    if (TableKinds().FindByFileName(parsed.target) == nullptr && !ParseBackupName(parsed.target, backup) &&
        parsed.target != platform::kJournalFileName) {
      continue;
    }
    std::error_code unknown;
    // symlink_status does not follow links, so a link is passed over. A file whose status cannot
    // be read is passed over too, without setting error, whereas ListBackups fails on one it
    // cannot look at.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(std::filesystem::u8path(JoinPath(directory, name)), unknown))) {
      continue;
    }
    leftOver.push_back(name);
  }
  std::sort(leftOver.begin(), leftOver.end());
  return leftOver;
}

}  // namespace wendax
