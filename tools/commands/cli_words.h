// The words of the wendax tool's CLI11 command line: the names of commands
// and options, as help, usage errors and the completion script use them.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace wendax {

// Every command of app.
std::vector<const CLI::App*> Commands(const CLI::App& app);

// The names of an option ("-o", "--output"), long names last.
std::vector<std::string> OptionNames(const CLI::Option& option);

// The options of command (operands left out), and among them those that
// take a value.
void OptionWords(const CLI::App& command, std::vector<std::string>& all, std::vector<std::string>& valued);

// Whether command has an option of that name ("--dry-run", "-o").
bool HasOption(const CLI::App& command, const std::string& name);

// The words, blank-separated, each once.
std::string JoinOnce(const std::vector<std::string>& words);

// The one of candidates that word is most likely a slip of (at most two
// single-character edits, and fewer than half its letters), or "" when none
// is close.
std::string Likeliest(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace wendax
