// wendax export settings|contacts: writes a profile's table as an exchange
// document, exactly as the plug-in's export does.
#include <string>

#include "commands.h"
#include "export/exchange_writer.h"
#include "host_interface/run_failure.h"
#include "profile_files.h"
#include "row_ids.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "tool_host.h"
#include "wendax_cli.h"

namespace wendax {

namespace {

// One line that says why the document was not written; the earlier file at
// the target, if any, is always left as it was.
std::string ExportFailureText(const std::string& target, const std::string& source, const ExportFailure& failure,
                              const RunFailure& run) {
  switch (failure.problem) {
    case ExportProblem::TargetIsSource:
      return "refusing to write " + target + ": it is the table file being exported (" + source +
             "); nothing changed";
    case ExportProblem::TargetIsTable:
      return "refusing to write " + target + ": it is a table file, which an export never replaces; nothing changed";
    case ExportProblem::TargetFailed:
      return "cannot write " + target + ": " + failure.error.message() + "; nothing changed";
    case ExportProblem::None: break;
  }
  return "cannot write " + target + ": " + Cp1250ToUtf8(run.Text());
}

}  // namespace

int RunExportCommand(CommandContext& context) {
  const CommandLine::Export& args = context.line.exporting;
  int32_t kind;
  if (args.table == "settings") {
    kind = TABLE_SETTINGS;
  } else if (args.table == "contacts") {
    kind = TABLE_CONTACTS;
  } else {
    throw UsageFailure("export", "unknown table \"" + args.table + "\" (settings or contacts)");
  }
  if (args.profile.empty()) throw UsageFailure("export", "--profile is empty");
  std::vector<TypedRowId> selection;
  if (args.hasSelect) {
    if (kind != TABLE_CONTACTS) throw UsageFailure("export", "--select applies to contacts only");
    std::string error;
    if (!ParseRowIdList(args.select, selection, error)) throw UsageFailure("export", "--select: " + error);
  }
  if (!IsDirectory(args.profile)) throw ToolFailure{kExitFailure, "no profile directory " + args.profile};

  const std::string ownerUtf8 = args.hasOwner ? args.owner : LastComponent(args.profile);
  if (ownerUtf8.empty()) throw UsageFailure("export", "the owner name is empty; give one with --owner");
  const std::string owner = CommandLineText(ownerUtf8, "the owner name");
  const bool toOutput = args.output == "-";
  std::string target = args.output;
  if (target.empty()) {
    target = "quelvin_" + ownerUtf8 + (kind == TABLE_CONTACTS ? "_kontakty.xml" : "_ustawienia.xml");
  }
  const std::string shownTarget = toOutput ? "standard output" : target;

  ToolHost host(context.console, "");
  host.SetProfile(owner, args.profile);
  host.SetScrambleKey(context.scrambleKey);
  LoadProfileTable(host, kind, args.profile);
  const std::string source = host.TablePath(kind);
  DataTable& table = *host.Table(kind);

  // Every id must name a contact before anything is written.
  const std::string missing = MissingRowIds(table, selection);
  if (!missing.empty()) {
    throw ToolFailure{kExitFailure, "export: --select: no contact in " + source + " has the row id" +
                                        (missing.find(',') != std::string::npos ? "s " : " ") + missing +
                                        " (wendax show " + source + " lists them); nothing written"};
  }

  // A damaged table file is exported only on request, and then says so: a
  // document of part of a table must not pass for the whole of it.
  const std::string damage = DamageReport(source, table);
  if (!damage.empty()) {
    const std::string readable = std::to_string(table.FileRowsRead()) + (table.FileRowsRead() == 1 ? " row" : " rows");
    if (!args.salvage) {
      throw ToolFailure{kExitFailure, damage + "; nothing written (--salvage exports the " + readable +
                                          " that can be read)"};
    }
    context.console.Error(damage + "; --salvage: exporting the " + readable + " that can be read");
  }

  // Without the key the stored bytes of scrambled columns are no values: the
  // columns are left out rather than written as if they were clear text.
  const bool withoutSecrets = args.withoutSecrets;
  const std::string scrambledNames = ScrambledColumnNames(table);
  const bool keyless = context.scrambleKey.empty() && !scrambledNames.empty();
  if (keyless && !withoutSecrets) {
    int32_t columns = 0;
    for (const ColumnDef& column : table.Descriptor().Columns()) columns += (column.type & COLF_SCRAMBLED) != 0;
    context.console.Error("left out " + std::to_string(columns) +
                          (columns == 1 ? " scrambled column (" : " scrambled columns (") + scrambledNames +
                          "): no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), and without "
                          "it their values cannot be read");
  }
  const int32_t rowCount = table.GetRowCount();
  // The export reads the table file itself. The host's copy of the rows,
  // loaded for the checks above, goes first: the tool then holds one copy
  // of the table at a time, as the plug-in does.
  table.ClearRows();

  // A document for standard output is written in a directory of the run's
  // own first (it may hold passwords), then copied out whole.
  PrivateDirectory scratch;
  if (toOutput) {
    std::string error;
    if (!scratch.Make(error)) throw ToolFailure{kExitFailure, "cannot write the document: " + error};
    target = JoinPath(scratch.Path(), "document.xml");
    context.console.ReportToError();
  }

  ExportOptions options;
  options.withoutScrambled = withoutSecrets || keyless;
  int32_t secrets = 0;
  options.scrambledValues = &secrets;
  ExportFailure failure;
  options.failure = &failure;
  try {
    WriteExchangeDocument(host, context.scrambleKey, kind, source.c_str(), target.c_str(), FlaggedIds(selection),
                          options);
  } catch (const RunFailure& run) {
    throw ToolFailure{kExitFailure, ExportFailureText(shownTarget, source, failure, run)};
  }
  context.console.EndProgress();
  if (toOutput) {
    std::string document;
    if (!ReadWholeFile(target, document)) throw ToolFailure{kExitFailure, "cannot read back " + target};
    context.console.Out().write(document.data(), static_cast<std::streamsize>(document.size()));
    context.console.Out().flush();
  }

  std::ostream& report = context.console.Report();
  report << "wrote " << (toOutput ? "the document to standard output" : target) << ": ";
  if (kind == TABLE_SETTINGS) {
    report << "settings";
  } else if (selection.empty()) {
    report << rowCount << " contacts";
  } else {
    report << selection.size() << " selected of " << rowCount << " contacts";
  }
  report << " of " << source << '\n';
  if (secrets > 0) {
    context.console.Error((toOutput ? std::string("the document") : target) + " holds " +
                          std::to_string(secrets) + (secrets == 1 ? " value" : " values") +
                          " of scrambled columns (" + scrambledNames +
                          ") in the clear; keep it safe, or export with --without-secrets");
  }
  return kExitSuccess;
}

}  // namespace wendax
