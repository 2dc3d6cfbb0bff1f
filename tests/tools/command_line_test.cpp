// The tool's command line, in-process: options in every position and form,
// the messages of bad arguments, the built-in help, and row id lists.
#include "commands/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/command_export.h"
#include "commands/command_import.h"
#include "commands/command_restore.h"
#include "commands/command_sample.h"
#include "commands/command_show.h"
#include "profile/row_ids.h"
#include "tables/data_table.h"

namespace wendax {

namespace {

// Flattens one parse into plain values that a test can compare after the call. The line owns the
// chosen command, so a reference taken from OptionsOf is good only while its Parsed lives.
struct Parsed {
  bool ok;
  CommandLine line;
  std::string out;
  std::string error;
};

// Asserts nothing itself, so the same helper serves the parses that must fail: whatever the parser
// left in the line and the stream is handed back for the test to judge.
Parsed Parse(const std::vector<std::string>& args) {
  Parsed parsed;
  std::ostringstream out;
  const Result result = ParseCommandLine(args, parsed.line, out);
  parsed.ok = static_cast<bool>(result);
  parsed.error = result.Text();
  parsed.out = out.str();
  return parsed;
}

// The options of the command a parse chose, as the command holds them.
template <typename Command>
const decltype(Command::options)& OptionsOf(const Parsed& parsed) {
  // The function answers a reference, so the failing path needs an object that outlives the call.
  static const decltype(Command::options) none;
  // The cast gives null both when no command was chosen and when another one was, so a wrong
  // choice becomes a test failure and is never read as the wrong options type.
  const auto* command = dynamic_cast<const Command*>(parsed.line.chosen.get());
  if (command == nullptr) {
    // ADD_FAILURE rather than an ASSERT, which returns without a value and so cannot stand in a
    // function that answers one. The test goes on with the default options.
    ADD_FAILURE() << "the parse chose no " << Command().Name() << " command";
    return none;
  }
  return command->options;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

TEST(CommandLine, OptionsOfEveryCommandGoBeforeOrAfterItInEitherForm) {
  // Four spellings of one command line, held to the same expectations below. They mix options
  // before and after the command name, "=" and separate values, and -o with --output. The blank in
  // "p d" shows that a value is never split.
  const std::vector<std::vector<std::string>> forms = {
      {"--verbose", "--scramble-key", "k3y", "export", "contacts", "--profile", "p d", "-o", "x.xml"},
      {"export", "contacts", "--profile=p d", "--output=x.xml", "--verbose", "--scramble-key=k3y"},
      {"export", "--scramble-key", "k3y", "-o", "x.xml", "--profile", "p d", "--verbose", "contacts"},
      {"--scramble-key=k3y", "export", "--verbose", "--profile", "p d", "-o", "x.xml", "--", "contacts"},
  };
  for (const auto& args : forms) {
    const Parsed parsed = Parse(args);
    // Fatal, because the checks below read the options of a chosen command, which a refused parse
    // need not have.
    ASSERT_TRUE(parsed.ok) << Joined(args) << parsed.error;
    const CommandLine& line = parsed.line;
    const ExportCommandOptions& options = OptionsOf<ExportCommand>(parsed);
    EXPECT_EQ(line.command, "export") << Joined(args);
    EXPECT_EQ(options.table, "contacts") << Joined(args);
    EXPECT_EQ(options.profile, "p d") << Joined(args);
    EXPECT_TRUE(line.common.verbose) << Joined(args);
    EXPECT_TRUE(line.common.hasScrambleKey);
    EXPECT_EQ(line.common.scrambleKey, "k3y");
    EXPECT_FALSE(options.hasSelect);
    // The stream is for help and the like; a parse that chooses a command writes nothing to it.
    EXPECT_EQ(parsed.out, "");
  }
  // After "--" an operand may begin with "-"; "-o -" is an ordinary value.
  const Parsed dashed = Parse({"export", "--profile", "p", "-o", "-", "--", "-contacts"});
  ASSERT_TRUE(dashed.ok) << dashed.error;
  const ExportCommandOptions& dashedOptions = OptionsOf<ExportCommand>(dashed);
  EXPECT_EQ(dashedOptions.table, "-contacts");
  EXPECT_EQ(dashedOptions.output, "-");
}

TEST(CommandLine, EveryOptionOfEveryCommandReachesItsField) {
  // The test makes none of the files or directories it names here, so these parses must succeed
  // without them.
  const Parsed show = Parse({"show", "x.dtb", "--rows", "2, 5", "--columns=Display", "--limit", "7", "--csv", "-q"});
  ASSERT_TRUE(show.ok) << show.error;
  const ShowCommandOptions& showOptions = OptionsOf<ShowCommand>(show);
  EXPECT_EQ(showOptions.path, "x.dtb");
  // Each has-flag tells an option that was given from one left at its default.
  EXPECT_TRUE(showOptions.hasRows && showOptions.hasColumns && showOptions.hasLimit);
  // The list stays the text that was typed, blank included; it is not split into ids here. The
  // limit, by contrast, is already a number after the parse.
  EXPECT_EQ(showOptions.rows, "2, 5");
  EXPECT_EQ(showOptions.columns, "Display");
  EXPECT_EQ(showOptions.limit, 7);
  EXPECT_TRUE(showOptions.csv && !showOptions.json && show.line.common.quiet);

  const Parsed import = Parse({"import", "d.xml", "--profile", "p", "--dry-run", "--summary", "--json", "--yes"});
  ASSERT_TRUE(import.ok) << import.error;
  const ImportCommandOptions& importOptions = OptionsOf<ImportCommand>(import);
  EXPECT_EQ(importOptions.document, "d.xml");
  EXPECT_TRUE(importOptions.dryRun && importOptions.summary && importOptions.json &&
              importOptions.yes);

  const Parsed restore = Parse({"restore", "--profile", "p", "cnt.dtb.20261215-031500.bak", "--yes"});
  ASSERT_TRUE(restore.ok) << restore.error;
  const RestoreCommandOptions& restoreOptions = OptionsOf<RestoreCommand>(restore);
  EXPECT_EQ(restoreOptions.backup, "cnt.dtb.20261215-031500.bak");
  EXPECT_TRUE(restoreOptions.yes);

  const Parsed sample = Parse({"sample", "dir", "--force"});
  ASSERT_TRUE(sample.ok) << sample.error;
  const SampleCommandOptions& sampleOptions = OptionsOf<SampleCommand>(sample);
  EXPECT_EQ(sampleOptions.directory, "dir");
  EXPECT_TRUE(sampleOptions.force);

  const Parsed owner = Parse({"export", "settings", "--profile", "p", "--owner", "", "--select", "3", "--without-secrets"});
  ASSERT_TRUE(owner.ok) << owner.error;
  const ExportCommandOptions& ownerOptions = OptionsOf<ExportCommand>(owner);
  // An empty owner is a value of its own. Only hasOwner tells --owner "" from no --owner at all,
  // so testing the string for emptiness would confuse the two.
  EXPECT_TRUE(ownerOptions.hasOwner && ownerOptions.owner.empty());
  EXPECT_TRUE(ownerOptions.hasSelect && ownerOptions.withoutSecrets);
}

TEST(CommandLine, BadArgumentsNameTheOptionAndWhereTheHelpIs) {
  // The option is charged to the command even when it stands first: "--bogus show x" is reported
  // by show. After "--" the same word is an operand, so it becomes an unexpected argument instead
  // of an unknown option.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no command given (wendax --help lists them)"},
      {{"--verbose"}, "no command given (wendax --help lists them)"},
      {{"frobnicate"}, "unknown command \"frobnicate\" (wendax --help lists them)"},
      {{"export", "contacts", "--profile", "p", "--bogus"}, "export: unknown option --bogus (see wendax export --help)"},
      {{"--bogus", "show", "x"}, "show: unknown option --bogus (see wendax show --help)"},
      {{"export", "contacts", "extra", "--profile", "p"},
       "export: unexpected argument \"extra\" (see wendax export --help)"},
      {{"export", "--profile", "p", "--", "contacts", "--bogus"},
       "export: unexpected argument \"--bogus\" (see wendax export --help)"},
      {{"export", "contacts"}, "export: --profile is required (see wendax export --help)"},
      {{"export", "--profile", "p"}, "export: TABLE is required (see wendax export --help)"},
      {{"import", "x.xml", "--profile"}, "import: --profile needs a value (see wendax import --help)"},
      {{"import", "x.xml", "--profile", "a", "--profile", "b"},
       "import: --profile is given more than once (see wendax import --help)"},
      {{"show", "x", "--limit", "many"}, "show: --limit: \"many\" is not a whole number from 0 up (see wendax show --help)"},
      {{"show", "x", "--limit=-1"}, "show: --limit: \"-1\" is not a whole number from 0 up (see wendax show --help)"},
      {{"show", "x", "--json", "--csv"}, "show: --json excludes --csv (see wendax show --help)"},
      {{"show", "x", "--verbose", "-q"}, "show: --verbose excludes --quiet (see wendax show --help)"},
      {{"help", "frobnicate"}, "help: unknown command \"frobnicate\" (wendax --help lists them)"},
      {{"completion", "fish"}, "completion: no script for \"fish\", only for bash (see wendax completion --help)"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << Joined(c.args);
    // The whole message is compared, so a change of wording in the parser needs the same change in
    // these rows.
    EXPECT_EQ(parsed.error, c.error) << Joined(c.args);
    EXPECT_EQ(parsed.out, "") << Joined(c.args);
    // The command stays empty even where its name was recognised, as in the export rows, so a
    // caller that looks at it after a refusal finds nothing to run.
    EXPECT_EQ(parsed.line.command, "") << Joined(c.args);
  }
}

TEST(CommandLine, HelpVersionAndCompletionArePrintedAndRunNoCommand) {
  // Each text must occur somewhere in the output; their order and the rest are left open. The
  // version rows stop after the first dot, so later digits may change. In "show --profile --help"
  // the help wins: --help is not swallowed as the profile's value.
  const struct {
    std::vector<std::string> args;
    std::vector<const char*> printed;
  } cases[] = {
      {{"--help"}, {"Usage: wendax [OPTIONS] [COMMAND]", "  restore ", "--scramble-key KEY"}},
      {{"help"}, {"Usage: wendax [OPTIONS] [COMMAND]"}},
      {{"export", "--help"}, {"Usage: wendax export [OPTIONS] TABLE", "--select ID,...", "-o,--output FILE"}},
      {{"export", "-h"}, {"Usage: wendax export [OPTIONS] TABLE"}},
      {{"help", "import"}, {"Usage: wendax import [OPTIONS] FILE", "--dry-run", "--summary", "--json"}},
      {{"show", "--profile", "--help"}, {"Usage: wendax show [OPTIONS] PATH", "--limit N"}},
      {{"--help-all"}, {"wendax restore [BACKUP] [OPTIONS]:\n", "wendax show PATH [OPTIONS]:\n", "  --rows ID,..."}},
      {{"--version"}, {"wendax 1."}},
      {{"-V"}, {"wendax 1."}},
      {{"version"}, {"wendax 1."}},
      {{"completion", "bash"},
       {"complete -F _wendax wendax", "--without-secrets", "ls -1 -- cfg.dtb.*.bak cnt.dtb.*.bak",
        "    --profile) _filedir -d; return ;;", "      operands='words:settings contacts' ;;"}},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_TRUE(parsed.ok) << Joined(c.args) << parsed.error;
    // Success with an empty command means that the parse has done all the work itself. A refusal
    // leaves the command empty too, but there the result is a failure.
    EXPECT_EQ(parsed.line.command, "") << Joined(c.args);
    for (const char* text : c.printed) EXPECT_NE(parsed.out.find(text), std::string::npos) << Joined(c.args) << text;
  }
  // The script's file has marks for what the option list fills in; none is
  // left.
  EXPECT_EQ(Parse({"completion", "bash"}).out.find("{{"), std::string::npos);
}

TEST(RowIds, TakeEitherFormIgnoreBlanksAndRepeatsAndKeepWhatWasTyped) {
  std::vector<TypedRowId> ids;
  // 1073741829 is row 5 and comes before "5"; 1073741826 is row 2 again;
  // 1073741823 is the largest plain id.
  ASSERT_TRUE(ParseRowIdList(" 2, 1073741829,5 ,2,1073741826, 1073741823", ids));
  // Six items name three rows: 2 is typed twice and once more as 1073741826, and 5 comes in both
  // forms.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0].typed, "2");
  // The first spelling of a row is the one kept, so the later "5" does not replace it.
  EXPECT_EQ(ids[1].typed, "1073741829");
  EXPECT_EQ(ids[2].typed, "1073741823");
  // The flagged form adds 0x40000000 to a plain id. The largest plain id, 0x3FFFFFFF, thus becomes
  // 0x7FFFFFFF, the top of int32_t.
  EXPECT_EQ(FlaggedIds(ids), (std::vector<int32_t>{0x40000002, 0x40000005, 0x7FFFFFFF}));
  // Empty items are left out like blanks; a list of none is refused.
  const struct {
    const char* text;
    std::vector<int32_t> ids;
  } empties[] = {
      {"3, 3,,4", {0x40000003, 0x40000004}},
      {",5,", {0x40000005}},
      {" , 2 ,\t,", {0x40000002}},
  };
  // The same vector serves every row, so a list that added to the earlier ids instead of replacing
  // them would fail here.
  for (const auto& c : empties) {
    const Result parsed = ParseRowIdList(c.text, ids);
    ASSERT_TRUE(parsed) << c.text << parsed.Text();
    EXPECT_EQ(FlaggedIds(ids), c.ids) << c.text;
  }
  // The first four hold no item at all. A blank inside an item does not separate, so "2 5" is
  // refused, and one bad item refuses the whole of "1,x,2". 2147483648 is one more than int32_t
  // holds.
  for (const char* bad : {"", " ", ",", " , ,", "abc", "0", "-3", "2 5", "1,x,2", "2147483648", "12345678901"}) {
    EXPECT_FALSE(ParseRowIdList(bad, ids)) << bad;
  }
}

TEST(RowIds, MissingOnesAreNamedAsTyped) {
  DataTable table;
  table.Descriptor().SetColumn(0, 0, 0, "Net");
  table.AddRow(-1);  // id 2
  table.AddRow(-1);  // id 3
  std::vector<TypedRowId> ids;
  // Rows 3 and 2 exist, the latter typed as 1073741826; 99 and 98 do not.
  ASSERT_TRUE(ParseRowIdList("3, 99,1073741826, 98", ids));
  // The missing ids keep the order of the list, not of their numbers, and are joined by a comma
  // and a blank however they were typed.
  EXPECT_EQ(MissingRowIds(table, ids), "99, 98");
  ASSERT_TRUE(ParseRowIdList("1073741827,2", ids));
  // 1073741827 is row 3 in its flagged form, so both are found, and an empty text means that none
  // is missing.
  EXPECT_EQ(MissingRowIds(table, ids), "");
}

}  // namespace

}  // namespace wendax
