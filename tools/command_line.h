// The command line of the wendax tool, read with CLI11: the commands, their
// options and operands, the options of every command (before or after the
// command's name), "--name value" and "--name=value", "--" before operands
// that begin with "-", help for the tool and for each command, the version,
// and the bash completion script made from the same list.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace wendax {

// The parsed arguments of one run. A `has...` field tells whether an option
// was given at all (its value may then still be empty).
struct CommandLine {
  // "sample", "export", "import", "show" or "restore"; empty when the run
  // only printed help, the version or the completion script.
  std::string command;

  // Options of every command.
  bool verbose = false;
  bool quiet = false;
  bool hasScrambleKey = false;
  std::string scrambleKey;  // never printed

  struct Sample {
    std::string directory;
    bool force = false;
  } sample;

  struct Export {
    std::string table;  // as typed: "settings" or "contacts" to be valid
    std::string profile;
    bool hasOwner = false;
    std::string owner;  // UTF-8
    bool hasSelect = false;
    std::string select;
    std::string output;  // empty: the default name; "-": standard output
    bool withoutSecrets = false;
    bool salvage = false;  // export the rows that can be read of a damaged table file
    std::string format = "xml";  // as typed: "xml", "vcard" or "csv" to be valid
    bool hasVcardVersion = false;
    std::string vcardVersion = "3.0";  // as typed: "3.0" or "4.0" to be valid
  } exporting;

  struct Import {
    std::string document;
    std::string profile;
    bool yes = false;
    bool dryRun = false;
    bool summary = false;
    bool json = false;
    bool force = false;  // read a document said to be Windows-1250 as such, whatever its bytes
    std::string format;  // empty: known by the file's content; else as typed ("xml", "vcard", "csv")
    bool replaceUnmappable = false;  // cards and CSV: a character Windows-1250 lacks replaced by a near one
  } importing;

  struct Show {
    std::string path;  // a table file, "-" for standard input, or a profile directory
    bool json = false;
    bool csv = false;
    bool showSecrets = false;  // with the key: scrambled values shown, not "(hidden)"
    bool hasRows = false;
    std::string rows;
    bool hasColumns = false;
    std::string columns;
    bool hasLimit = false;
    int64_t limit = 0;
  } show;

  struct Restore {
    std::string profile;
    std::string backup;  // empty: list the backups
    bool yes = false;
  } restore;
};

// Parses args (the arguments after the program name, UTF-8) into line. Help
// (--help, -h, `help [COMMAND]`, --help-all), the version (--version, -V,
// `version`) and the completion script (`completion bash`) are written to out
// at once and leave line.command empty. False for bad arguments, with a
// one-line message in error that names the option or argument at fault and
// ends with UsageHint.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::ostream& out,
                      std::string& error);

// Where to read about a command's arguments: " (see wendax COMMAND --help)",
// or " (see wendax --help)" for an empty command.
std::string UsageHint(const std::string& command);

}  // namespace wendax
