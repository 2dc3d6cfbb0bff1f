#include "commands/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "commands/bash_completion.h"
#include "commands/cli_words.h"
#include "commands/tool_commands.h"
#include "exchange/table_kinds.h"
#include "wendax_version.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// The tool's description, naming the registry's tables and their files.
std::string Description() {
  return Fill(Tr("wendax moves a Quelvin profile's {1} in and out of exchange\n"
                 "documents, with the plug-in's own export and import code, straight on the\n"
                 "profile's table files ({2}); contacts also to and from address\n"
                 "books as vCard cards and CSV."),
              {TableNames(Tr(" and ")), TableKinds().FileNames(", ")});
}

const char* const kFooter = TrMark(
    "The options above go before or after the command's name. The scramble key also comes\n"
    "from the environment variable WENDAX_SCRAMBLE_KEY; it is never printed. Exit status:\n"
    "0 done, 1 the command could not do its work, 2 bad arguments, 3 an import that left out\n"
    "contacts it could not tell apart (its report names them) and took in the rest.\n"
    "A command's own options: wendax COMMAND --help, or wendax help COMMAND.");

const char* const kCommandFooter = TrMark(
    "Options of every command (wendax --help): --scramble-key-file FILE, --ask-scramble-key, --scramble-key KEY,\n"
    "--verbose, -q/--quiet.");

// Help in the form of CLI11's, an option's value and "(required)" after its
// names and nothing else there.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text;
    if (option->get_items_expected_max() > 0 && !option->get_type_name().empty()) text += " " + option->get_type_name();
    if (option->get_required()) text += Tr(" (required)");
    return text;
  }
};

// The tool's commands and options: the options of every command, bound to
// line.common, each command's own (declared by the command), help, the
// version and the completion script.
class ToolApp {
 public:
  explicit ToolApp(CommandLine& line) : app_(Description(), "wendax"), commands_(MakeToolCommands()) {
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(28);
    formatter->label("Positionals", Tr("Arguments"));
    formatter->label("SUBCOMMAND", Tr("COMMAND"));
    formatter->label("Usage", Tr("Usage"));
    formatter->label("OPTIONS", Tr("OPTIONS"));
    app_.formatter(formatter);
    app_.option_defaults()->group(Tr("Options"));
    app_.footer(Tr(kFooter));
    app_.set_help_flag("-h,--help", Tr("this help, or a command's help after its name"));
    app_.set_help_all_flag("--help-all", Tr("the help of the tool and of every command"));
    app_.set_version_flag("-V,--version", std::string("wendax ") + kWendaxVersion, Tr("the version of wendax"));
    app_.require_subcommand(0, 1);
    // Options of every command are found after a command's name too, and
    // whatever no one takes is kept for a message of our own.
    app_.fallthrough();
    app_.allow_extras();

    CommonOptions& common = line.common;
    CLI::Option* verbose = app_.add_flag("--verbose", common.verbose, Tr("show the run's log lines"));
    CLI::Option* quiet = app_.add_flag("-q,--quiet", common.quiet,
                                       Tr("no progress, log lines or reports of what was done"));
    verbose->excludes(quiet);
    scrambleKey_ = app_.add_option("--scramble-key", common.scrambleKey,
                                   Tr("the messenger's 16-byte scramble key (else WENDAX_SCRAMBLE_KEY); other users "
                                      "can read a command line: --scramble-key-file is safer"))
                       ->type_name("KEY");
    CLI::Option* keyFile = app_.add_option("--scramble-key-file", common.scrambleKeyFile,
                                           Tr("read the scramble key from the first line of FILE (readable by "
                                              "you alone: chmod 600)"))
                               ->type_name("FILE");
    CLI::Option* askKey = app_.add_flag("--ask-scramble-key", common.askScrambleKey,
                                        Tr("ask for the scramble key on the terminal, without showing it"));
    // One source of the key at a time.
    scrambleKey_->excludes(keyFile)->excludes(askKey);
    keyFile->excludes(askKey);

    for (const std::unique_ptr<ToolCommand>& command : commands_) {
      command->Declare(*Command(command->Name(), command->Summary()));
    }

    help_ = Command("help", Tr("the help of the tool, or of COMMAND"));
    help_->add_option("COMMAND", helpTopic_, Tr("a command"))->type_name("");
    version_ = Command("version", Tr("the version of wendax"));
    completion_ = Command("completion", Tr("print the bash completion script"));
    completion_->add_option("SHELL", shell_, "bash")->type_name("")->required();
  }

