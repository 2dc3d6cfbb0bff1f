// wendax import FILE --profile DIR: imports an exchange document into a
// profile's table files, as the plug-in's import does into the messenger.
#include <string>
#include <vector>

#include "commands.h"
#include "text/cp1250.h"
#include "exchange/key_columns.h"
#include "import/exchange_reader.h"
#include "host_interface/host_texts.h"
#include "host_interface/run_failure.h"
#include "profile_files.h"
#include "table_snapshot.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "tool_host.h"
#include "wendax_cli.h"

namespace wendax {

const std::vector<OptionRule> kImportOptions = {
    {"--profile", true}, {"--yes", false},      {"--dry-run", false},
    {"--scramble-key", true}, {"--verbose", false}, {"--help", false}};

namespace {

// The cell of column id in row (a row of snapshot), or null.
const std::string* Cell(const TableSnapshot& snapshot, const TableSnapshot::Row& row, int32_t id) {
  const int32_t index = snapshot.ColumnIndex(id);
  return index >= 0 && static_cast<size_t>(index) < row.cells.size() ? &row.cells[static_cast<size_t>(index)]
                                                                     : nullptr;
}

std::string ColumnName(const TableSnapshot::Column& column) {
  return column.name.empty() ? "#" + std::to_string(column.id) : Cp1250ToUtf8(column.name);
}

std::string ContactName(const TableSnapshot& snapshot, const TableSnapshot::Row& row) {
  // By the key columns that a person reads best: the display name, else the
  // user id.
  for (int32_t id : {COLID_CONTACT_DISPLAY, COLID_CONTACT_UID}) {
    const std::string* text = Cell(snapshot, row, id);
    if (text != nullptr && !text->empty()) return QuotedText(*text);
  }
  return "(no name)";
}

// What the import did to one table.
struct TableChange {
  bool changed = false;       // any row or cell differs
  std::string scrambledNames; // scrambled columns with a changed cell
};

// Compares a row of `after` with the row of the same id in `before` (none:
// an added row, compared with empty cells). Calls report(column, old, new)
// for each cell that differs and answers how many differ.
template <typename Report>
int CompareRow(const TableSnapshot& before, const TableSnapshot& after, const TableSnapshot::Row& row,
               Report report) {
  const int32_t position = before.RowPosition(row.id);
  const TableSnapshot::Row* old = position >= 0 ? &before.rows[static_cast<size_t>(position)] : nullptr;
  static const std::string kEmpty;
  int differences = 0;
  for (size_t i = 0; i < after.columns.size() && i < row.cells.size(); ++i) {
    const TableSnapshot::Column& column = after.columns[i];
    if ((column.type & COLF_NOT_STORED) != 0) continue;
    const std::string* oldValue = old != nullptr ? Cell(before, *old, column.id) : nullptr;
    const std::string& previous = oldValue != nullptr ? *oldValue : kEmpty;
    if (previous == row.cells[i]) continue;
    ++differences;
    report(column, previous, row.cells[i]);
  }
  return differences;
}

TableChange Compare(const TableSnapshot& before, const TableSnapshot& after) {
  TableChange change;
  change.changed = before != after;
  std::vector<int32_t> scrambled;
  for (const TableSnapshot::Row& row : after.rows) {
    CompareRow(before, after, row, [&](const TableSnapshot::Column& column, const std::string&,
                                       const std::string&) {
      if ((column.type & COLF_SCRAMBLED) == 0) return;
      for (int32_t id : scrambled) {
        if (id == column.id) return;
      }
      scrambled.push_back(column.id);
      if (!change.scrambledNames.empty()) change.scrambledNames += ", ";
      change.scrambledNames += ColumnName(column);
    });
  }
  return change;
}

// Lists the settings values that change, old -> new (scrambled ones without
// their values).
void ReportSettings(std::ostream& out, const TableSnapshot& before, const TableSnapshot& after) {
  int differences = 0;
  for (const TableSnapshot::Row& row : after.rows) {
    differences += CompareRow(before, after, row, [&](const TableSnapshot::Column& column,
                                                      const std::string& previous,
                                                      const std::string& next) {
      out << "  " << ColumnName(column) << ": ";
      if ((column.type & COLF_SCRAMBLED) != 0) {
        out << "(scrambled value changes)\n";
      } else {
        out << QuotedText(previous) << " -> " << QuotedText(next) << '\n';
      }
    });
  }
  out << "settings: " << differences << (differences == 1 ? " value changes\n" : " values change\n");
}

// One line per contact row of the document: updated (with the key level it
// matched on) or added, and how many of its values change.
void ReportContacts(std::ostream& out, ToolHost& host, const std::vector<int>& levels,
                    const TableSnapshot& before, const TableSnapshot& after) {
  const std::vector<int32_t>& notices = host.ChangedContacts();
  int updated = 0, unchanged = 0, added = 0, failed = 0;
  for (size_t i = 0; i < notices.size(); ++i) {
    const int32_t rowId = notices[i];
    const int level = i < levels.size() ? levels[i] : 0;
    out << "  row " << (i + 1) << ": ";
    const int32_t position = after.RowPosition(rowId & ~ROWID_FLAG);
    if (rowId == -1 || position < 0) {
      out << "matches no contact and could not be added\n";
      ++failed;
      continue;
    }
    const TableSnapshot::Row& row = after.rows[static_cast<size_t>(position)];
    const int differences = CompareRow(before, after, row, [](const TableSnapshot::Column&,
                                                              const std::string&, const std::string&) {});
    out << ContactName(after, row);
    if (level > 0) {
      out << " matches row id " << static_cast<uint32_t>(rowId) << " on key level " << level << ": ";
      if (differences == 0) {
        out << "no change\n";
        ++unchanged;
      } else {
        out << differences << (differences == 1 ? " value changes\n" : " values change\n");
        ++updated;
      }
    } else {
      out << " matches no contact: added as row id " << static_cast<uint32_t>(rowId) << '\n';
      ++added;
    }
  }
  out << "contacts: " << updated << " updated, " << unchanged << " unchanged, " << added << " added";
  if (failed > 0) out << ", " << failed << " not added";
  out << '\n';
}

}  // namespace

int RunImportCommand(CommandContext& context) {
  const CommandLine& line = context.line;
  RequireOperands(line, 1, "import", "one exchange document");
  const std::string document = line.operands[0];
  const std::string profile = RequiredOption(line, "--profile", "import");
  const bool dryRun = line.Has("--dry-run");
  if (!IsRegularFile(document)) throw ToolFailure{kExitFailure, "cannot read " + document + ": no such file"};
  if (!IsDirectory(profile)) throw ToolFailure{kExitFailure, "no profile directory " + profile};

  ToolHost host(context.console, dryRun ? "--dry-run" : line.Has("--yes") ? "--yes" : "");
  host.SetProfile("", profile);
  host.SetScrambleKey(context.scrambleKey);
  TableSnapshot before[2];
  for (int32_t table : {TABLE_SETTINGS, TABLE_CONTACTS}) {
    LoadProfileTable(host, table);
    before[table] = TakeSnapshot(*host.Table(table));
  }

  std::vector<int> levels;
  {
    HostScope scope(&host);
    try {
      ImportDocument(document, &levels);
    } catch (const RunFailure& failure) {
      throw ToolFailure{kExitFailure, "cannot import " + document + ": " + Cp1250ToUtf8(failure.Text())};
    }
  }
  context.console.EndProgress();
  if (host.LastLog() != host_texts::kLogDone.view()) {
    throw ToolFailure{kExitFailure, "the import was not confirmed; nothing changed"};
  }

  // The document decides the table: only a settings import asks the host to
  // store its settings.
  const int32_t table = host.SaveRequests() > 0 ? TABLE_SETTINGS : TABLE_CONTACTS;
  const TableSnapshot after = TakeSnapshot(*host.Table(table));
  const TableChange change = Compare(before[table], after);
  const std::string path = host.TablePath(table);

  std::ostream& out = context.console.Out();
  out << (dryRun ? "dry run: " : "") << "import of " << document << " into " << path << '\n';
  if (table == TABLE_SETTINGS) {
    ReportSettings(out, before[table], after);
  } else {
    ReportContacts(out, host, levels, before[table], after);
  }

  if (!change.scrambledNames.empty() && context.scrambleKey.empty()) {
    const std::string problem = "the document sets scrambled columns (" + change.scrambledNames +
                                ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY)";
    if (!dryRun) throw ToolFailure{kExitFailure, problem + "; nothing saved"};
    context.console.Error(problem + ": the import would refuse to save");
  } else {
    WarnMissingKey(context, path, ScrambledColumnNames(*host.Table(table)));
  }
  if (dryRun) {
    out << "dry run: nothing was written\n";
    return kExitSuccess;
  }
  if (!change.changed) {
    out << "nothing changes; " << path << " is left as it was\n";
    return kExitSuccess;
  }

  std::string backup, error;
  if (!BackUpFile(path, backup, error)) throw ToolFailure{kExitFailure, error + "; nothing saved"};
  if (host.SaveTable(table, AbortFailedSave) != TABLE_FILE_OK) {
    throw ToolFailure{kExitFailure, "cannot save " + path + "; it is left as it was (backup: " + backup + ")"};
  }
  out << "saved " << path << " (the previous file is kept as " << backup << ")\n";
  return kExitSuccess;
}

}  // namespace wendax
