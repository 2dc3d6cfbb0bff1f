#include "wendax_cli.h"

#include <exception>
#include <new>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "text/cp1250.h"
#include "export/scramble_key.h"
#include "host/host_standin.h"
#include "platform/platform.h"
#include "tool_host.h"
#include "host_interface/host_control.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"

namespace wendax {

namespace {

const char kUsage[] =
    "usage: wendax COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "  wendax sample DIR [--force]\n"
    "      write the sample profile (cfg.dtb, cnt.dtb) into DIR\n"
    "  wendax export settings|contacts --profile DIR [--owner NAME] [--select ID,...]\n"
    "                [-o FILE] [--without-secrets]\n"
    "      write the profile's settings or contacts as an exchange document\n"
    "      (default name: quelvin_OWNER_ustawienia.xml / quelvin_OWNER_kontakty.xml)\n"
    "  wendax import FILE --profile DIR [--yes] [--dry-run]\n"
    "      import an exchange document into the profile (a backup of the changed\n"
    "      table file is kept beside it)\n"
    "  wendax show FILE.dtb\n"
    "      print a table file: header, columns and rows\n"
    "\n"
    "Options of every command:\n"
    "  --scramble-key KEY   the messenger's scramble key (else WENDAX_SCRAMBLE_KEY)\n"
    "  --verbose            show the run's log lines\n"
    "  --help               this text\n";

// Puts the scramble key override back on every way out.
class ScrambleKeyScope {
 public:
  explicit ScrambleKeyScope(const CommandLine& line) {
    if (line.Has("--scramble-key")) SetScrambleKeyOverride(line.Value("--scramble-key").c_str());
  }
  ~ScrambleKeyScope() { SetScrambleKeyOverride(nullptr); }
  ScrambleKeyScope(const ScrambleKeyScope&) = delete;
  ScrambleKeyScope& operator=(const ScrambleKeyScope&) = delete;
};

struct CommandEntry {
  const char* name;
  const std::vector<OptionRule>* options;
  int (*run)(CommandContext&);
};

const CommandEntry kCommands[] = {
    {"sample", &kSampleOptions, RunSampleCommand},
    {"export", &kExportOptions, RunExportCommand},
    {"import", &kImportOptions, RunImportCommand},
    {"show", &kShowOptions, RunShowCommand},
};

int Dispatch(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) throw ToolFailure{kExitUsage, "no command given (wendax --help lists them)"};
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    console.Out() << kUsage;
    return kExitSuccess;
  }
  for (const CommandEntry& command : kCommands) {
    if (name != command.name) continue;
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, 1, *command.options, line, error)) {
      throw ToolFailure{kExitUsage, name + ": " + error + " (wendax --help)"};
    }
    if (line.Has("--help")) {
      console.Out() << kUsage;
      return kExitSuccess;
    }
    ScrambleKeyScope keyScope(line);
    console.SetVerbose(line.Has("--verbose"));
    CommandContext context{line, console, HostScrambleKey()};
    return command.run(context);
  }
  throw ToolFailure{kExitUsage, "unknown command \"" + name + "\" (wendax --help lists them)"};
}

}  // namespace

// ---- Helpers shared by the commands ---------------------------------------------

void RequireOperands(const CommandLine& line, size_t count, const std::string& command,
                     const std::string& what) {
  if (line.operands.size() == count) return;
  throw ToolFailure{kExitUsage, command + " takes " + what + " (wendax --help)"};
}

std::string RequiredOption(const CommandLine& line, const std::string& option,
                           const std::string& command) {
  if (!line.Has(option) || line.Value(option).empty()) {
    throw ToolFailure{kExitUsage, command + " needs " + option + " (wendax --help)"};
  }
  return line.Value(option);
}

std::string CommandLineText(const std::string& utf8, const std::string& what) {
  std::string text;
  if (!Utf8ToCp1250(utf8, text)) {
    throw ToolFailure{kExitUsage, what + " \"" + utf8 + "\" has characters that Windows-1250 cannot hold"};
  }
  return text;
}

std::string QuotedText(const std::string& cp1250) {
  std::string text = "\"";
  for (char c : cp1250) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          static const char kHex[] = "0123456789ABCDEF";
          text += "\\x";
          text += kHex[byte >> 4];
          text += kHex[byte & 15];
        } else {
          text += c;
        }
    }
  }
  text += '"';
  return Cp1250ToUtf8(text);
}

SaveFailureAnswer AbortFailedSave(const std::string&) { return SaveFailureAnswer::Abort; }

void LoadProfileTable(HostStandIn& host, int32_t table) {
  const std::string path = host.TablePath(table);
  if (!platform::PathExists(path)) {
    throw ToolFailure{kExitFailure, "no profile there: " + path + " does not exist"};
  }
  switch (host.LoadTable(table)) {
    case TABLE_FILE_OK: return;
    case TABLE_FILE_BAD_FORMAT: throw ToolFailure{kExitFailure, path + " is not a table file"};
    default: throw ToolFailure{kExitFailure, "cannot read " + path};
  }
}

std::string ScrambledColumnNames(const DataTable& table) {
  std::string names;
  for (const ColumnDef& column : table.descriptor.columns) {
    if ((column.type & COLF_SCRAMBLED) == 0) continue;
    if (!names.empty()) names += ", ";
    names += column.name.empty() ? std::to_string(column.id) : Cp1250ToUtf8(column.name);
  }
  return names;
}

void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names) {
  if (names.empty() || !context.scrambleKey.empty()) return;
  context.console.Error(file + " has scrambled columns (" + names +
                        ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY): "
                        "they are read and written with the empty key");
}

// ---- Entry --------------------------------------------------------------------

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const TerminalInfo& terminal) {
  Console console(in, out, err, terminal);
  HostScope hostScope(Host());  // whatever a command installs is undone
  try {
    const int status = Dispatch(args, console);
    console.EndProgress();
    out.flush();
    return status;
  } catch (const ToolFailure& failure) {
    console.Error(failure.what());
    return failure.status;
  } catch (const std::bad_alloc&) {
    console.Error("out of memory");
  } catch (const std::exception& failure) {
    console.Error(std::string("unexpected failure: ") + failure.what());
  } catch (...) {
    console.Error("unexpected failure");
  }
  return kExitFailure;
}

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  return RunWendax(args, in, out, err, TerminalInfo());
}

}  // namespace wendax