  CLI::App& App() { return app_; }

  // After a parse that named command: the options given noted, and the
  // command handed to line.
  void Choose(const CLI::App* command, CommandLine& line) {
    line.common.hasScrambleKey = scrambleKey_->count() > 0;
    for (std::unique_ptr<ToolCommand>& tool : commands_) {
      if (command->get_name() != tool->Name()) continue;
      tool->NoteGiven();
      line.command = tool->Name();
      line.chosen = std::move(tool);
      return;
    }
  }

  // Runs help, version and completion. Fails for an unknown topic or shell.
  Result RunBuiltIn(const CLI::App* command, std::ostream& out) {
    if (command == version_) {
      out << "wendax " << kWendaxVersion << '\n';
    } else if (command == help_) {
      if (helpTopic_.empty()) {
        out << ToolHelp();
        return {};
      }
      const CLI::App* topic = FindCommand(helpTopic_);
      if (topic == nullptr) {
        return Result::Failed("help: " + UnknownCommand(helpTopic_));
      }
      out << topic->help("wendax");
    } else if (command == completion_) {
      if (shell_ != "bash") {
        return Result::Failed("completion: " + Fill(Tr("no script for \"{1}\", only for bash"), {shell_}) +
                              UsageHint("completion"));
      }
      out << BashCompletionScript(app_, [this](const CLI::App& command) { return OperandCompletion(command); });
    }
    return {};
  }

  // The help of the tool itself, whatever command was named.
  std::string ToolHelp() const {
    return app_.get_formatter()->make_help(&app_, "wendax", CLI::AppFormatMode::Normal);
  }

  // The help of the tool and then of every command, in the form help2man
  // makes a manual page of: each command a section of its own
  // ("wendax export TABLE [OPTIONS]:"), its options tagged paragraphs.
  std::string AllHelp() const {
    std::string text = ToolHelp();
    const std::string footer = app_.get_footer();
    const size_t at = text.rfind(footer);
    if (!footer.empty() && at != std::string::npos) text.erase(at);
    for (const CLI::App* command : Commands(app_)) {
      std::string usage = "wendax " + command->get_name();
      std::string arguments;
      for (const CLI::Option* option : command->get_options()) {
        if (!option->get_positional() || option->nonpositional()) continue;
        const std::string name = option->get_name(true);
        usage += option->get_required() ? " " + name : " [" + name + "]";
        arguments += "  " + name + ": " + option->get_description() + ".\n";
      }
      std::string options;
      for (const CLI::Option* option : command->get_options()) {
        if (option->get_positional() || option == command->get_help_ptr()) continue;
        std::string names;
        for (const std::string& name : OptionNames(*option)) names += (names.empty() ? "" : ", ") + name;
        if (option->get_items_expected_max() > 0 && !option->get_type_name().empty()) names += " " + option->get_type_name();
        if (option->get_required()) names += Tr(" (required)");
        std::string line = "  " + names;
        line += line.size() < 28 ? std::string(28 - line.size(), ' ') : "\n" + std::string(28, ' ');
        options += line + option->get_description() + "\n";
      }
      if (!options.empty()) usage += " [OPTIONS]";
      text += "\n" + usage + ":\n  " + command->get_description() + ".\n" + arguments;
      if (!options.empty()) text += "\n" + options;
    }
    return text + "\n" + footer + "\n";
  }

