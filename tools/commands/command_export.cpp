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
#include "terminal/translation.h"

namespace wendax {

// The earlier file at the target, if any, is always left as it was.
std::string ExportFailureText(const std::string& target, const std::string& source, const ExportFailure& failure,
                              const std::string& english) {
  switch (failure.problem) {
    case ExportProblem::TargetIsSource:
      return Fill(Tr("refusing to write {1}: it is the table file being exported ({2}); nothing changed"),
                  {target, source});
    case ExportProblem::TargetIsTable:
      return Fill(Tr("refusing to write {1}: it is a table file, which an export never replaces; nothing changed"),
                  {target});
    case ExportProblem::TargetFailed:
      return Fill(Tr("cannot write {1}: {2}; nothing changed"), {target, failure.error.message()});
    case ExportProblem::TargetIsForeignLink:
      return Fill(Tr("refusing to write {1}: it is a symbolic link of another user in a shared directory; "
                     "nothing changed"),
                  {target});
    case ExportProblem::TargetNotRegular:
      return Fill(Tr("refusing to write {1}: it is not a regular file (a FIFO, device or socket); nothing changed"),
                  {target});
    case ExportProblem::TargetUnreadable:
      return Fill(Tr("refusing to write {1}: it cannot be read ({2}), so it may be a table file; nothing changed"),
                  {target, failure.error.message()});
    case ExportProblem::TargetOfAnotherUser:
      return Fill(Tr("refusing to write {1}: it belongs to another user, and the document holds passwords in "
                     "the clear; nothing changed"),
                  {target});
    case ExportProblem::SourceFailed:
      return Fill(Tr("cannot read {1}: {2}; nothing written"), {source, failure.error.message()});
    case ExportProblem::None: break;
  }
  return english.empty() ? Fill(Tr("cannot write {1}; nothing changed"), {target})
                         : Fill(Tr("cannot write {1}: {2}; nothing changed"), {target, english});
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
    throw UsageFailure("export", Fill(Tr("unknown table \"{1}\" ({2})"), {args.table, TableKinds().Labels(Tr(" or "))}));
  }
  if (args.profile.empty()) throw UsageFailure("export", Tr("--profile is empty"));
  // Cards, CSV and a selection by row id are the contacts' bridge to
  // address books.
  const bool contacts = plan.kind->number == TABLE_CONTACTS;
  plan.format = ExportFormat(args, contacts);
  if (args.hasSelect) {
    if (!contacts) throw UsageFailure("export", Tr("--select applies to contacts only"));
    if (const Result parsed = ParseRowIdList(args.select, plan.selection); !parsed) {
      throw UsageFailure("export", "--select: " + parsed.Text());
    }
  }
  if (const Result found = CheckProfileDirectory(args.profile); !found) {
    throw ToolFailure{kExitFailure, found.Text()};
  }

  plan.ownerUtf8 = args.hasOwner ? args.owner : LastComponent(args.profile);
  if (plan.ownerUtf8.empty()) throw UsageFailure("export", Tr("the owner name is empty; give one with --owner"));
  plan.owner = CommandLineText(plan.ownerUtf8, Tr("the owner name"));
  plan.toOutput = args.output == "-";
  plan.target = args.output;
  if (plan.target.empty()) {
    plan.target = plan.format != ContactsFormat::Xml ? ContactsFileName(plan.ownerUtf8, plan.format)
                                                     : DocumentFileName(plan.ownerUtf8, *plan.kind, ".xml");
  }
  plan.shownTarget = plan.toOutput ? Tr("standard output") : plan.target;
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
    throw ToolFailure{kExitFailure,
                      "export: --select: " +
                          Fill(missing.find(',') != std::string::npos
                                   ? Tr("no contact in {1} has the row ids {2} (wendax show {1} lists them); nothing "
                                        "written")
                                   : Tr("no contact in {1} has the row id {2} (wendax show {1} lists them); nothing "
                                        "written"),
                               {source.path, missing})};
  }

  // A damaged table file is exported only on request, and then says so: a
  // document of part of a table must not pass for the whole of it.
  const std::string damage = DamageReport(source.path, table);
  if (!damage.empty()) {
    const auto readable = static_cast<unsigned long long>(table.FileRowsRead());
    const std::string rows = std::to_string(readable);
    if (!args.salvage) {
      throw ToolFailure{kExitFailure,
                        Fill(TrN("{1}; nothing written (--salvage exports the {2} row that can be read)",
                                 "{1}; nothing written (--salvage exports the {2} rows that can be read)", readable),
                             {damage, rows})};
    }
    context.console.Error(Fill(TrN("{1}; --salvage: exporting the {2} row that can be read",
                                   "{1}; --salvage: exporting the {2} rows that can be read", readable),
                               {damage, rows}));
  }

  // Without the key the stored bytes of scrambled columns are no values: the
  // columns are left out rather than written as if they were clear text.
  source.scrambledNames = ScrambledColumnNames(table);
  const bool keyless = LeavesScrambledOut(context.scrambleKey, false) && !source.scrambledNames.empty();
  if (keyless && !args.withoutSecrets) {
    int32_t columns = 0;
    for (const ColumnDef& column : table.Descriptor().Columns()) columns += IsScrambledColumn(column.type);
    context.console.Error(
        Fill(TrN("left out {1} scrambled column ({2}): no scramble key was given (--scramble-key or "
                 "WENDAX_SCRAMBLE_KEY), and without it their values cannot be read",
                 "left out {1} scrambled columns ({2}): no scramble key was given (--scramble-key or "
                 "WENDAX_SCRAMBLE_KEY), and without it their values cannot be read",
                 static_cast<unsigned long long>(columns)),
             {std::to_string(columns), source.scrambledNames}));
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
    throw ToolFailure{kExitFailure,
                      failed ? Fill(Tr("cannot write the document to standard output: {1}; what was written is cut "
                                       "short"),
                                    {failed.message()})
                             : Tr("cannot write the document to standard output; what was written is cut short")};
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
    throw ToolFailure{kExitFailure, ExportFailureText(plan.shownTarget, source.path, failure, FailureReason(run))};
  }
  context.console.EndProgress();
  if (plan.toOutput) {
    WriteToStandardOutput(context, document);
  } else {
    WarnLaterFailure(context.console, Fill(Tr("wrote {1}"), {plan.target}), later);
  }
  return secrets;
}

