/*
 * Declares the tool's commands and options with CLI11, parses the arguments into a CommandLine and
 * words its errors as one line each. ToolApp binds the options to the fields of the CommandLine it
 * is given, so that object has to outlive it. ParseCommandLine resets the line, builds a ToolApp
 * on it, parses, and looks for words that nobody took before it trusts the result. Help, version
 * and completion are answered here, and line.command then stays unset; for other commands the
 * has... fields are filled and line.command is set last. The help texts and the bash script are
 * generated from the same declarations, so a new option shows up in both.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

#include "wendax_version.h"

namespace wendax {

namespace {

// What bash completes after an option or in place of a command's operand.
enum class Completion { None, Directory, File, Words };

// The completion of the value of an option, by its long name (the options
// not listed take a value that cannot be guessed, or none).
struct ValueCompletion {
  // The long name with its dashes, as FindOptions compares it; a short name of the same option is
  // picked up from there.
  const char* option;
  Completion kind;
  const char* what;  // the words
};
// One row serves every command that has the option: --format covers export and import, and
// --output brings -o along. A row has to name an option that exists, since an empty set of names
// would leave an empty pattern in the script's case statement. The words repeat what the option's
// help lists, so change both together.
const ValueCompletion kValueCompletions[] = {
    {"--profile", Completion::Directory, ""},
    {"--output", Completion::File, ""},
    {"--format", Completion::Words, "xml vcard csv"},
    {"--vcard-version", Completion::Words, "3.0 4.0"},
};

// The completion of a command's operand.
struct OperandCompletion {
  // Compared with the command's declared name, exactly.
  const char* command;
  Completion kind;
  const char* what;  // the words, or the file name extension ("" for any)
};
// Commands without a row get no operand completion, except restore and help, whose operands
// CompletionScript works out itself. The extension of a File row goes to _filedir, which still
// offers directories beside the matching files.
const OperandCompletion kOperandCompletions[] = {
    {"sample", Completion::Directory, ""},
    {"export", Completion::Words, "settings contacts"},
    {"import", Completion::File, "@(xml|vcf|csv)"},
    {"show", Completion::File, "dtb"},
    {"completion", Completion::Words, "bash"},
};

const char kDescription[] =
    "wendax moves a Quelvin profile's settings and contacts in and out of exchange\n"
    "documents, with the plug-in's own export and import code, straight on the\n"
    "profile's table files (cfg.dtb, cnt.dtb); contacts also to and from address\n"
    "books as vCard cards and CSV.";

// AllHelp searches the printed help for this text, to cut it there and put it after the last
// command's section.
const char kFooter[] =
    "The options above go before or after the command's name. The scramble key also comes\n"
    "from the environment variable WENDAX_SCRAMBLE_KEY; it is never printed. Exit status:\n"
    "0 done, 1 the command could not do its work, 2 bad arguments.\n"
    "A command's own options: wendax COMMAND --help, or wendax help COMMAND.";

const char kCommandFooter[] =
    "Options of every command (wendax --help): --scramble-key KEY, --verbose, -q/--quiet.";

// A whole number from 0 to 2^31 - 1, for --limit.
const CLI::Validator kCount(
    [](std::string& text) -> std::string {
      // Ten digits are enough for 2147483647, and no number of ten digits can overflow the long
      // long that stoll returns. The digits are checked first because stoll throws on a text
      // without a number and would accept a sign or leading blanks.
      const bool digits = !text.empty() && text.size() <= 10 &&
                          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      // An empty string tells CLI11 that the value is good, any other text is the error.
      // 2147483648 has ten digits and is refused by this comparison.
      if (digits && std::stoll(text) <= 0x7FFFFFFF) return std::string();
      return "\"" + text + "\" is not a whole number from 0 up";
    },
    "");

// Help in the form of CLI11's, an option's value and "(required)" after its
// names and nothing else there.
class HelpFormatter : public CLI::Formatter {
 public:
  // Flags expect no items, so they get no value word. The operands are declared with an empty type
  // name, which keeps CLI11's own type word out of their line in the help.
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text;
    if (option->get_items_expected_max() > 0 && !option->get_type_name().empty()) text += " " + option->get_type_name();
    if (option->get_required()) text += " (required)";
    return text;
  }
};

// The number of single-character edits (insert, delete, replace, swap two
// neighbours) that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b; row 0 and
  // column 0 stand for the empty prefix, hence the extra one in each size.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // From i characters to none takes i deletions, and from none to j characters takes j insertions.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      // The three choices are to delete a's character, to insert b's, or to replace one by the
      // other, which costs nothing when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        // A swap of neighbours counts as one edit. For "improt" and "import", d[5][5] becomes
        // d[3][3] + 1 = 1, and the equal last letter keeps the result at 1; without this step it
        // would be 2.
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The one of candidates that word is most likely a slip of (at most two
// edits, and fewer than half its letters), or "" when none is close.
std::string Likeliest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest distance accepted, so the first candidate has to come within two
  // edits.
  size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    // The strict comparison keeps the earlier of two equally close candidates. The second
    // condition protects short names: "show" allows one edit, since 2 * 2 is not below 4, and a
    // two-character option such as "-o" allows none.
    if (distance < bestDistance && distance * 2 < candidate.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// The tool's commands and options, bound to line, and the options help and
// version.
class ToolApp {
 public:
  // The order matters: a CLI11 subcommand copies its parent's formatter, footer, help flags,
  // fallthrough and extras setting when it is created, so all of these are set before the first
  // call of Command.
  explicit ToolApp(CommandLine& line) : app_(kDescription, "wendax") {
    auto formatter = std::make_shared<HelpFormatter>();
    // AllHelp lays out its option lists with the same width of 28, written there as a number.
    formatter->column_width(28);
    formatter->label("Positionals", "Arguments");
    formatter->label("SUBCOMMAND", "COMMAND");
    app_.formatter(formatter);
    app_.footer(kFooter);
    app_.set_help_flag("-h,--help", "this help, or a command's help after its name");
    app_.set_help_all_flag("--help-all", "the help of the tool and of every command");
    app_.set_version_flag("-V,--version", std::string("wendax ") + kWendaxVersion,
                          "the version of wendax");
    // No command at all is let through here, so that ParseCommandLine can report it in its own
    // words.
    app_.require_subcommand(0, 1);
    // Options of every command are found after a command's name too, and
    // whatever no one takes is kept for a message of our own.
    app_.fallthrough();
    // CLI11 no longer fails on an unknown word because of this, so a parse that succeeds proves
    // little by itself: ParseCommandLine has to ask Unclaimed afterwards.
    app_.allow_extras();

    CLI::Option* verbose = app_.add_flag("--verbose", line.verbose, "show the run's log lines");
    CLI::Option* quiet = app_.add_flag("-q,--quiet", line.quiet,
                                       "no progress, log lines or reports of what was done");
    // Giving both is a parse error from CLI11, which ErrorText passes on.
    verbose->excludes(quiet);
    // The pointer is kept because NoteGiven needs to know whether the option was given, which the
    // bound text alone cannot tell when the key is empty.
    scrambleKey_ = app_.add_option("--scramble-key", line.scrambleKey,
                                   "the messenger's 16-byte scramble key (else WENDAX_SCRAMBLE_KEY)")
                       ->type_name("KEY");

    CLI::App* sample = Command("sample", "write the sample profile (cfg.dtb, cnt.dtb) into DIR");
    // The empty type name makes HelpFormatter print nothing after DIR; the other operands are
    // declared in the same way.
    sample->add_option("DIR", line.sample.directory, "the profile directory; made when missing")->type_name("")
        ->required();
    sample->add_flag("--force", line.sample.force, "replace the profile that is there");

    CLI::App* exporting = Command("export", "write a profile's settings or contacts as an exchange document");
    exporting->add_option("TABLE", line.exporting.table, "settings or contacts")->type_name("")->required();
    Profile(exporting, line.exporting.profile);
    owner_ = exporting->add_option("--owner", line.exporting.owner,
                                   "the owner in the document (default: the profile's name)")
                 ->type_name("NAME");
    select_ = exporting->add_option("--select", line.exporting.select,
                                    "only these contacts, by row id (as wendax show prints it)")
                  ->type_name("ID,...");
    exporting->add_option("-o,--output", line.exporting.output,
                          "the document, - for standard output (default: "
                          "quelvin_OWNER_kontakty.xml, .vcf or .csv by --format; _ustawienia.xml)")
        ->type_name("FILE");
    exporting->add_flag("--without-secrets", line.exporting.withoutSecrets,
                        "leave the scrambled columns (passwords) out");
    exporting->add_flag("--salvage", line.exporting.salvage,
                        "export the rows that can be read of a damaged table file");
    exporting->add_option("--format", line.exporting.format,
                          "xml (the exchange document, the default), vcard (contacts as address-book cards, "
                          ".vcf) or csv (contacts as show --csv prints them)")
        ->type_name("FORMAT");
    vcardVersion_ = exporting->add_option("--vcard-version", line.exporting.vcardVersion,
                                          "the cards' vCard version: 3.0 (the default) or 4.0")
                        ->type_name("VERSION");

    // FILE is declared before --profile, and MissingRequired goes by that order: a bare "wendax
    // import" is told that FILE is required.
    CLI::App* importing = Command("import", "import an exchange document into a profile: tell what "
                                            "changes, then ask (the table file it changes is backed up)");
    importing->add_option("FILE", line.importing.document,
                          "the exchange document, or contacts as vCard cards (.vcf) or CSV; - for standard input")
        ->type_name("")
        ->required();
    Profile(importing, line.importing.profile);
    importing->add_flag("--yes", line.importing.yes, "answer yes to the document's questions");
    importing->add_flag("--dry-run", line.importing.dryRun,
                        "write nothing; tell what would change, value by value");
    importing->add_flag("--summary", line.importing.summary, "tell only the totals");
    importing->add_flag("--json", line.importing.json, "tell it as JSON on standard output");
    importing->add_flag("--force", line.importing.force,
                        "read a document declared Windows-1250 as such even when its bytes are UTF-8");
    importing->add_option("--format", line.importing.format,
                          "xml, vcard or csv (default: vcard for a file that starts with BEGIN:VCARD, csv "
                          "for a name ending in .csv, else xml)")
        ->type_name("FORMAT");
    importing->add_flag("--replace-unmappable", line.importing.replaceUnmappable,
                        "cards and CSV: put a near character in place of one Windows-1250 lacks (else the "
                        "card is refused)");

    CLI::App* show = Command("show", "print a table file's header, columns and rows, or a "
                                     "profile's tables");
    show->add_option("PATH", line.show.path, "a table file (.dtb), - for standard input, or a profile directory")
        ->type_name("")
        ->required();
    rows_ = show->add_option("--rows", line.show.rows,
                             "only these rows, by row id as wendax show prints it")
                ->type_name("ID,...");
    columns_ = show->add_option("--columns", line.show.columns,
                                "only these columns, by name, in this order")
                   ->type_name("NAME,...");
    // The validator has an empty description, so CLI11 adds nothing to the type name and the help
    // shows a plain N.
    limit_ = show->add_option("--limit", line.show.limit, "at most N rows")->check(kCount)->type_name("N");
    CLI::Option* json = show->add_flag("--json", line.show.json, "print as JSON");
    CLI::Option* csv = show->add_flag("--csv", line.show.csv,
                                      "print the rows as CSV (RFC 4180, UTF-8, with a header)");
    // One output form at a time: CLI11 refuses a line that has both flags.
    json->excludes(csv);
    show->add_flag("--show-secrets", line.show.showSecrets,
                   "with the scramble key, show the values of scrambled columns (passwords) instead of (hidden)");

    CLI::App* restore = Command("restore", "list a profile's backups, or put one back (the "
                                           "table file it replaces is backed up)");
    // Not required, unlike the operands of the other profile commands: without it the line still
    // parses, and the command is then the one that lists the backups.
    restore->add_option("BACKUP", line.restore.backup,
                        "the backup to put back, as the list names it")->type_name("");
    Profile(restore, line.restore.profile);
    restore->add_flag("--yes", line.restore.yes, "put it back without asking");

    // These three are answered by RunBuiltIn. Their operands go into members of ToolApp, not into
    // the CommandLine, because no code outside needs them.
    help_ = Command("help", "the help of the tool, or of COMMAND");
    help_->add_option("COMMAND", helpTopic_, "a command")->type_name("");
    version_ = Command("version", "the version of wendax");
    completion_ = Command("completion", "print the bash completion script");
    completion_->add_option("SHELL", shell_, "bash")->type_name("")->required();
  }

  CLI::App& App() { return app_; }

  // Fills the has... fields of line after a parse.
  void NoteGiven(CommandLine& line) const {
    // The count tells an option given with an empty value, such as --owner "", from one left out;
    // the bound fields look the same in both cases. Call this after a parse, as the counts are
    // zero before it.
    line.hasScrambleKey = scrambleKey_->count() > 0;
    line.exporting.hasOwner = owner_->count() > 0;
    line.exporting.hasSelect = select_->count() > 0;
    line.exporting.hasVcardVersion = vcardVersion_->count() > 0;
    line.show.hasRows = rows_->count() > 0;
    line.show.hasColumns = columns_->count() > 0;
    line.show.hasLimit = limit_->count() > 0;
  }

  // Runs help, version and completion. False with error for an unknown topic
  // or shell.
  bool RunBuiltIn(const CLI::App* command, std::ostream& out, std::string& error) {
    // Expects a command for which IsBuiltIn holds; any other would print nothing and still return
    // true.
    if (command == version_) {
      out << "wendax " << kWendaxVersion << '\n';
    } else if (command == help_) {
      if (helpTopic_.empty()) {
        out << ToolHelp();
        return true;
      }
      // The topic has to match a command's name exactly. A near miss such as "exprot" is answered
      // with the suggestion "export".
      const CLI::App* topic = FindCommand(helpTopic_);
      if (topic == nullptr) {
        error = "help: unknown command \"" + helpTopic_ + "\"" + DidYouMean(helpTopic_, CommandNames()) +
                " (wendax --help lists them)";
        return false;
      }
      // The argument is the name put before the command's own, so the usage line begins with
      // "wendax export" and not with "export" alone.
      out << topic->help("wendax");
    } else if (command == completion_) {
      if (shell_ != "bash") {
        error = "completion: no script for \"" + shell_ + "\", only for bash" + UsageHint("completion");
        return false;
      }
      out << CompletionScript();
    }
    return true;
  }

  // The help of the tool itself, whatever command was named.
  std::string ToolHelp() const {
    // app_.help() would hand over to the command that was parsed, so "wendax help" would print the
    // help of the command help. Calling the formatter directly avoids that.
    return app_.get_formatter()->make_help(&app_, "wendax", CLI::AppFormatMode::Normal);
  }

  // The help of the tool and then of every command, in the form help2man
  // makes a manual page of: each command a section of its own
  // ("wendax export TABLE [OPTIONS]:"), its options tagged paragraphs.
  std::string AllHelp() const {
    std::string text = ToolHelp();
    const std::string footer = app_.get_footer();
    // The last occurrence is looked for, since the footer ends the help. When it is not found
    // nothing is cut, and the footer is still appended at the end.
    const size_t at = text.rfind(footer);
    if (!footer.empty() && at != std::string::npos) text.erase(at);
    // With a filter, get_subcommands goes through the declared commands, and this filter accepts
    // them all; without an argument it returns only those named on the parsed line. The same call
    // serves the other loops over commands.
    for (const CLI::App* command : app_.get_subcommands([](const CLI::App*) { return true; })) {
      std::string usage = "wendax " + command->get_name();
      std::string arguments;
      for (const CLI::Option* option : command->get_options()) {
        // An operand is an entry with a positional name and no dashed one. CLI11 keeps operands
        // and options in one list, so they have to be told apart here.
        if (!option->get_positional() || option->nonpositional()) continue;
        const std::string name = option->get_name(true);
        // Brackets mark what may be left out: "wendax export TABLE", but "wendax restore
        // [BACKUP]".
        usage += option->get_required() ? " " + name : " [" + name + "]";
        arguments += "  " + name + ": " + option->get_description() + ".\n";
      }
      std::string options;
      for (const CLI::Option* option : command->get_options()) {
        if (option->get_positional() || option == command->get_help_ptr()) continue;
        std::string names;
        for (const std::string& name : Names(option)) names += (names.empty() ? "" : ", ") + name;
        if (option->get_items_expected_max() > 0 && !option->get_type_name().empty()) names += " " + option->get_type_name();
        if (option->get_required()) names += " (required)";
        std::string line = "  " + names;
        // Descriptions start at column 28. "  --profile DIR (required)" has 26 characters and gets
        // two blanks; names that fill 28 or more push the description to a line of its own with
        // the same indent, so the two never run together.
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
  // aside), the one-line message about the first such word in error: an
  // unknown command, with the likely one; an option in the wrong place, with
  // where it belongs; an unknown option, with the likely one; an operand too
  // many. command is the command that was named, or null. False when every
  // word was taken.
  bool Unclaimed(const std::vector<std::string>& args, const CLI::App* command, std::string& error) const {
    // Words that a command does not take fall through to the tool, which is why asking app_ is
    // enough. Only the first word is reported, as later ones are often a consequence of it.
    const std::vector<std::string> extras = app_.remaining();
    if (extras.empty()) return false;
    const std::string& extra = extras.front();
    const std::string name = command != nullptr ? command->get_name() : "";
    const std::string prefix = name.empty() ? "" : name + ": ";
    // After "--" everything is an operand, whatever it looks like.
    const auto dashes = std::find(args.begin(), args.end(), "--");
    const bool operand = dashes != args.end() && std::find(dashes + 1, args.end(), extra) != args.end();
    // Without a command, a word that does not look like an option can only have been meant as one:
    // "wendax improt" is told of "import".
    if (command == nullptr && (extra.empty() || extra[0] != '-')) {
      error = "unknown command \"" + extra + "\"" + DidYouMean(extra, CommandNames()) + " (wendax --help lists them)";
      return true;
    }
    // A lone "-" is too short to be an option and counts as an operand, as does a word without a
    // dash.
    if (operand || extra.size() < 2 || extra[0] != '-') {
      error = prefix + "unexpected argument \"" + extra + "\"" + UsageHint(name);
      return true;
    }
    // Cuts off a value, so that "--format=csv" is looked up as "--format"; without "=" the whole
    // word is kept.
    const std::string option = extra.substr(0, extra.find('='));
    std::vector<std::string> owners;
    for (const CLI::App* other : app_.get_subcommands([](const CLI::App*) { return true; })) {
      if (HasOption(other, option)) owners.push_back(other->get_name());
    }
    // The command would have taken its own option had it stood after the name, so it came earlier,
    // as in "wendax --json show cfg.dtb".
    if (command != nullptr && std::find(owners.begin(), owners.end(), name) != owners.end()) {
      error = prefix + option + " goes after \"" + name + "\", not before it" + UsageHint(name);
    } else if (!owners.empty()) {
      std::string list;
      for (size_t i = 0; i < owners.size(); ++i) {
        // Separates the names as a sentence does: for --profile the list reads "export, import and
        // restore".
        list += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
      }
      // "wendax show cfg.dtb --dry-run" gives "show: --dry-run is an option of import, not of
      // show", with a hint to import's help. With several owners the hint names the command that
      // was given instead.
      error = prefix + option + " is an option of " + list + (name.empty() ? "" : ", not of " + name) +
              UsageHint(owners.size() == 1 ? owners.front() : name);
    } else {
      std::vector<std::string> known;
      std::vector<std::string> valued;
      // Suggestions come from what would be valid on this line: the tool's options and those of
      // the named command, or of all commands while none is named.
      OptionWords(&app_, known, valued);
      if (command != nullptr) {
        OptionWords(command, known, valued);
      } else {
        for (const CLI::App* other : app_.get_subcommands([](const CLI::App*) { return true; })) {
          OptionWords(other, known, valued);
        }
      }
      error = prefix + "unknown option " + option + DidYouMean(option, known) + UsageHint(name);
    }
    return true;
  }

  // In the order of declaration, with help, version and completion included, so these can be
  // suggested too.
  std::vector<std::string> CommandNames() const {
    std::vector<std::string> names;
    for (const CLI::App* command : app_.get_subcommands([](const CLI::App*) { return true; })) {
      names.push_back(command->get_name());
    }
    return names;
  }

  // "; did you mean X?" for the likeliest of candidates, or "".
  static std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    // The result starts with its own separator or is empty, so callers append it without a check.
    const std::string likely = Likeliest(word, candidates);
    return likely.empty() ? "" : "; did you mean " + likely + "?";
  }

  // Compares addresses, which works because the constructor sets all three; a null command is not
  // built in.
  bool IsBuiltIn(const CLI::App* command) const {
    return command == help_ || command == version_ || command == completion_;
  }

  // Null for a name that is not declared. The pointer belongs to app_.
  const CLI::App* FindCommand(const std::string& name) const {
    for (const CLI::App* command : app_.get_subcommands([](const CLI::App*) { return true; })) {
      if (command->get_name() == name) return command;
    }
    return nullptr;
  }

 private:
  // app_ owns the new command, so the pointer stays good as long as this object lives. The footer
  // set here replaces the tool's longer one, which the command has just inherited.
  CLI::App* Command(const char* name, const char* description) {
    CLI::App* command = app_.add_subcommand(name, description);
    command->group("Commands");
    command->footer(kCommandFooter);
    command->set_help_all_flag();  // the tool's own option only
    return command;
  }

  // Whether command has an option of that name ("--dry-run", "-o").
  static bool HasOption(const CLI::App* command, const std::string& name) {
    // The name is compared in full with its dashes, so a caller has to cut off "=value" first, as
    // Unclaimed does.
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional() && !option->nonpositional()) continue;
      for (const std::string& known : Names(option)) {
        if (known == name) return true;
      }
    }
    return false;
  }

  // Shared by export, import and restore, so that the option has one name, one description and one
  // rule in all of them. It keeps a reference to profile, which has to live until the parse is
  // over.
  static void Profile(CLI::App* command, std::string& profile) {
    command->add_option("--profile", profile, "the profile directory (cfg.dtb, cnt.dtb)")
        ->required()
        ->type_name("DIR");
  }

  // The names of an option ("-o", "--output"), long names last.
  static std::vector<std::string> Names(const CLI::Option* option) {
    // CLI11 stores the names without their dashes, which are put back here; other methods compare
    // and print them in this form.
    std::vector<std::string> names;
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    return names;
  }

  // The words, blank-separated, each once.
  static std::string Join(const std::vector<std::string>& words) {
    std::string text;
    // A word is skipped when it already occurs before position i, so the first occurrence keeps
    // its place. This matters in the script, where a command's --help and the tool's meet in one
    // list.
    for (size_t i = 0; i < words.size(); ++i) {
      if (std::find(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i), words[i]) !=
          words.begin() + static_cast<std::ptrdiff_t>(i)) {
        continue;
      }
      text += (text.empty() ? "" : " ") + words[i];
    }
    return text;
  }

  // The options of command, and among them those that take a value.
  static void OptionWords(const CLI::App* command, std::vector<std::string>& all,
                          std::vector<std::string>& valued) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional() && !option->nonpositional()) continue;
      for (const std::string& name : Names(option)) {
        all.push_back(name);
        // Flags expect no items and stay out of valued; the script relies on this to know after
        // which words a value follows.
        if (option->get_items_expected_max() > 0) valued.push_back(name);
      }
    }
  }

  // How _wendax_complete_operand of the script completes an operand.
  static std::string OperandTag(Completion kind, const std::string& what) {
    // The tag is read back by the case statement in _wendax_complete_operand, so the two have to
    // change together. The row for show becomes "file:dtb", and an empty result matches no branch
    // there and completes nothing.
    switch (kind) {
      case Completion::Directory: return "directory";
      case Completion::File: return what.empty() ? "file" : "file:" + what;
      case Completion::Words: return "words:" + what;
      default: return "";
    }
  }

  static std::string CompleteCommand(Completion kind, const std::string& what) {
    // A value is completed by a shell command written straight into the script, unlike an
    // operand's tag. The words stand between single quotes and must not contain one.
    switch (kind) {
      case Completion::Directory: return "_filedir -d";
      case Completion::File: return what.empty() ? "_filedir" : "_filedir '" + what + "'";
      case Completion::Words: return "COMPREPLY=($(compgen -W '" + what + "' -- \"$cur\"))";
      // The shell's no-op keeps the case branch valid when there is nothing to offer.
      default: return ":";
    }
  }

  // The bash completion script: commands, every command's options, the
  // values of --profile and -o, and each command's operands (table names,
  // documents, table files, the profile's backups).
  std::string CompletionScript() const {
    // The tool's own options are collected apart, because they are offered with every command and
    // because they alone may stand before its name.
    std::vector<std::string> globalAll, globalValued;
    OptionWords(&app_, globalAll, globalValued);
    const std::vector<const CLI::App*> all = app_.get_subcommands([](const CLI::App*) { return true; });
    std::vector<std::string> commands;
    for (const CLI::App* command : all) commands.push_back(command->get_name());
    std::vector<std::string> valued = globalValued;
    std::string cases;
    for (const CLI::App* command : all) {
      std::vector<std::string> options, commandValued;
      OptionWords(command, options, commandValued);
      valued.insert(valued.end(), commandValued.begin(), commandValued.end());
      std::string operands;
      for (const OperandCompletion& operand : kOperandCompletions) {
        if (command->get_name() == operand.command) operands = OperandTag(operand.kind, operand.what);
      }
      // The backups depend on the --profile typed so far, so the script lists them while
      // completing; a fixed list of words could not serve.
      if (command->get_name() == "restore") operands = "backups";
      if (command == help_) operands = OperandTag(Completion::Words, Join(commands));
      // The tool's options are accepted after a command too, so they are offered there as well;
      // Join drops the doubles.
      options.insert(options.end(), globalAll.begin(), globalAll.end());
      cases += "    " + command->get_name() + ")\n      options='" + Join(options) + "'\n      operands='" + operands +
               "' ;;\n";
    }
    std::sort(valued.begin(), valued.end());
    // unique removes only neighbours, hence the sort before it. --profile is collected from three
    // commands and must end up here once.
    valued.erase(std::unique(valued.begin(), valued.end()), valued.end());
    std::string valueCases;
    // Starts as every option that takes a value; those that kValueCompletions covers are taken out
    // below.
    std::vector<std::string> free = valued;
    for (const ValueCompletion& value : kValueCompletions) {
      std::vector<std::string> names;
      for (const CLI::Option* option : FindOptions(value.option)) {
        for (const std::string& name : Names(option)) names.push_back(name);
      }
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      // Each name goes, short ones included, so that no option ends up both in a completing branch
      // and in the one that just returns.
      for (const std::string& name : names) free.erase(std::remove(free.begin(), free.end(), name), free.end());
      std::string pattern;
      for (const std::string& name : names) pattern += (pattern.empty() ? "" : "|") + name;
      // For --output the line reads "--output|-o) _filedir; return ;;", as "--" sorts before "-o".
      valueCases += "    " + pattern + ") " + CompleteCommand(value.kind, value.what) + "; return ;;\n";
    }
    // After these options the script returns without an offer: the word expected is a value it
    // cannot guess, and options or operands would mislead there.
    std::string freePattern;
    for (const std::string& name : free) freePattern += (freePattern.empty() ? "" : "|") + name;
    // The script skips the word after one of these while it looks for the command; otherwise the
    // key in "--scramble-key KEY show" would be taken for the command's name.
    std::string globalValuedPattern;
    for (const std::string& name : globalValued) {
      globalValuedPattern += (globalValuedPattern.empty() ? "" : "|") + name;
    }

    // The script first finds the command, then completes a value if the previous word wants one,
    // and only then offers options or operands. _init_completion and _filedir come from the
    // bash-completion package, which has to be loaded. Names and words are inserted as they are,
    // inside the quotes of the shell text.
    return "# bash completion for wendax " + std::string(kWendaxVersion) +
           " (written by `wendax completion bash`)\n"
           "\n"
           "# The backups in the directory of --profile, for `wendax restore`.\n"
           "_wendax_backups() {\n"
           "  local j profile=\n"
           "  for ((j = 1; j < ${#words[@]}; j++)); do\n"
           "    if [[ ${words[j]} == --profile ]]; then\n"
           "      profile=${words[j + 1]}\n"
           "      [[ $profile == = ]] && profile=${words[j + 2]}\n"
           "    fi\n"
           "  done\n"
           "  [[ -n $profile && -d $profile ]] || return\n"
           "  COMPREPLY=($(compgen -W \"$(cd -- \"$profile\" && ls -1 -- cfg.dtb.*.bak cnt.dtb.*.bak "
           "2>/dev/null)\" -- \"$cur\"))\n"
           "}\n"
           "\n"
           "# Completes an operand with the completion named by what: a directory, a\n"
           "# file (of an extension), one of some words, or a profile's backups.\n"
           "_wendax_complete_operand() {\n"
           "  case $1 in\n"
           "    directory) _filedir -d ;;\n"
           "    file) _filedir ;;\n"
           "    file:*) _filedir \"${1#file:}\" ;;\n"
           "    words:*) COMPREPLY=($(compgen -W \"${1#words:}\" -- \"$cur\")) ;;\n"
           "    backups) _wendax_backups ;;\n"
           "  esac\n"
           "}\n"
           "\n"
           "_wendax() {\n"
           "  local cur prev words cword split\n"
           "  _init_completion -s || return\n"
           "\n"
           "  # The command: the first word that is neither an option nor its value.\n"
           "  local i command=\n"
           "  for ((i = 1; i < cword; i++)); do\n"
           "    case ${words[i]} in\n"
           "      " + globalValuedPattern + ") ((i++)) ;;\n"
           "      -*) ;;\n"
           "      *) command=${words[i]}; break ;;\n"
           "    esac\n"
           "  done\n"
           "\n"
           "  case $prev in\n" +
           valueCases +
           "    " + freePattern + ") return ;;\n"
           "  esac\n"
           "  $split && return\n"
           "\n"
           "  local options operands\n"
           "  case $command in\n"
           "    '')\n"
           "      COMPREPLY=($(compgen -W '" + Join(commands) + " " + Join(globalAll) +
           "' -- \"$cur\"))\n"
           "      return ;;\n" +
           cases +
           "    *) return ;;\n"
           "  esac\n"
           "  if [[ $cur == -* ]]; then\n"
           "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "  else\n"
           "    _wendax_complete_operand \"$operands\"\n"
           "  fi\n"
           "} &&\n"
           "  complete -F _wendax wendax\n";
  }

  // Every option, of the tool and of its commands, with that long name.
  std::vector<const CLI::Option*> FindOptions(const std::string& longName) const {
    // Takes the name with its dashes and looks at long names only. A name shared by commands gives
    // several results: --profile gives three.
    std::vector<const CLI::Option*> found;
    auto collect = [&](const CLI::App* app) {
      for (const CLI::Option* option : app->get_options()) {
        for (const std::string& name : option->get_lnames()) {
          if ("--" + name == longName) found.push_back(option);
        }
      }
    };
    collect(&app_);
    for (const CLI::App* command : app_.get_subcommands([](const CLI::App*) { return true; })) collect(command);
    return found;
  }

  // Owns the commands and options that the pointers below refer to.
  CLI::App app_;
  // This pointer and the option pointers after it are kept for their counts, which NoteGiven
  // reads.
  CLI::Option* scrambleKey_ = nullptr;
  CLI::Option* owner_ = nullptr;
  CLI::Option* select_ = nullptr;
  CLI::Option* vcardVersion_ = nullptr;
  CLI::Option* rows_ = nullptr;
  CLI::Option* columns_ = nullptr;
  CLI::Option* limit_ = nullptr;
  // Kept to recognise the built-in commands by address once the line is parsed.
  CLI::App* help_ = nullptr;
  CLI::App* version_ = nullptr;
  CLI::App* completion_ = nullptr;
  // Stays empty when help is given no command, which RunBuiltIn answers with the help of the tool.
  std::string helpTopic_;
  std::string shell_;
};

// The first required option or operand of app that was not given, by name
// ("--profile", "PATH"); "" when there is none.
std::string MissingRequired(const CLI::App* app) {
  // Goes by the order of declaration, so with several missing the one declared first is named.
  for (const CLI::Option* option : app->get_options()) {
    if (option->get_required() && option->count() == 0) return option->get_name();
  }
  return "";
}

// A parse error of CLI11 as one line of ours: what is wrong, then the hint.
std::string ErrorText(const CLI::ParseError& failure, const CLI::App* parsed) {
  // Null means that no command was reached; the message then has no prefix and the hint points to
  // the tool's help.
  const std::string command = parsed != nullptr ? parsed->get_name() : "";
  std::string text = failure.what();
  if (dynamic_cast<const CLI::RequiredError*>(&failure) != nullptr && parsed != nullptr) {
    const std::string missing = MissingRequired(parsed);
    // CLI11's own text stays when no missing name is found, so the message is not left empty.
    if (!missing.empty()) text = missing + " is required";
  }
  // "--profile: 1 required DIR missing", "--profile: At Most 1 required but received 2"
  const size_t colon = text.find(": ");
  // CLI11 puts the option's name before the first ": ", and only for a wrong number of values is
  // it certain enough to be cut out.
  if (colon != std::string::npos && dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr) {
    const std::string name = text.substr(0, colon);
    // These two tests go by CLI11's wording, and a text that matches neither is passed on as it
    // is. "--profile: 1 required DIR missing" for export ends as "export: --profile needs a value
    // (see wendax export --help)".
    if (text.find("missing") != std::string::npos) text = name + " needs a value";
    if (text.find("At Most") != std::string::npos) text = name + " is given more than once";
  }
  return (command.empty() ? "" : command + ": ") + text + UsageHint(command);
}

}  // namespace

std::string UsageHint(const std::string& command) {
  // Begins with a blank, so that it can be appended to a message directly.
  return command.empty() ? " (see wendax --help)" : " (see wendax " + command + " --help)";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::ostream& out,
                      std::string& error) {
  // Clears what an earlier parse left, since options that are not given need not touch their
  // fields.
  line = CommandLine();
  ToolApp tool(line);
  CLI::App& app = tool.App();
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  const CLI::App* command = nullptr;
  try {
    // The parse uses up the vector it is given; args stays whole for Unclaimed, which looks for
    // "--" in it.
    app.parse(reversed);
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    command = parsed.empty() ? nullptr : parsed.back();
  } catch (const CLI::CallForHelp&) {
    // CLI11 reports help and version by exceptions derived from ParseError, so these handlers have
    // to stand before the one for ParseError; after it they would never be reached.
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    out << (parsed.empty() ? app.help() : parsed.back()->help("wendax"));
    return true;
  } catch (const CLI::CallForAllHelp&) {
    out << tool.AllHelp();
    return true;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return true;
  } catch (const CLI::ParseError& failure) {
    // A word that no one took (a mistyped command or option) is what went
    // wrong, more likely than what CLI11 found missing because of it.
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    command = parsed.empty() ? nullptr : parsed.back();
    // For "wendax import a.xml --profle d" CLI11 complains that --profile is missing, while
    // Unclaimed names the slip and suggests --profile.
    if (!tool.Unclaimed(args, command, error)) error = ErrorText(failure, command);
    return false;
  }

  const std::string name = command != nullptr ? command->get_name() : "";
  // Needed after a successful parse too, because extra words do not make CLI11 fail. It comes
  // before the test for no command, so that a mistyped command is named and not reported as
  // missing.
  if (tool.Unclaimed(args, command, error)) return false;
  if (command == nullptr) {
    error = "no command given (wendax --help lists them)";
    return false;
  }
  if (tool.IsBuiltIn(command)) return tool.RunBuiltIn(command, out, error);
  // Reads the counts from the tool's options, so it has to run while tool is alive.
  tool.NoteGiven(line);
  line.command = name;
  return true;
}

}  // namespace wendax