  // When a word of args was taken by no one (app_.remaining(): CLI11 kept it
  // aside), the one-line message about the first such word: an unknown
  // command, with the likely one; an option in the wrong place, with where
  // it belongs; an unknown option, with the likely one; an operand too many.
  // command is the command that was named, or null. Empty when every word
  // was taken.
  std::string Unclaimed(const std::vector<std::string>& args, const CLI::App* command) const {
    const std::vector<std::string> extras = app_.remaining();
    if (extras.empty()) return "";
    const std::string& extra = extras.front();
    const std::string name = command != nullptr ? command->get_name() : "";
    const std::string prefix = name.empty() ? "" : name + ": ";
    // After "--" everything is an operand, whatever it looks like.
    const auto dashes = std::find(args.begin(), args.end(), "--");
    const bool operand = dashes != args.end() && std::find(dashes + 1, args.end(), extra) != args.end();
    if (command == nullptr && (extra.empty() || extra[0] != '-')) {
      return UnknownCommand(extra);
    }
    if (operand || extra.size() < 2 || extra[0] != '-') {
      return prefix + Fill(Tr("unexpected argument \"{1}\""), {extra}) + UsageHint(name);
    }
    const std::string option = extra.substr(0, extra.find('='));
    std::vector<std::string> owners;
    for (const CLI::App* other : Commands(app_)) {
      if (HasOption(*other, option)) owners.push_back(other->get_name());
    }
    if (command != nullptr && std::find(owners.begin(), owners.end(), name) != owners.end()) {
      return prefix + Fill(Tr("{1} goes after \"{2}\", not before it"), {option, name}) + UsageHint(name);
    }
    if (!owners.empty()) {
      std::string list;
      for (size_t i = 0; i < owners.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == owners.size() ? Tr(" and ") : ", ") + owners[i];
      }
      return prefix +
             (name.empty() ? Fill(Tr("{1} is an option of {2}"), {option, list})
                           : Fill(Tr("{1} is an option of {2}, not of {3}"), {option, list, name})) +
             UsageHint(owners.size() == 1 ? owners.front() : name);
    }
    std::vector<std::string> known;
    std::vector<std::string> valued;
    OptionWords(app_, known, valued);
    if (command != nullptr) {
      OptionWords(*command, known, valued);
    } else {
      for (const CLI::App* other : Commands(app_)) OptionWords(*other, known, valued);
    }
    return prefix + Fill(Tr("unknown option {1}"), {option}) + DidYouMean(option, known) + UsageHint(name);
  }

  bool IsBuiltIn(const CLI::App* command) const {
    return command == help_ || command == version_ || command == completion_;
  }

 private:
  CLI::App* Command(const char* name, const std::string& description) {
    CLI::App* command = app_.add_subcommand(name, description);
    command->group(Tr("Commands"));
    command->footer(kCommandFooter);
    command->set_help_all_flag();  // the tool's own option only
    return command;
  }

  std::vector<std::string> CommandNames() const {
    std::vector<std::string> names;
    for (const CLI::App* command : Commands(app_)) names.push_back(command->get_name());
    return names;
  }

  // "; did you mean X?" for the likeliest of candidates, or "".
  static std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string likely = Likeliest(word, candidates);
    return likely.empty() ? "" : Fill(Tr("; did you mean {1}?"), {likely});
  }

  // "unknown command "exprot"; did you mean export? (wendax --help lists them)"
  std::string UnknownCommand(const std::string& word) const {
    return Fill(Tr("unknown command \"{1}\"{2} (wendax --help lists them)"), {word, DidYouMean(word, CommandNames())});
  }

  const CLI::App* FindCommand(const std::string& name) const {
    for (const CLI::App* command : Commands(app_)) {
      if (command->get_name() == name) return command;
    }
    return nullptr;
  }

  // How bash completes the operand of command (see ToolCommand).
  std::string OperandCompletion(const CLI::App& command) const {
    if (&command == help_) return "words:" + JoinOnce(CommandNames());
    if (&command == completion_) return "words:bash";
    for (const std::unique_ptr<ToolCommand>& tool : commands_) {
      if (tool != nullptr && command.get_name() == tool->Name()) return tool->OperandCompletion();
    }
    return "";
  }

  CLI::App app_;
  std::vector<std::unique_ptr<ToolCommand>> commands_;
  CLI::Option* scrambleKey_ = nullptr;
  CLI::App* help_ = nullptr;
  CLI::App* version_ = nullptr;
  CLI::App* completion_ = nullptr;
  std::string helpTopic_;
  std::string shell_;
};

// The first required option or operand of app that was not given, by name
// ("--profile", "PATH"); "" when there is none.
std::string MissingRequired(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_required() && option->count() == 0) return option->get_name();
  }
  return "";
}

// The options of the tool and of the command named (null: none).
std::vector<const CLI::Option*> OptionsInPlay(const CLI::App& app, const CLI::App* parsed) {
  std::vector<const CLI::Option*> options = app.get_options();
  if (parsed != nullptr) {
    const std::vector<const CLI::Option*> own = parsed->get_options();
    options.insert(options.end(), own.begin(), own.end());
  }
  return options;
}