// What the export wrote, and a warning when it holds values of scrambled
// columns in the clear.
void ReportExport(CommandContext& context, const ExportPlan& plan, const ExportSource& source, int32_t secrets) {
  const size_t selected = plan.selection.size();
  std::ostream& report = context.console.Report();
  const std::string target = plan.toOutput ? Tr("the document to standard output") : plan.target;
  const auto rows = static_cast<unsigned long long>(source.rowCount);
  // One settings row; contacts counted (a count of one keeps "contacts" in
  // English, as the table's name).
  if (plan.kind->rows == RowModel::OneRow) {
    report << Fill(Tr("wrote {1}: settings of {2}"), {target, source.path});
  } else if (selected == 0) {
    report << Fill(TrN("wrote {1}: {2} contacts of {3}", "wrote {1}: {2} contacts of {3}", rows),
                   {target, std::to_string(rows), source.path});
  } else {
    report << Fill(TrN("wrote {1}: {2} selected of {3} contacts of {4}", "wrote {1}: {2} selected of {3} contacts of {4}",
                       rows),
                   {target, std::to_string(selected), std::to_string(rows), source.path});
  }
  report << '\n';
  if (secrets > 0) {
    context.console.Error(Fill(TrN("{1} holds {2} value of scrambled columns ({3}) in the clear; keep it safe, or "
                                   "export with --without-secrets",
                                   "{1} holds {2} values of scrambled columns ({3}) in the clear; keep it safe, or "
                                   "export with --without-secrets",
                                   static_cast<unsigned long long>(secrets)),
                               {plan.toOutput ? Tr("the document") : plan.target, std::to_string(secrets),
                                source.scrambledNames}));
  }
}

}  // namespace

int RunExportCommand(CommandContext& context, const ExportCommandOptions& args) {
  const ExportPlan plan = PlanExport(args);
  // The document's bytes are Windows-1250, which a terminal shows garbled
  // (cards and CSV are UTF-8 text, shown as they are).
  if (plan.toOutput && plan.format == ContactsFormat::Xml && context.console.OutputIsTerminal()) {
    throw ToolFailure{kExitFailure, "export: -o -: " +
                                        Tr("standard output is a terminal, and the document is Windows-1250 bytes; "
                                           "give -o FILE, or pipe it (-o - | iconv -f WINDOWS-1250 -t UTF-8 shows it "
                                           "as text); nothing written")};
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
  command.add_option("TABLE", options.table, TableKinds().Labels(Tr(" or ")))->type_name("")->required();
  AddProfileOption(command, options.profile);
  owner_ = command.add_option("--owner", options.owner, Tr("the owner in the document (default: the profile's name)"))
               ->type_name("NAME");
  select_ = command.add_option("--select", options.select, Tr("only these contacts, by row id (as wendax show prints it)"))
                ->type_name("ID,...");
  command.add_option("-o,--output", options.output,
                     Tr("the document, - for standard output (default: "
                        "quelvin_OWNER_kontakty.xml, .vcf or .csv by --format; _ustawienia.xml); "
                        "a name ending in .vcf or .vcard writes cards, .csv CSV"))
      ->type_name("FILE");
  command.add_flag("--without-secrets", options.withoutSecrets, Tr("leave the scrambled columns (passwords) out"));
  command.add_flag("--salvage", options.salvage, Tr("export the rows that can be read of a damaged table file"));
  format_ = command.add_option("--format", options.format,
                               Tr("xml (the exchange document), vcard (contacts as address-book cards, .vcf) or "
                                  "csv (contacts as show --csv prints them); default: by the name of -o, else xml"))
                ->type_name("FORMAT");
  vcardVersion_ = command.add_option("--vcard-version", options.vcardVersion,
                                     Tr("the cards' vCard version: 3.0 (the default) or 4.0"))
                      ->type_name("VERSION");
  csvLayout_ = command.add_option("--csv-layout", options.csvLayout,
                                  Tr("the CSV's columns: wendax (the table's own, the default), google (Google "
                                     "Contacts) or outlook (Outlook in English)"))
                   ->type_name("LAYOUT");
  command.add_flag("--bom", options.bom,
                   Tr("CSV: write a UTF-8 byte order mark first, by which Excel knows the file for UTF-8"));
}

void ExportCommand::NoteGiven() {
  options.hasOwner = owner_->count() > 0;
  options.hasSelect = select_->count() > 0;
  options.hasVcardVersion = vcardVersion_->count() > 0;
  options.hasFormat = format_->count() > 0;
  options.hasCsvLayout = csvLayout_->count() > 0;
}

}  // namespace wendax
