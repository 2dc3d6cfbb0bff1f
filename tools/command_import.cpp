// wendax import FILE --profile DIR: imports an exchange document into a
// profile's table files, as the plug-in's import does into the messenger.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "host_interface/run_failure.h"
#include "import/document_encoding.h"
#include "import/exchange_reader.h"
#include "import/leading_number.h"
#include "import_report.h"
#include "platform/platform.h"
#include "profile_files.h"
#include "table_snapshot.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "text/cp1250.h"
#include "text/xml_reader.h"
#include "tool_host.h"
#include "well_formed.h"
#include "wendax_cli.h"

namespace wendax {

namespace {

std::string CodePoint(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// The document at path as the import reads it, in Windows-1250: a UTF-8
// document converted, every document checked to be well-formed XML first.
// ToolFailure when it cannot be: a UTF-8 document that is not valid UTF-8 or
// holds a character Windows-1250 lacks, a document read as Windows-1250
// whose bytes are UTF-8 (unless force), one that is not well-formed. An
// empty document is handed on as it is (the import refuses it itself).
std::string ReadDocument(const std::string& path, bool force) {
  std::string text;
  std::error_code reason;
  if (!ReadWholeFile(path, text, reason)) {
    throw ToolFailure{kExitFailure, "cannot read " + path + ": " + reason.message() + "; nothing changed"};
  }
  if (text.empty()) return text;
  const std::string cannot = "cannot import " + path + ": ";
  const std::string unchanged = "; nothing changed";
  if (EncodingOf(text) == DocumentEncoding::Utf8) {
    const EncodingFault fault = MakeWindows1250(text);
    const std::string line = "line " + std::to_string(fault.line);
    if (fault.kind == EncodingFault::Kind::NotUtf8) {
      throw ToolFailure{kExitFailure, cannot + "it is said to be UTF-8, but " + line + " is not valid UTF-8" + unchanged};
    }
    if (fault) {
      throw ToolFailure{kExitFailure, cannot + line + " holds a character that Windows-1250 lacks (" +
                                          CodePoint(fault.character) + ")" + unchanged};
    }
  } else if (!force) {
    const int line = FirstUtf8Line(text);
    if (line > 0) {
      const std::string declared = DeclaredEncoding(text);
      throw ToolFailure{
          kExitFailure,
          cannot + (declared.empty() ? "it declares no encoding and is read as Windows-1250"
                                     : "it declares encoding=\"" + declared + "\"") +
              ", but its bytes are UTF-8 (from line " + std::to_string(line) +
              "); declare it as UTF-8 in its first line (<?xml version=\"1.0\" encoding=\"UTF-8\"?>) "
              "to import it as UTF-8, or give --force to read it as Windows-1250" + unchanged};
    }
  }
  XmlProblem problem;
  if (!CheckWellFormed(text, problem)) {
    throw ToolFailure{kExitFailure, cannot + "it is not well-formed XML: line " + std::to_string(problem.line) +
                                        ", column " + std::to_string(problem.column) + ": " + problem.message +
                                        unchanged};
  }
  return text;
}

// The table a Windows-1250 document names (its data/info/table), or -1 when
// it names none.
int32_t DocumentTable(const std::string& text) {
  XmlReader document;
  if (!document.LoadDocument(text)) return -1;
  const std::string table = document.Text("data/info/table");
  return table.empty() ? -1 : LeadingNumber(table);
}

// The number of row elements ("<row" and a blank, "/" or ">") in the
// document: the total of the progress line. Only an estimate (the reader
// decides what is a row).
size_t CountRowElements(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = bytes.find("<row"); at != std::string::npos; at = bytes.find("<row", at + 4)) {
    const char next = at + 4 < bytes.size() ? bytes[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '>' || next == '/') ++count;
  }
  return count;
}

}  // namespace

int RunImportCommand(CommandContext& context) {
  const CommandLine::Import& args = context.line.importing;
  const std::string& document = args.document;
  if (args.profile.empty()) throw UsageFailure("import", "--profile is empty");
  const bool dryRun = args.dryRun;
  if (!IsRegularFile(document)) throw ToolFailure{kExitFailure, "cannot read " + document + ": no such file"};
  if (!IsDirectory(args.profile)) throw ToolFailure{kExitFailure, "no profile directory " + args.profile};

  // One writer at a time: from loading the tables to saving them, no other
  // run changes the profile (a dry run writes nothing and takes no lock).
  platform::FileLock profileLock;
  std::string lockError;
  if (!dryRun && !LockProfile(profileLock, args.profile, lockError)) {
    throw ToolFailure{kExitFailure, lockError + "; nothing changed"};
  }

  ToolHost host(context.console, dryRun ? "--dry-run" : args.yes ? "--yes" : "");
  host.SetProfile("", args.profile);
  host.SetScrambleKey(context.scrambleKey);
  TableSnapshot before[2];
  for (int32_t table : {TABLE_SETTINGS, TABLE_CONTACTS}) {
    LoadProfileTable(host, table);
    before[table] = TakeSnapshot(*host.Table(table));
  }
  std::string windows1250 = ReadDocument(document, args.force);

  // An import saves the whole table it changes: one that lost rows as it was
  // read would be saved without them.
  const int32_t target = DocumentTable(windows1250);
  if (target == TABLE_SETTINGS || target == TABLE_CONTACTS) {
    const std::string damage = DamageReport(host.TablePath(target), *host.Table(target));
    if (!damage.empty()) throw ToolFailure{kExitFailure, damage + "; nothing changed"};
  }
  if (context.console.ShowsProgress()) host.ExpectContacts(CountRowElements(windows1250));

  ImportResult result;
  try {
    result = ImportWindows1250Document(host, std::move(windows1250));
  } catch (const RunFailure& failure) {
    throw ToolFailure{kExitFailure, "cannot import " + document + ": " + Cp1250ToUtf8(failure.Text())};
  }
  context.console.EndProgress();
  if (!result.confirmed) throw ToolFailure{kExitFailure, "the import was not confirmed; nothing changed"};

  // The document decides the table.
  const int32_t table = result.table;
  ImportReport report = BuildImportReport(before[table], TakeSnapshot(*host.Table(table)),
                                          table == TABLE_CONTACTS, result.contacts);
  report.document = document;
  report.tablePath = host.TablePath(table);
  report.dryRun = dryRun;
  const std::string& path = report.tablePath;

  // The text report is the result of a dry run, and a report of what was
  // done otherwise; JSON comes once the outcome is known.
  const ReportDetail detail =
      args.summary ? ReportDetail::Summary : context.line.verbose ? ReportDetail::All : ReportDetail::Changes;
  std::ostream& text = dryRun ? context.console.Out() : context.console.Report();
  if (!args.json) WriteImportReport(text, report, detail);

  if (!report.scrambledNames.empty() && context.scrambleKey.empty()) {
    const std::string problem = "the document sets scrambled columns (" + report.scrambledNames +
                                ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY)";
    if (!dryRun) throw ToolFailure{kExitFailure, problem + "; nothing saved"};
    context.console.Error(problem + ": the import would refuse to save");
  } else {
    WarnMissingKey(context, path, ScrambledColumnNames(*host.Table(table)));
  }
  if (dryRun || !report.changed) {
    if (args.json) {
      WriteImportJson(context.console.Out(), report, args.summary, false, "");
    } else if (dryRun) {
      text << "dry run: nothing was written\n";
    } else {
      text << "nothing changes; " << path << " is left as it was\n";
    }
    return kExitSuccess;
  }

  std::string backup, error;
  platform::LaterFailure backupLater;
  if (!BackUpFile(path, backup, error, backupLater)) throw ToolFailure{kExitFailure, error + "; nothing saved"};
  if (host.SaveTable(table, AbortFailedSave) != TABLE_FILE_OK) {
    const std::string reason = host.FileError() ? host.FileError().message() : "the file could not be replaced";
    throw ToolFailure{kExitFailure, "cannot save " + path + ": " + reason + "; it is left as it was (backup: " +
                                        backup + ")"};
  }
  WarnLaterFailure(context.console, "kept the backup " + backup, backupLater);
  WarnLaterFailure(context.console, "saved " + path, host.SaveLater());
  if (args.json) {
    WriteImportJson(context.console.Out(), report, args.summary, true, backup);
  } else {
    text << "saved " << path << " (the previous file is kept as " << backup << ")\n";
  }
  return kExitSuccess;
}

}  // namespace wendax