// The option of a value-count mismatch, by what was given: one that holds
// more values than it takes is given more than once; a value-taking option
// named last, or right before another option, has no value.
std::string MismatchText(const std::vector<std::string>& args, const std::vector<const CLI::Option*>& options) {
  for (const CLI::Option* option : options) {
    const int most = option->get_items_expected_max();
    if (most > 0 && option->nonpositional() && static_cast<int>(option->count()) > most) {
      return Fill(Tr("{1} is given more than once"), {option->get_name()});
    }
  }
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const bool valueFollows = i + 1 < args.size() && (args[i + 1].size() < 2 || args[i + 1][0] != '-');
    if (valueFollows) continue;
    for (const CLI::Option* option : options) {
      if (option->get_items_expected_max() == 0 || !option->nonpositional()) continue;
      for (const std::string& name : OptionNames(*option)) {
        if (name == args[i]) return Fill(Tr("{1} needs a value"), {option->get_name()});
      }
    }
  }
  return "";
}

// The two given options of which one excludes the other ("--json excludes
// --csv").
std::string ExcludesText(const std::vector<const CLI::Option*>& options) {
  for (const CLI::Option* option : options) {
    if (option->count() == 0) continue;
    for (const CLI::Option* other : option->get_excludes()) {
      if (other->count() > 0) return Fill(Tr("{1} excludes {2}"), {option->get_name(), other->get_name()});
    }
  }
  return "";
}

// A parse error of CLI11 as one line of ours, worded by the kind of error
// and the options as CLI11 left them: what is wrong, then the hint. An error
// that none of these explains (a value its check refused: the check's own
// words after the option's name) is given as CLI11 gives it.
std::string ErrorText(const CLI::ParseError& failure, const std::vector<std::string>& args, const CLI::App& app,
                      const CLI::App* parsed) {
  const std::string command = parsed != nullptr ? parsed->get_name() : "";
  const std::vector<const CLI::Option*> options = OptionsInPlay(app, parsed);
  std::string text;
  if (dynamic_cast<const CLI::RequiredError*>(&failure) != nullptr) {
    const std::string missing = parsed != nullptr ? MissingRequired(*parsed) : "";
    if (!missing.empty()) text = Fill(Tr("{1} is required"), {missing});
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr) {
    text = MismatchText(args, options);
  } else if (dynamic_cast<const CLI::ExcludesError*>(&failure) != nullptr) {
    text = ExcludesText(options);
  }
  if (text.empty()) text = failure.what();
  return (command.empty() ? "" : command + ": ") + text + UsageHint(command);
}

}  // namespace

std::string UsageHint(const std::string& command) {
  return command.empty() ? Tr(" (see wendax --help)") : Fill(Tr(" (see wendax {1} --help)"), {command});
}

Result ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::ostream& out) {
  line = CommandLine();
  ToolApp tool(line);
  CLI::App& app = tool.App();
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  const CLI::App* command = nullptr;
  try {
    app.parse(reversed);
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    command = parsed.empty() ? nullptr : parsed.back();
  } catch (const CLI::CallForHelp&) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    out << (parsed.empty() ? app.help() : parsed.back()->help("wendax"));
    return {};
  } catch (const CLI::CallForAllHelp&) {
    out << tool.AllHelp();
    return {};
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return {};
  } catch (const CLI::ParseError& failure) {
    // A word that no one took (a mistyped command or option) is what went
    // wrong, more likely than what CLI11 found missing because of it.
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    command = parsed.empty() ? nullptr : parsed.back();
    const std::string unclaimed = tool.Unclaimed(args, command);
    return Result::Failed(unclaimed.empty() ? ErrorText(failure, args, app, command) : unclaimed);
  }

  if (const std::string unclaimed = tool.Unclaimed(args, command); !unclaimed.empty()) {
    return Result::Failed(unclaimed);
  }
  if (command == nullptr) return Result::Failed(Tr("no command given (wendax --help lists them)"));
  if (tool.IsBuiltIn(command)) return tool.RunBuiltIn(command, out);
  tool.Choose(command, line);
  return {};
}

}  // namespace wendax
