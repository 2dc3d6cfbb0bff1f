// wendax export settings|contacts: writes a profile's table as an exchange
// document, exactly as the plug-in's export does.
#include <string>

#include "commands.h"
#include "text/cp1250.h"
#include "export/exchange_writer.h"
#include "platform/platform.h"
#include "host_interface/run_failure.h"
#include "profile_files.h"
#include "tables/data_table.h"
#include "tool_host.h"
#include "wendax_cli.h"

namespace wendax {

const std::vector<OptionRule> kExportOptions = {
    {"--profile", true},       {"--owner", true},          {"--select", true},
    {"-o", true},              {"--output", true},         {"--without-secrets", false},
    {"--scramble-key", true},  {"--verbose", false},       {"--help", false}};

namespace {

// How many of the selected ids name a row of table; the others are reported.
int32_t CountSelected(CommandContext& context, DataTable& table, const SelectionList& selection) {
  int32_t found = 0;
  for (int32_t id : selection) {
    if (table.GetRowIndex(id) >= 0) {
      ++found;
    } else {
      context.console.Error("row id " + std::to_string(static_cast<uint32_t>(id)) +
                            " is not in the contacts table");
    }
  }
  return found;
}

}  // namespace

int RunExportCommand(CommandContext& context) {
  const CommandLine& line = context.line;
  RequireOperands(line, 1, "export", "one table name, settings or contacts");
  const std::string what = line.operands[0];
  int32_t kind;
  if (what == "settings") {
    kind = TABLE_SETTINGS;
  } else if (what == "contacts") {
    kind = TABLE_CONTACTS;
  } else {
    throw ToolFailure{kExitUsage, "export: unknown table \"" + what + "\" (settings or contacts)"};
  }
  const std::string profile = RequiredOption(line, "--profile", "export");
  if (line.Has("-o") && line.Has("--output")) {
    throw ToolFailure{kExitUsage, "export: give -o or --output, not both"};
  }
  SelectionList selection;
  if (line.Has("--select")) {
    if (kind != TABLE_CONTACTS) throw ToolFailure{kExitUsage, "export: --select applies to contacts only"};
    std::string error;
    if (!ParseRowIdList(line.Value("--select"), selection, error)) {
      throw ToolFailure{kExitUsage, "export: --select: " + error};
    }
  }
  if (!IsDirectory(profile)) throw ToolFailure{kExitFailure, "no profile directory " + profile};

  const std::string ownerUtf8 = line.Has("--owner") ? line.Value("--owner") : LastComponent(profile);
  if (ownerUtf8.empty()) throw ToolFailure{kExitUsage, "export: the owner name is empty; give one with --owner"};
  const std::string owner = CommandLineText(ownerUtf8, "the owner name");
  std::string target = line.Has("-o") ? line.Value("-o") : line.Value("--output");
  if (target.empty()) {
    target = "quelvin_" + ownerUtf8 + (kind == TABLE_CONTACTS ? "_kontakty.xml" : "_ustawienia.xml");
  }

  ToolHost host(context.console, "");
  host.SetProfile(owner, profile);
  host.SetScrambleKey(context.scrambleKey);
  LoadProfileTable(host, kind);
  const std::string source = host.TablePath(kind);
  DataTable& table = *host.Table(kind);

  const bool withoutSecrets = line.Has("--without-secrets");
  if (!withoutSecrets) WarnMissingKey(context, source, ScrambledColumnNames(table));
  const int32_t selected = selection.empty() ? 0 : CountSelected(context, table, selection);

  ExportOptions options;
  options.withoutScrambled = withoutSecrets;
  int32_t secrets = 0;
  options.scrambledValues = &secrets;
  {
    HostScope scope(&host);
    try {
      WriteExchangeDocument(kind, source.c_str(), target.c_str(), selection, options);
    } catch (const RunFailure& failure) {
      throw ToolFailure{kExitFailure, "cannot write " + target + ": " + Cp1250ToUtf8(failure.Text())};
    }
  }
  context.console.EndProgress();

  std::ostream& out = context.console.Out();
  out << "wrote " << target << ": ";
  if (kind == TABLE_SETTINGS) {
    out << "settings";
  } else if (selection.empty()) {
    out << table.GetRowCount() << " contacts";
  } else {
    out << selected << " selected of " << table.GetRowCount() << " contacts";
  }
  out << " of " << source << '\n';
  if (secrets > 0) {
    context.console.Error(target + " holds " + std::to_string(secrets) +
                          (secrets == 1 ? " value" : " values") + " of scrambled columns (" + ScrambledColumnNames(table) +
                          ") in the clear; keep it safe, or export with --without-secrets");
  }
  return kExitSuccess;
}

}  // namespace wendax
