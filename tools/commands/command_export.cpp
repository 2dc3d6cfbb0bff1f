// wendax export settings|contacts: writes a profile's table as an exchange
// document, exactly as the plug-in's export does.
#include <memory>
#include <string>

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

// What the export wrote (target empty: standard output), and a warning when
// it holds values of scrambled columns in the clear.
void ReportExport(CommandContext& context, const std::string& target, int32_t kind, size_t selected,
                  int32_t rowCount, const std::string& source, int32_t secrets, const std::string& scrambledNames) {
  const bool toOutput = target.empty();
  std::ostream& report = context.console.Report();
  report << "wrote " << (toOutput ? "the document to standard output" : target) << ": ";
  if (kind == TABLE_SETTINGS) {
    report << "settings";
  } else if (selected == 0) {
    report << rowCount << " contacts";
  } else {
    report << selected << " selected of " << rowCount << " contacts";
  }
  report << " of " << source << '\n';
  if (secrets > 0) {
    context.console.Error((toOutput ? std::string("the document") : target) + " holds " +
                          std::to_string(secrets) + (secrets == 1 ? " value" : " values") +
                          " of scrambled columns (" + scrambledNames +
                          ") in the clear; keep it safe, or export with --without-secrets");
  }
}

}  // namespace

int RunExportCommand(CommandContext& context, const ExportCommandOptions& args) {
  const TableKind* tableKind = TableKinds().FindByLabel(args.table);
  if (tableKind == nullptr) {
    throw UsageFailure("export", "unknown table \"" + args.table + "\" (" + TableKinds().Labels(" or ") + ")");
  }
  const int32_t kind = tableKind->number;
  if (args.profile.empty()) throw UsageFailure("export", "--profile is empty");
  const ContactsFormat format = ExportFormat(args, kind == TABLE_CONTACTS);
  std::vector<TypedRowId> selection;
  if (args.hasSelect) {
    if (kind != TABLE_CONTACTS) throw UsageFailure("export", "--select applies to contacts only");
    if (const Result parsed = ParseRowIdList(args.select, selection); !parsed) {
      throw UsageFailure("export", "--select: " + parsed.Text());
    }
  }
  if (!IsDirectory(args.profile)) throw ToolFailure{kExitFailure, "no profile directory " + args.profile};

  const std::string ownerUtf8 = args.hasOwner ? args.owner : LastComponent(args.profile);
  if (ownerUtf8.empty()) throw UsageFailure("export", "the owner name is empty; give one with --owner");
  const std::string owner = CommandLineText(ownerUtf8, "the owner name");
  const bool toOutput = args.output == "-";
  std::string target = args.output;
  if (target.empty()) {
    target = kind == TABLE_CONTACTS ? ContactsFileName(ownerUtf8, format) : DocumentFileName(ownerUtf8, *tableKind, ".xml");
  }
  const std::string shownTarget = toOutput ? "standard output" : target;

  // The host, with the table it read, is left to the process's end once the
  // export succeeded (left_to_exit.h): freeing a large table row by row
  // costs time for nothing.
  auto hostOwner = std::make_unique<ToolHost>(context.console, AnswerPolicy::Ask);
  ToolHost& host = *hostOwner;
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
  const bool keyless = LeavesScrambledOut(context.scrambleKey, false) && !scrambledNames.empty();
  if (keyless && !withoutSecrets) {
    int32_t columns = 0;
    for (const ColumnDef& column : table.Descriptor().Columns()) columns += IsScrambledColumn(column.type);
    context.console.Error("left out " + std::to_string(columns) +
                          (columns == 1 ? " scrambled column (" : " scrambled columns (") + scrambledNames +
                          "): no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), and without "
                          "it their values cannot be read");
  }
  const int32_t rowCount = table.GetRowCount();
  // Cards and CSV are written from the rows read for the checks above.
  if (format != ContactsFormat::Xml) {
    const int32_t secrets = ExportContacts(context, args, table, format, selection, source, target, toOutput,
                                           withoutSecrets || keyless);
    ReportExport(context, toOutput ? "" : target, kind, selection.size(), rowCount, source, secrets, scrambledNames);
    LeaveToExit(std::move(hostOwner));
    return kExitSuccess;
  }

  // A document for standard output is written in a directory of the run's
  // own first (it may hold passwords), then copied out whole.
  PrivateDirectory scratch;
  if (toOutput) {
    if (const Result made = scratch.Make(); !made) {
      throw ToolFailure{kExitFailure, "cannot write the document: " + made.Text()};
    }
    target = JoinPath(scratch.Path(), "document.xml");
    context.console.ReportToError();
  }

  ExportOptions options;
  options.withoutScrambled = withoutSecrets || keyless;
  int32_t secrets = 0;
  options.scrambledValues = &secrets;
  ExportFailure failure;
  options.failure = &failure;
  // The document is written from the table read and checked above: the
  // file is read once.
  options.table = &table;
  platform::LaterFailure later;
  options.later = &later;
  try {
    WriteExchangeDocument(host, context.scrambleKey, kind, source.c_str(), target.c_str(), FlaggedIds(selection),
                          options);
  } catch (const RunFailure& run) {
    throw ToolFailure{kExitFailure, ExportFailureText(shownTarget, source, failure, run.English())};
  }
  context.console.EndProgress();
  if (toOutput) {
    std::string document;
    if (const Result read = ReadWholeFile(target, document); !read) {
      throw ToolFailure{kExitFailure,
                        "cannot read back " + target + ": " + read.Reason().message() + "; nothing written"};
    }
    std::ostream& out = context.console.Out();
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    out.flush();
    if (!out) {
      const std::error_code failed = StreamFailure(out);
      throw ToolFailure{kExitFailure, "cannot write the document to standard output" +
                                          (failed ? ": " + failed.message() : std::string()) +
                                          "; what was written is cut short"};
    }
  } else {
    WarnLaterFailure(context.console, "wrote " + target, later);
  }

  ReportExport(context, toOutput ? "" : target, kind, selection.size(), rowCount, source, secrets, scrambledNames);
  LeaveToExit(std::move(hostOwner));
  return kExitSuccess;
}

void ExportCommand::Declare(CLI::App& command) {
  command.add_option("TABLE", options.table, "settings or contacts")->type_name("")->required();
  AddProfileOption(command, options.profile);
  owner_ = command.add_option("--owner", options.owner, "the owner in the document (default: the profile's name)")
               ->type_name("NAME");
  select_ = command.add_option("--select", options.select, "only these contacts, by row id (as wendax show prints it)")
                ->type_name("ID,...");
  command.add_option("-o,--output", options.output,
                     "the document, - for standard output (default: "
                     "quelvin_OWNER_kontakty.xml, .vcf or .csv by --format; _ustawienia.xml)")
      ->type_name("FILE");
  command.add_flag("--without-secrets", options.withoutSecrets, "leave the scrambled columns (passwords) out");
  command.add_flag("--salvage", options.salvage, "export the rows that can be read of a damaged table file");
  command.add_option("--format", options.format,
                     "xml (the exchange document, the default), vcard (contacts as address-book cards, "
                     ".vcf) or csv (contacts as show --csv prints them)")
      ->type_name("FORMAT");
  vcardVersion_ = command.add_option("--vcard-version", options.vcardVersion,
                                     "the cards' vCard version: 3.0 (the default) or 4.0")
                      ->type_name("VERSION");
}

void ExportCommand::NoteGiven() {
  options.hasOwner = owner_->count() > 0;
  options.hasSelect = select_->count() > 0;
  options.hasVcardVersion = vcardVersion_->count() > 0;
}

}  // namespace wendax
