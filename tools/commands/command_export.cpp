// wendax export TABLE (settings, contacts, ...): writes a profile's table as an exchange
// document, exactly as the plug-in's export does.
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "commands/command_export.h"

#include "commands/command_options.h"
#include "commands/command_support.h"
#include "commands/contacts_exchange.h"
#include "commands/left_to_exit.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "exchange/secret_rules.h"
#include "exchange/table_kinds.h"
#include "export/exchange_writer.h"
#include "host_interface/run_failure.h"
#include "profile/profile_files.h"
#include "profile/row_ids.h"
#include "profile/table_loading.h"
#include "profile/tool_host.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "text/cp1250.h"

namespace wendax {

// The earlier file at the target, if any, is always left as it was.
std::string ExportFailureText(const std::string& target, const std::string& source, const ExportFailure& failure,
                              const std::string& english) {
  switch (failure.problem) {
    case ExportProblem::TargetIsSource:
      return "refusing to write " + target + ": it is the table file being exported (" + source +
             "); nothing changed";
    case ExportProblem::TargetIsTable:
      return "refusing to write " + target + ": it is a table file, which an export never replaces; nothing changed";
    case ExportProblem::TargetFailed:
      return "cannot write " + target + ": " + failure.error.message() + "; nothing changed";
    case ExportProblem::TargetIsForeignLink:
      return "refusing to write " + target + ": it is a symbolic link of another user in a shared directory; "
             "nothing changed";
    case ExportProblem::TargetNotRegular:
      return "refusing to write " + target + ": it is not a regular file (a FIFO, device or socket); nothing changed";
    case ExportProblem::TargetUnreadable:
      return "refusing to write " + target + ": it cannot be read (" + failure.error.message() +
             "), so it may be a table file; nothing changed";
    case ExportProblem::TargetOfAnotherUser:
      return "refusing to write " + target + ": it belongs to another user, and the document holds passwords in "
             "the clear; nothing changed";
    case ExportProblem::SourceFailed:
      return "cannot read " + source + ": " + failure.error.message() + "; nothing written";
    case ExportProblem::None: break;
  }
  return "cannot write " + target + (english.empty() ? std::string() : ": " + english) + "; nothing changed";
}

namespace {

// What the command line asks for, checked before anything is read.
struct ExportPlan {
  const TableKind* kind = nullptr;
  ContactsFormat format = ContactsFormat::Xml;
  std::vector<TypedRowId> selection;
  std::string ownerUtf8;
  std::string owner;  // Windows-1250
  bool toOutput = false;
  std::string target;       // the document; for standard output a file of the run's own, once made
  std::string shownTarget;  // as messages name it
};

// The table as read and checked, with what the export leaves out of it.
struct ExportSource {
  std::string path;
  DataTable* table = nullptr;
  std::string scrambledNames;
  bool withoutScrambled = false;  // asked for, or no key to read them with
  int32_t rowCount = 0;
};

ExportPlan PlanExport(const ExportCommandOptions& args) {
  ExportPlan plan;
  plan.kind = TableKinds().FindByLabel(args.table);
  if (plan.kind == nullptr) {
    throw UsageFailure("export", "unknown table \"" + args.table + "\" (" + TableKinds().Labels(" or ") + ")");
  }
  if (args.profile.empty()) throw UsageFailure("export", "--profile is empty");
  // Cards, CSV and a selection by row id are the contacts' bridge to
  // address books.
  const bool contacts = plan.kind->number == TABLE_CONTACTS;
  plan.format = ExportFormat(args, contacts);
  if (args.hasSelect) {
    if (!contacts) throw UsageFailure("export", "--select applies to contacts only");
    if (const Result parsed = ParseRowIdList(args.select, plan.selection); !parsed) {
      throw UsageFailure("export", "--select: " + parsed.Text());
    }
  }
  if (const Result found = CheckProfileDirectory(args.profile); !found) {
    throw ToolFailure{kExitFailure, found.Text()};
  }

  plan.ownerUtf8 = args.hasOwner ? args.owner : LastComponent(args.profile);
  if (plan.ownerUtf8.empty()) throw UsageFailure("export", "the owner name is empty; give one with --owner");
  plan.owner = CommandLineText(plan.ownerUtf8, "the owner name");
  plan.toOutput = args.output == "-";
  plan.target = args.output;
  if (plan.target.empty()) {
    plan.target = plan.format != ContactsFormat::Xml ? ContactsFileName(plan.ownerUtf8, plan.format)
                                                     : DocumentFileName(plan.ownerUtf8, *plan.kind, ".xml");
  }
  plan.shownTarget = plan.toOutput ? "standard output" : plan.target;
  return plan;
}

// Reads the table and checks it: every selected id names a row, a damaged
// file goes out only on request, and scrambled columns without the key are
// left out (with a warning).
ExportSource ReadExportSource(CommandContext& context, const ExportCommandOptions& args, const ExportPlan& plan,
                              ToolHost& host) {
  const int32_t kind = plan.kind->number;
  host.SetProfile(plan.owner, args.profile);
  host.SetScrambleKey(context.scrambleKey);
  LoadProfileTable(host, kind, args.profile);
  ExportSource source;
  source.path = host.TablePath(kind);
  source.table = host.Table(kind);
  DataTable& table = *source.table;

  // Every id must name a contact before anything is written.
  const std::string missing = MissingRowIds(table, plan.selection);
  if (!missing.empty()) {
    throw ToolFailure{kExitFailure, "export: --select: no contact in " + source.path + " has the row id" +
                                        (missing.find(',') != std::string::npos ? "s " : " ") + missing +
                                        " (wendax show " + source.path + " lists them); nothing written"};
  }

  // A damaged table file is exported only on request, and then says so: a
  // document of part of a table must not pass for the whole of it.
  const std::string damage = DamageReport(source.path, table);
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
  source.scrambledNames = ScrambledColumnNames(table);
  const bool keyless = LeavesScrambledOut(context.scrambleKey, false) && !source.scrambledNames.empty();
  if (keyless && !args.withoutSecrets) {
    int32_t columns = 0;
    for (const ColumnDef& column : table.Descriptor().Columns()) columns += IsScrambledColumn(column.type);
    context.console.Error("left out " + std::to_string(columns) +
                          (columns == 1 ? " scrambled column (" : " scrambled columns (") + source.scrambledNames +
                          "): no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), and without "
                          "it their values cannot be read");
  }
  source.withoutScrambled = args.withoutSecrets || keyless;
  source.rowCount = table.GetRowCount();
  return source;
}

// Writes the document, built whole in memory, to standard output.
void WriteToStandardOutput(CommandContext& context, const std::string& document) {
  std::ostream& out = context.console.Out();
  out.write(document.data(), static_cast<std::streamsize>(document.size()));
  out.flush();
  if (!out) {
    const std::error_code failed = StreamFailure(out);
    throw ToolFailure{kExitFailure, "cannot write the document to standard output" +
                                        (failed ? ": " + failed.message() : std::string()) +
                                        "; what was written is cut short"};
  }
}

// Writes the exchange document from the table read; answers the number of
// values of scrambled columns it holds in the clear.
int32_t WriteDocument(CommandContext& context, ToolHost& host, const ExportPlan& plan, const ExportSource& source) {
  // A document for standard output is built whole in memory first (it may
  // hold passwords: no copy of it is ever put on the disk), then written out.
  std::string document;
  if (plan.toOutput) context.console.ReportToError();

  ExportOptions options;
  options.withoutScrambled = source.withoutScrambled;
  int32_t secrets = 0;
  options.scrambledValues = &secrets;
  ExportFailure failure;
  options.failure = &failure;
  // The document is written from the table read and checked: the file is
  // read once.
  options.table = source.table;
  platform::LaterFailure later;
  options.later = &later;
  if (plan.toOutput) options.intoMemory = &document;
  try {
    WriteExchangeDocument(host, context.scrambleKey, plan.kind->number, source.path.c_str(), plan.target.c_str(),
                          FlaggedIds(plan.selection), options);
  } catch (const RunFailure& run) {
    throw ToolFailure{kExitFailure, ExportFailureText(plan.shownTarget, source.path, failure, run.English())};
  }
  context.console.EndProgress();
  if (plan.toOutput) {
    WriteToStandardOutput(context, document);
  } else {
    WarnLaterFailure(context.console, "wrote " + plan.target, later);
  }
  return secrets;
}

// What the export wrote, and a warning when it holds values of scrambled
// columns in the clear.
void ReportExport(CommandContext& context, const ExportPlan& plan, const ExportSource& source, int32_t secrets) {
  const size_t selected = plan.selection.size();
  std::ostream& report = context.console.Report();
  report << "wrote " << (plan.toOutput ? "the document to standard output" : plan.target) << ": ";
  if (plan.kind->rows == RowModel::OneRow) {
    report << plan.kind->label;
  } else if (selected == 0) {
    report << source.rowCount << " " << plan.kind->label;
  } else {
    report << selected << " selected of " << source.rowCount << " " << plan.kind->label;
  }
  report << " of " << source.path << '\n';
  if (secrets > 0) {
    context.console.Error((plan.toOutput ? std::string("the document") : plan.target) + " holds " +
                          std::to_string(secrets) + (secrets == 1 ? " value" : " values") +
                          " of scrambled columns (" + source.scrambledNames +
                          ") in the clear; keep it safe, or export with --without-secrets");
  }
}

}  // namespace

int RunExportCommand(CommandContext& context, const ExportCommandOptions& args) {
  const ExportPlan plan = PlanExport(args);
  // The document's bytes are Windows-1250, which a terminal shows garbled
  // (cards and CSV are UTF-8 text, shown as they are).
  if (plan.toOutput && plan.format == ContactsFormat::Xml && context.console.OutputIsTerminal()) {
    throw ToolFailure{kExitFailure, "export: -o -: standard output is a terminal, and the document is "
                                    "Windows-1250 bytes; give -o FILE, or pipe it (-o - | iconv -f WINDOWS-1250 "
                                    "-t UTF-8 shows it as text); nothing written"};
  }
  // The host, with the table it read, is left to the process's end once the
  // export succeeded (left_to_exit.h): freeing a large table row by row
  // costs time for nothing.
  auto hostOwner = std::make_unique<ToolHost>(context.console, AnswerPolicy::Ask);
  const ExportSource source = ReadExportSource(context, args, plan, *hostOwner);
  // Cards and CSV are written from the rows read for the checks.
  const int32_t secrets =
      plan.format != ContactsFormat::Xml
          ? ExportContacts(context, args, *source.table, plan.format, plan.selection, source.path, plan.target,
                           plan.toOutput, source.withoutScrambled)
          : WriteDocument(context, *hostOwner, plan, source);
  ReportExport(context, plan, source, secrets);
  LeaveToExit(std::move(hostOwner));
  return kExitSuccess;
}

void ExportCommand::Declare(CLI::App& command) {
  command.add_option("TABLE", options.table, TableKinds().Labels(" or "))->type_name("")->required();
  AddProfileOption(command, options.profile);
  owner_ = command.add_option("--owner", options.owner, "the owner in the document (default: the profile's name)")
               ->type_name("NAME");
  select_ = command.add_option("--select", options.select, "only these contacts, by row id (as wendax show prints it)")
                ->type_name("ID,...");
  command.add_option("-o,--output", options.output,
                     "the document, - for standard output (default: "
                     "quelvin_OWNER_kontakty.xml, .vcf or .csv by --format; _ustawienia.xml); "
                     "a name ending in .vcf or .vcard writes cards, .csv CSV")
      ->type_name("FILE");
  command.add_flag("--without-secrets", options.withoutSecrets, "leave the scrambled columns (passwords) out");
  command.add_flag("--salvage", options.salvage, "export the rows that can be read of a damaged table file");
  format_ = command.add_option("--format", options.format,
                               "xml (the exchange document), vcard (contacts as address-book cards, .vcf) or "
                               "csv (contacts as show --csv prints them); default: by the name of -o, else xml")
                ->type_name("FORMAT");
  vcardVersion_ = command.add_option("--vcard-version", options.vcardVersion,
                                     "the cards' vCard version: 3.0 (the default) or 4.0")
                      ->type_name("VERSION");
}

void ExportCommand::NoteGiven() {
  options.hasOwner = owner_->count() > 0;
  options.hasSelect = select_->count() > 0;
  options.hasVcardVersion = vcardVersion_->count() > 0;
  options.hasFormat = format_->count() > 0;
}

}  // namespace wendax
