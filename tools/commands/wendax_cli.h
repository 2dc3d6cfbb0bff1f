// The wendax command-line tool: moves a Quelvin profile's settings and
// contacts in and out of exchange documents without the messenger, on the
// same code as the plug-in (the exchange document writer and reader, driven
// against the profile host over the profile's own table files).
//
//   wendax sample DIR [--force]
//   wendax export settings|contacts --profile DIR [--owner NAME] [--select ID,...]
//                 [-o FILE|-] [--without-secrets]
//   wendax import FILE|- --profile DIR [--yes] [--dry-run] [--summary] [--json] [--force]
//   wendax show FILE.dtb|-|DIR [--rows ID,...] [--columns NAME,...] [--limit N] [--json|--csv]
//               [--show-secrets]
//   wendax restore --profile DIR [BACKUP] [--yes]
//   wendax help [COMMAND] | version | completion bash
//
// with --scramble-key-file FILE, --ask-scramble-key or --scramble-key KEY,
// --verbose and --quiet before or after the command.
// The whole tool lives in this library so that tests run it in-process;
// main.cpp only hands it the process's arguments and streams.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/console.h"

namespace wendax {

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // the command could not do its work
constexpr int kExitUsage = 2;    // bad arguments
// An import that took in (or, dry, would take in) all but the contacts its
// report names as not applied.
constexpr int kExitPartial = 3;

// Runs one command. args are the arguments after the program name, in UTF-8;
// results go to out, messages, questions and progress to err (UTF-8), and
// questions are answered from in when terminal.inputIsTerminal says a person
// is there. A failure is one line "wendax: ..." on err and a non-zero status;
// nothing is thrown. The process's host (Host()) is never touched: the
// commands hand their own host to the plug-in's code.
int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const TerminalInfo& terminal);

// As above, with neither input nor error stream taken for a terminal.
int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

// Overwrites (with '*') the value of every --scramble-key KEY and
// --scramble-key=KEY in the process's own arguments, in place, so that other
// users no longer read the key in the process list; the arguments after
// "--" are operands and left alone. Called first thing, once the arguments
// are copied. True when a key that is not empty was there: the run then
// warns with kScrambleKeyShownWarning, once.
bool HideScrambleKey(int argc, char** argv);
extern const char* const kScrambleKeyShownWarning;  // English; shown through Tr

}  // namespace wendax
