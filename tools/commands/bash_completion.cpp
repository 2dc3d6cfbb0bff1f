/*
 * Turns the CLI11 description of the tool into a bash script, so a newly declared option appears
 * there without an edit here, unless its value is to be completed too. BashCompletionScript
 * gathers the option words of the tool and its commands, then splits the options that take a value
 * into those listed in kValueCompletions and the rest. The results become shell case branches and
 * word lists, which Fill puts in place of the template's {{MARK}} tags.
 */
#include "commands/bash_completion.h"

#include <algorithm>
#include <vector>

#include "commands/cli_words.h"
#include "exchange/table_kinds.h"
#include "platform/file_names.h"
#include "wendax_completion.h"
#include "wendax_version.h"

namespace wendax {

namespace {

// How bash completes the value of an option.
enum class Completion { Directory, File, Words };

// The completion of the value of an option, by its long name (the options
// not listed take a value that cannot be guessed).
struct ValueCompletion {
  const char* option;
  Completion kind;
  // Blank-separated, and read only for Completion::Words.
  const char* words;
};
const ValueCompletion kValueCompletions[] = {
    {"--profile", Completion::Directory, ""},
    {"--output", Completion::File, ""},
    {"--format", Completion::Words, "xml vcard csv"},
    {"--vcard-version", Completion::Words, "3.0 4.0"},
};

std::string CompleteCommand(const ValueCompletion& value) {
  switch (value.kind) {
    case Completion::Directory: return "_filedir -d";
    case Completion::File: return "_filedir";
    case Completion::Words: break;
  }
  // The words land inside single quotes in the script, so they must hold no single quote
  // themselves. compgen keeps those that begin with what is typed so far.
  return "COMPREPLY=($(compgen -W '" + std::string(value.words) + "' -- \"$cur\"))";
}

// Every option, of the tool and of its commands, with that long name.
std::vector<const CLI::Option*> FindOptions(const CLI::App& app, const std::string& longName) {
  // Several commands may declare the same long name, each with short names of its own, so all
  // matches are kept.
  std::vector<const CLI::Option*> found;
  auto collect = [&](const CLI::App& owner) {
    for (const CLI::Option* option : owner.get_options()) {
      for (const std::string& name : option->get_lnames()) {
        if ("--" + name == longName) found.push_back(option);
      }
    }
  };
  collect(app);
  for (const CLI::App* command : Commands(app)) collect(*command);
  return found;
}

// The words "|"-separated, as a case pattern.
std::string Pattern(const std::vector<std::string>& words) {
  std::string pattern;
  for (const std::string& word : words) pattern += (pattern.empty() ? "" : "|") + word;
  return pattern;
}

// Replaces every occurrence of the tag. The search resumes behind the inserted text, so a text
// holding its own tag cannot loop forever; later calls do scan that text for their own tags.
void Fill(std::string& script, const std::string& mark, const std::string& text) {
  const std::string tag = "{{" + mark + "}}";
  for (size_t at = script.find(tag); at != std::string::npos; at = script.find(tag, at + text.size())) {
    script.replace(at, tag.size(), text);
  }
}

}  // namespace

std::string BashCompletionScript(const CLI::App& app,
                                 const std::function<std::string(const CLI::App& command)>& operandOf) {
  std::vector<std::string> toolAll, toolValued;
  OptionWords(app, toolAll, toolValued);
  std::vector<std::string> commands;
  for (const CLI::App* command : Commands(app)) commands.push_back(command->get_name());

  // toolValued stays apart because the template also needs the tool's own options alone.
  std::vector<std::string> valued = toolValued;
  std::string commandCases;
  for (const CLI::App* command : Commands(app)) {
    std::vector<std::string> options, commandValued;
    OptionWords(*command, options, commandValued);
    valued.insert(valued.end(), commandValued.begin(), commandValued.end());
    // The tool's options are offered after a command's name too; JoinOnce drops those the command
    // already has.
    options.insert(options.end(), toolAll.begin(), toolAll.end());
    commandCases += "    " + command->get_name() + ")\n      options='" + JoinOnce(options) + "'\n      operands='" +
                    operandOf(*command) + "' ;;\n";
  }
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(valued.begin(), valued.end());
  valued.erase(std::unique(valued.begin(), valued.end()), valued.end());

  // Options whose values are completed, then those whose values cannot be.
  std::string valueCases;
  std::vector<std::string> free = valued;
  for (const ValueCompletion& value : kValueCompletions) {
    std::vector<std::string> names;
    for (const CLI::Option* option : FindOptions(app, value.option)) {
      for (const std::string& name : OptionNames(*option)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // What is left in free at the end are the options whose value gets no suggestions.
    for (const std::string& name : names) free.erase(std::remove(free.begin(), free.end(), name), free.end());
    // For an option declared as "-o,--output" this gives "--output|-o) _filedir; return ;;", the
    // long name first because '-' sorts before 'o'.
    valueCases += "    " + Pattern(names) + ") " + CompleteCommand(value) + "; return ;;\n";
  }

  std::vector<std::string> backups;
  for (const TableKind& kind : TableKinds().Kinds()) backups.push_back(platform::BackupPattern(kind.fileName));

  std::string script = kBashCompletionTemplate;
  Fill(script, "VERSION", kWendaxVersion);
  Fill(script, "BACKUP_PATTERNS", JoinOnce(backups));
  Fill(script, "TOOL_VALUED_OPTIONS", Pattern(toolValued));
  Fill(script, "VALUE_CASES", valueCases);
  Fill(script, "FREE_VALUED_OPTIONS", Pattern(free));
  Fill(script, "TOOL_WORDS", JoinOnce(commands) + " " + JoinOnce(toolAll));
  Fill(script, "COMMAND_CASES", commandCases);
  return script;
}

}  // namespace wendax
