// The wendax program as a user runs it: the binary, its exit status, its
// standard output and standard error, in scratch directories, grouped as
// tables of cases. Its JSON is read back with nlohmann's parser, its CSV with
// a small RFC 4180 reader of this test's own, its manual page and completion
// script as bash and man would take them, and every example of the README is
// run and compared with what the README shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "program_runner.h"
#include "text/cp1250.h"
#include "tools/tool_test_support.h"

namespace wendax {

namespace {

using program_test::ProgramResult;
using program_test::ProgramRun;
using program_test::RunOnTerminal;
using program_test::RunProgram;
using tool_test::ReadFile;
using tool_test::ReplaceOnce;
using tool_test::WithoutDate;
using tool_test::WriteFile;

// Run passes it to each of its commands, and the tests that fill a ProgramRun themselves set it as
// WENDAX_SCRAMBLE_KEY. Tests about a key that is not there unset that variable or give an empty
// --scramble-key.
const std::string kKey = "wendax-sample-16";

// An unset variable and an empty one both come back as "", so callers have a single test, empty().
// The null check is needed because a std::string must not be made from a null pointer.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Read from the environment at each call. The fixture's SetUp refuses an empty value before the
// first run.
std::string Program() { return Setting("WENDAX_PROGRAM"); }
// The same program with the tests' fault switch (WENDAX_FAULT); empty in a
// build without it.
std::string ProgramWithFaults() { return Setting("WENDAX_PROGRAM_WITH_FAULTS"); }

// For failure messages: a blank follows each argument, the last too, so that an error text can be
// appended as it is.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

// Moves on by one character after a hit, so overlapping hits would count as well: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Windows-1250 bytes of a readable UTF-8 text.
std::string Cp(const std::string& utf8) {
  // The exported documents are Windows-1250 while the texts in this test are UTF-8, so a search
  // text or replacement with Polish letters must pass through here before it can match or be
  // inserted. Plain ASCII texts are the same bytes in both and go without. A text that the code
  // page cannot hold fails the test.
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, bytes)) << utf8;
  return bytes;
}

// The records of an RFC 4180 text: fields separated by commas, records by
// CR LF; a quoted field may hold commas, CR, LF and doubled quotes. Fails the
// test on anything else.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Each turn of the outer loop reads one field, quoted or bare, and then the separator after it,
  // which decides whether the record goes on. The text 3,"a""b" with CR LF gives one record of two
  // fields, 3 and a"b.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      ++i;
      while (true) {
        if (i >= text.size()) {
          ADD_FAILURE() << "a quoted field does not end";
          return records;
        }
        // Looked at before the single quote: the first of two quotes would otherwise end the
        // field, and the second would stand where a separator is due.
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else {
          field += text[i++];
        }
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"') field += text[i++];
    }
    if (i < text.size() && text[i] == ',') {
      // A comma always opens another field, even an empty one: a record written as a and a comma
      // gives two fields, the second taken as "" when the CR LF is reached.
      record.push_back(field);
      field.clear();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      // The comparison before this also covers the end of the text: with i at the end it compares
      // nothing with CR LF, differs, and falls through to the failure below.
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
      i += 2;
    } else {
      // Reached by what may not follow a field: text after a closing quote, a quote inside a bare
      // field, a CR without LF, or the end of the text without CR LF. Returning at once keeps the
      // loop from standing still on such a character, since i does not move here.
      ADD_FAILURE() << "unexpected character at " << i << " of the CSV text";
      return records;
    }
  }
  // The loop can also end right after a comma. The record begun is then still in hand, as for a
  // text that ends in "a,", and that is a failure too.
  EXPECT_TRUE(record.empty() && field.empty()) << "the last record does not end in CR LF";
  return records;
}

// Checks a run of args: its status, and each stream empty when what is
// expected of it is empty, else holding it.
void ExpectRun(const ProgramResult& result, const std::vector<std::string>& args, int status, const std::string& out,
               const std::string& err) {
  // The status failure prints the program's error text, which in most cases tells why the status
  // is another one.
  EXPECT_EQ(result.status, status) << Joined(args) << result.err;
  // Each pair holds what the stream had and what is expected of it. An empty expectation is a
  // demand of its own, that the stream stays silent, and it needs its own branch because a search
  // for "" succeeds in any text.
  for (const auto& stream : {std::make_pair(&result.out, &out), std::make_pair(&result.err, &err)}) {
    if (stream.second->empty()) {
      EXPECT_EQ(*stream.first, "") << Joined(args);
    } else {
      EXPECT_NE(stream.first->find(*stream.second), std::string::npos) << Joined(args) << *stream.first;
    }
  }
}

// Runs the program in a scratch directory that gtest makes anew for each test, with a sample
// profile of 30 contacts written by SetUp. Two ways of running it are offered: Run for the program
// as it is, and RunWithFault and RunFaulted for the copy that lets one chosen file call fail.
// WriteChangedContacts makes the document from which many expected texts in this file are derived.
class WendaxProgram : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so a program that cannot write
  // its sample gives one failure per test and not a trail of misleading ones.
  void SetUp() override {
    ASSERT_FALSE(Program().empty()) << "WENDAX_PROGRAM names the program under test";
    const ProgramResult sample = Run({"sample", "profile"});
    ASSERT_EQ(sample.status, 0) << sample.err;
  }

  // Runs the program in the scratch directory with the sample's key, and
  // without a terminal.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return program_test::RunProgramIn(dir_.Path(), args, kKey, input);
  }

  // Runs the test copy of the tool (with the sample's key) with the fault
  // `kind` on its file call number `at`; called is the name of that call
  // ("stat"), empty when the run makes fewer calls.
  ProgramResult RunWithFault(const std::vector<std::string>& args, const std::string& input, int at,
                             const std::string& kind, std::string& called) {
    // The log is removed before the run. A run that ends before call number at writes none, and an
    // old log would then be taken for a hit of this run.
    const std::string hit = dir_.File("hit");
    std::filesystem::remove(hit);
    ProgramRun run;
    run.args = {ProgramWithFaults()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = dir_.Path();
    run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
    // The switch takes number and kind in one value: 3:eio makes the third file call fail with an
    // input/output error.
    run.env["WENDAX_FAULT"] = std::to_string(at) + ":" + kind;
    run.env["WENDAX_FAULT_LOG"] = hit;
    run.input = input;
    const ProgramResult result = RunProgram(run);
    called = ReadFile(hit);
    // The log line holds a number, a blank, the call's name and a line end. The name is what
    // follows the first blank, since it may hold a blank itself: for "7 read stdin" and its line
    // end, 13 bytes with the blank at 1, substr(2, 10) gives "read stdin".
    called = called.empty() ? "" : called.substr(called.find(' ') + 1, called.size() - called.find(' ') - 2);
    return result;
  }

  // The same with the fault on the nth file call named `call` ("open",
  // "stat", "read stdin") that the run makes; false when it makes no such
  // call.
  bool RunFaulted(const std::vector<std::string>& args, const std::string& input, const std::string& call, int nth,
                  const std::string& kind, ProgramResult& result) {
    // The number of the wanted call is not known beforehand, so the program is run again and again
    // with the fault one call later each time, until the call hit has the right name for the nth
    // time. If the calls are stat, open, open, the second open is found by the third run. Each try
    // is a complete run with a fault somewhere, so the files it uses must bear the tries before
    // the right one.
    int seen = 0;
    for (int at = 1; at < 200; ++at) {
      std::string called;
      result = RunWithFault(args, input, at, kind, called);
      // No call logged means that the run has fewer than at calls, so a later number cannot hit
      // one either.
      if (called.empty()) return false;
      if (called == call && ++seen == nth) return true;
    }
    return false;
  }

  std::string File(const std::string& name) const { return ReadFile(dir_.File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

  // The sample's contacts document, edited as a user would: Gosia Kowalczyk
  // has a new phone number and a longer note, and a contact with Polish
  // letters is new.
  void WriteChangedContacts(const std::string& name) {
    // Starts from the program's own export and edits it, so the document differs from the profile
    // in exactly what is edited. Against the untouched sample it gives 1 updated, 29 unchanged and
    // 1 added, numbers that tests throughout this file spell out; a further edit here changes all
    // of them.
    const ProgramResult exported = Run({"export", "contacts", "--profile", "profile", "-o", name});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string document = File(name);
    document = ReplaceOnce(document, "<cell name=\"Cellphone\">+48 512 908 331</cell>",
                           "<cell name=\"Cellphone\">+48 512 000 777</cell>");
    // The note has Polish letters, so both the text looked for and its replacement are turned into
    // the document's code page. The new note is made long on purpose: the report shortens it
    // unless --verbose is given.
    document = ReplaceOnce(document, Cp("<cell name=\"Info\">Dział kadr, pokój 214.&#13;&#10;Dzwonić po 10:00.</cell>"),
                           Cp("<cell name=\"Info\">Dział kadr, pokój 214.&#13;&#10;Dzwonić po 10:00, "
                              "a w piątki dopiero po 12:00, bo rano ma zebrania.</cell>"));
    // Put in front of the closing tag, so the new contact is the document's last, number 31. Its
    // row has no id, and its Net and UID belong to no contact of the sample, so it is added as row
    // id 32.
    document = ReplaceOnce(document, "\t</rows>",
                           Cp("\t\t<row>\r\n"
                              "\t\t\t<cell name=\"Net\">1</cell>\r\n"
                              "\t\t\t<cell name=\"UID\">1400777</cell>\r\n"
                              "\t\t\t<cell name=\"Name\">Jędrzej</cell>\r\n"
                              "\t\t\t<cell name=\"Surname\">Łęcki</cell>\r\n"
                              "\t\t\t<cell name=\"Cellphone\">604 111 222</cell>\r\n"
                              "\t\t\t<cell name=\"Display\">Jędrzej Łęcki</cell>\r\n"
                              "\t\t\t<cell name=\"City\">Łódź</cell>\r\n"
                              "\t\t</row>\r\n"
                              "\t</rows>"));
    WriteFile(dir_.File(name), document);
  }

  tool_test::ScratchDir dir_;
};

// ---- Conventions ------------------------------------------------------------

TEST_F(WendaxProgram, FollowsTheConventionsOfCommandLineTools) {
  // The expected version is compiled in by the build, so a program left over from another build
  // does not pass.
  const std::string version = std::string("wendax ") + WENDAX_EXPECTED_VERSION + "\n";
  // Grouped from plain calls for help, through options in odd places and secrets, to usage errors.
  // For the last group the status is 2 and standard output stays empty, so a script that reads the
  // output never takes an error for data.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // contained in stdout ("" for an empty stdout)
    std::string err;  // stderr exactly
  } cases[] = {
      {{"--help"}, 0, "Usage: wendax [OPTIONS] [COMMAND]", ""},
      {{"-h"}, 0, "  restore ", ""},
      {{"help"}, 0, "--scramble-key KEY", ""},
      {{"export", "--help"}, 0, "Usage: wendax export [OPTIONS] TABLE", ""},
      {{"export", "-h"}, 0, "-o,--output FILE", ""},
      {{"help", "export"}, 0, "Usage: wendax export [OPTIONS] TABLE", ""},
      {{"help", "restore"}, 0, "Usage: wendax restore [OPTIONS] [BACKUP]", ""},
      {{"import", "--help"}, 0, "--dry-run", ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"version"}, 0, version, ""},
      // Options of every command before or after it, --opt=value.
      {{"--verbose", "show", "profile/cnt.dtb", "--limit", "1"}, 0, "row id 2 (1 of 30, document id 1073741826)", ""},
      // A key on the command line works, with a warning that others can read it there.
      {{"show", "--limit=1", "profile/cnt.dtb", "--scramble-key=" + kKey}, 0, "    Display = \"Zbyszek Wójcik\"",
       "wendax: warning: other users of this computer can read the scramble key of --scramble-key (in the process "
       "list) while wendax runs; give it with --scramble-key-file FILE or WENDAX_SCRAMBLE_KEY instead\n"},
      // Secrets: hidden with the key unless asked for; without it no value.
      {{"-q", "show", "profile/cfg.dtb"}, 0, "    Pass = (hidden)\n", ""},
      {{"show", "profile/cfg.dtb", "--show-secrets"}, 0, "    Pass = \"k0t w butach!\"", ""},
      {{"show", "profile/cfg.dtb", "--scramble-key", ""}, 0, "    Pass = (scrambled)\n",
       "wendax: profile/cfg.dtb has scrambled columns (Pass, Proxy/Pass) and no scramble key was given "
       "(--scramble-key or WENDAX_SCRAMBLE_KEY), so their values are shown as (scrambled)\n"},
      {{"show", "profile/cfg.dtb", "--scramble-key", "", "--csv", "--columns", "Pass"}, 0, "id,Pass\r\n2,\r\n",
       "wendax: profile/cfg.dtb has scrambled columns (Pass, Proxy/Pass) and no scramble key was given "
       "(--scramble-key or WENDAX_SCRAMBLE_KEY), so their fields are left empty\n"},
      {{"show", "profile/cfg.dtb", "--json", "--columns", "Pass"}, 0, "\"Pass\": null",
       "wendax: the values of scrambled columns (Pass, Proxy/Pass) are left out (null); --show-secrets shows them\n"},
      // Usage errors: exit 2, the option named, the command's help pointed at.
      {{"-q"}, 2, "", "wendax: no command given (wendax --help lists them)\n"},
      {{"frobnicate"}, 2, "", "wendax: unknown command \"frobnicate\" (wendax --help lists them)\n"},
      // Slips: the likely word, or where a known option belongs.
      {{"exprot", "contacts", "--profile", "profile"}, 2, "",
       "wendax: unknown command \"exprot\"; did you mean export? (wendax --help lists them)\n"},
      {{"help", "imprt"}, 2, "", "wendax: help: unknown command \"imprt\"; did you mean import? (wendax --help lists them)\n"},
      {{"export", "contacts", "--profle", "profile"}, 2, "",
       "wendax: export: unknown option --profle; did you mean --profile? (see wendax export --help)\n"},
      {{"show", "profile", "--limt=3"}, 2, "",
       "wendax: show: unknown option --limt; did you mean --limit? (see wendax show --help)\n"},
      {{"--dry-run", "import", "x.xml", "--profile", "profile"}, 2, "",
       "wendax: import: --dry-run goes after \"import\", not before it (see wendax import --help)\n"},
      {{"export", "contacts", "--profile", "profile", "--dry-run"}, 2, "",
       "wendax: export: --dry-run is an option of import, not of export (see wendax import --help)\n"},
      {{"--yes"}, 2, "", "wendax: --yes is an option of import and restore (see wendax --help)\n"},
      {{"export", "contacts", "--profile", "profile", "--bogus"}, 2, "",
       "wendax: export: unknown option --bogus (see wendax export --help)\n"},
      {{"export", "contacts", "-o", "x.xml"}, 2, "", "wendax: export: --profile is required (see wendax export --help)\n"},
      {{"export", "tables", "--profile", "profile"}, 2, "",
       "wendax: export: unknown table \"tables\" (settings or contacts) (see wendax export --help)\n"},
      {{"import", "x.xml", "--profile"}, 2, "", "wendax: import: --profile needs a value (see wendax import --help)\n"},
      {{"show"}, 2, "", "wendax: show: PATH is required (see wendax show --help)\n"},
      {{"show", "profile", "extra"}, 2, "", "wendax: show: unexpected argument \"extra\" (see wendax show --help)\n"},
      {{"--verbose", "--quiet", "show", "profile"}, 2, "",
       "wendax: show: --verbose excludes --quiet (see wendax show --help)\n"},
      {{"restore"}, 2, "", "wendax: restore: --profile is required (see wendax restore --help)\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.args);
    ExpectRun(result, c.args, c.status, c.out, c.err);
    // ExpectRun is content when the error text is contained; the table promises the exact text, so
    // it is compared once more as a whole.
    EXPECT_EQ(result.err, c.err) << Joined(c.args);
  }
  // Bare, it tells what it can do, as a usage error.
  const ProgramResult bare = Run({});
  // Without a command the usage goes to standard error, not to standard output as with --help, and
  // the status is 2. The line break before Usage shows that something else is said first.
  ExpectRun(bare, {}, 2, "", "\nUsage: wendax [OPTIONS] [COMMAND]\n");
  EXPECT_NE(bare.err.find("\n  import "), std::string::npos) << bare.err;
}

TEST_F(WendaxProgram, WritesTheDocumentToStandardOutputAndNothingElseThere) {
  // The file written here is the reference: what goes to standard output must be the same
  // document.
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "-o", "file.xml"}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string err;  // stderr exactly
  } cases[] = {
      {{"export", "contacts", "--profile", "profile", "-o", "-"},
       "wrote the document to standard output: 30 contacts of profile/cnt.dtb\n"},
      {{"export", "contacts", "--profile", "profile", "--output=-", "-q"}, ""},
      {{"-q", "export", "contacts", "--output", "-", "--profile", "profile"}, ""},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.args);
    ASSERT_EQ(result.status, 0) << Joined(c.args) << result.err;
    // The date of the export is taken out on both sides, since the two documents were made by
    // different runs.
    EXPECT_EQ(WithoutDate(result.out), WithoutDate(File("file.xml"))) << Joined(c.args);
    // The prefix and the equal length together mean that the error output is this text and nothing
    // more. For the quiet cases, both hold only if nothing was written.
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << Joined(c.args) << result.err;
    EXPECT_EQ(result.err.size(), c.err.size()) << Joined(c.args) << result.err;
  }
  // The settings hold a password: the warning goes to stderr, even quiet.
  const ProgramResult settings = Run({"export", "settings", "--profile", "profile", "-o", "-", "-q"});
  // The quiet option drops the notice of what was written, but not the warning about a password in
  // clear text.
  ASSERT_EQ(settings.status, 0) << settings.err;
  EXPECT_NE(settings.out.find("<cell name=\"Pass\">k0t w butach!</cell>"), std::string::npos);
  EXPECT_EQ(settings.err,
            "wendax: the document holds 1 value of scrambled columns (Pass, Proxy/Pass) in the clear; keep it "
            "safe, or export with --without-secrets\n");
  // No file named "-", no default document; the document carries the
  // version the program reports.
  EXPECT_FALSE(Exists("-"));
  // With "-" given as the output, the file that an export would write by default must not appear
  // beside it.
  EXPECT_FALSE(Exists("quelvin_profile_kontakty.xml"));
  EXPECT_NE(File("file.xml").find(std::string("<version Wendax=\"") + WENDAX_EXPECTED_VERSION + "\""),
            std::string::npos);
}

TEST_F(WendaxProgram, OutputThatCannotBeWrittenFailsTheCommand) {
  // The system's text for a full disk. The document case below words it otherwise, because there a
  // part may already have gone out and the reader must be told that it is cut short.
  const std::string full = "wendax: cannot write to standard output: No space left on device\n";
  const struct {
    std::vector<std::string> args;
    std::string err;  // the last line of stderr
  } cases[] = {
      {{"show", "profile/cnt.dtb", "--csv"}, full},
      {{"show", "profile/cnt.dtb", "--json"}, full},
      {{"show", "profile"}, full},
      {{"restore", "--profile", "profile"}, full},
      {{"export", "contacts", "--profile", "profile", "-o", "-", "-q"},
       "wendax: cannot write the document to standard output: No space left on device; what was written is cut "
       "short\n"},
  };
  for (const auto& c : cases) {
    // Standard output on a device that is always full, as a full disk is.
    std::vector<std::string> args = {"/bin/bash", "-c", "\"$0\" \"$@\" > /dev/full", Program()};
    // After the script, the program becomes $0 and the arguments of the case "$@". The script
    // redirects standard output alone, so the error text still comes back to the test.
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run;
    run.args = args;
    run.directory = dir_.Path();
    run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.status, 1) << Joined(c.args) << result.err;
    // The search for the line break before the last line starts at the second to last character,
    // to pass over the one that ends the text. For "a", line end, "bc", line end (5 characters) it
    // starts at 3, finds the break at 1 and takes "bc" with its line end. If no break is found,
    // the text is one line and is taken from 0.
    const size_t lastLine = result.err.rfind('\n', result.err.size() >= 2 ? result.err.size() - 2 : 0);
    EXPECT_EQ(result.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1), c.err) << Joined(c.args);
  }
}

// ---- --select ----------------------------------------------------------------

TEST_F(WendaxProgram, SelectTakesIdsAsShowPrintsThemAndRefusesMissingOnes) {
  // A contact may be named by its row id or by its id in the document, which is the row id plus
  // 1073741824 (2 is 1073741826), and both forms of one contact count once. Blanks, repeated ids
  // and empty items are passed over, but a list of nothing else is an error. A malformed list ends
  // in status 2, a well formed id that no contact has in status 1, and the message names just the
  // ids not found, as they were typed.
  const struct {
    std::string select;
    int status;
    std::vector<std::string> rows;  // row ids in the document
    std::string message;            // in stdout (status 0) or stderr
  } cases[] = {
      {"2", 0, {"1073741826"}, "wrote sel.xml: 1 selected of 30 contacts of profile/cnt.dtb\n"},
      {"2, 5", 0, {"1073741826", "1073741829"}, "2 selected of 30 contacts"},
      {" 5 ,2,5", 0, {"1073741826", "1073741829"}, "2 selected of 30 contacts"},
      {"2,2", 0, {"1073741826"}, "1 selected of 30 contacts"},
      {"1073741826,2", 0, {"1073741826"}, "1 selected of 30 contacts"},
      {"99", 1, {},
       "wendax: export: --select: no contact in profile/cnt.dtb has the row id 99 (wendax show profile/cnt.dtb "
       "lists them); nothing written\n"},
      {"99,98", 1, {}, "has the row ids 99, 98 ("},
      {"2,1073741923", 1, {}, "has the row id 1073741923 ("},
      {"x", 2, {}, "wendax: export: --select: \"x\" is not a row id (see wendax export --help)\n"},
      {"3, 3,,4", 0, {"1073741827", "1073741828"}, "2 selected of 30 contacts"},
      {",", 2, {}, "wendax: export: --select: the list of row ids is empty (see wendax export --help)\n"},
  };
  for (const auto& c : cases) {
    // The file of the case before is removed, so that its presence or absence afterwards says
    // something about this run.
    std::filesystem::remove(dir_.File("sel.xml"));
    const ProgramResult result = Run({"export", "contacts", "--profile", "profile", "--select", c.select, "-o", "sel.xml"});
    EXPECT_EQ(result.status, c.status) << c.select << result.err;
    if (c.status != 0) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << c.select << result.err;
      // A refusal is a single line: no usage text and no second message after it.
      EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
      EXPECT_FALSE(Exists("sel.xml")) << c.select;
      continue;
    }
    EXPECT_NE(result.out.find(c.message), std::string::npos) << c.select << result.out;
    const std::string document = File("sel.xml");
    // The number of rows and the presence of each expected id together mean that the document
    // holds these rows and no others.
    EXPECT_EQ(Count(document, "<row id="), c.rows.size()) << c.select;
    for (const std::string& row : c.rows) {
      EXPECT_NE(document.find("<row id=\"" + row + "\">"), std::string::npos) << c.select << row;
    }
  }
}

// ---- Dry run ------------------------------------------------------------------

TEST_F(WendaxProgram, DryRunShowsEveryChangeOldToNewAndTheKeysOfAddedContacts) {
  WriteChangedContacts("changed.xml");
  const std::string before = File("profile/cnt.dtb");
  // The expected output is put together from these parts, so the cases show at a glance what an
  // option leaves out: --summary drops the contacts and keeps header, totals and trailer.
  const std::string header = "dry run: import of changed.xml into profile/cnt.dtb\n";
  const std::string gosia =
      "  \"Gosia Kowalczyk\" (contact 2 of the document): updates row id 3, matched on key level 1\n"
      "      Cellphone: \"+48 512 908 331\" -> \"+48 512 000 777\"\n";
  const std::string added =
      "  \"Jędrzej Łęcki\" (contact 31 of the document): added as row id 32\n"
      "      Net: 1, UID: \"1400777\", Display: \"Jędrzej Łęcki\"\n";
  // All 30 contacts of the profile are in the document, so no sentence about contacts left out
  // follows the totals.
  const std::string totals = "contacts: 1 updated, 29 unchanged, 1 added\n";
  const std::string trailer = "dry run: nothing was written\n";
  // The quiet run expects the same output as the plain one: the report of a dry run is its result,
  // not a notice that -q could silence.
  const struct {
    std::vector<std::string> extra;
    std::string out;  // stdout exactly
  } cases[] = {
      // The note is longer than a line: both sides from a little before the change.
      {{},
       header + gosia +
           "      Info: ...\"4.\\r\\nDzwonić po 10:00.\" -> ...\"4.\\r\\nDzwonić po 10:00, a w piątki dopiero po "
           "12:00, bo rano m\"...\n" +
           added + totals + trailer},
      {{"--summary"}, header + totals + trailer},
      {{"-q"},
       header + gosia +
           "      Info: ...\"4.\\r\\nDzwonić po 10:00.\" -> ...\"4.\\r\\nDzwonić po 10:00, a w piątki dopiero po "
           "12:00, bo rano m\"...\n" +
           added + totals + trailer},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"import", "changed.xml", "--profile", "profile", "--dry-run"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.status, 0) << Joined(args) << result.err;
    EXPECT_EQ(result.out, c.out) << Joined(args);
    // Compared after each run, byte for byte, so a dry run that writes an equal number of rows in
    // another form would show too.
    EXPECT_EQ(File("profile/cnt.dtb"), before);
  }
  // --verbose: whole values, and the unchanged contacts too.
  const ProgramResult verbose = Run({"import", "changed.xml", "--profile", "profile", "--dry-run", "--verbose"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.out.find("      Info: \"Dział kadr, pokój 214.\\r\\nDzwonić po 10:00.\" -> \"Dział kadr, pokój "
                             "214.\\r\\nDzwonić po 10:00, a w piątki dopiero po 12:00, bo rano ma zebrania.\"\n"),
            std::string::npos)
      << verbose.out;
  // Without --verbose these 29 are in the totals alone.
  EXPECT_EQ(Count(verbose.out, ", no change\n"), 29u);
  // An added contact lists its filled columns as changes from "" here, while the shorter report
  // gives its keys and no more.
  EXPECT_NE(verbose.out.find("      City: \"\" -> \"Łódź\"\n"), std::string::npos);
  // The question of the document is answered by --dry-run, on stderr.
  EXPECT_NE(verbose.err.find("Import? yes (--dry-run)\n"), std::string::npos) << verbose.err;

  // Settings: as before, value by value, secrets never shown.
  ASSERT_EQ(Run({"export", "settings", "--profile", "profile", "-o", "s.xml"}).status, 0);
  // The angle brackets around the two values tie each replacement to a complete cell, so a longer
  // text that contains the value is not touched.
  std::string settings = File("s.xml");
  settings = ReplaceOnce(settings, ">Zaraz wracam<", Cp(">Zaraz wrócę<"));
  settings = ReplaceOnce(settings, ">k0t w butach!<", ">nowe<");
  WriteFile(dir_.File("s.xml"), settings);
  const ProgramResult dry = Run({"import", "s.xml", "--profile", "profile", "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  // The changed password is counted among the two changes, and the line tells that it changes, but
  // neither the old nor the new value is printed.
  EXPECT_EQ(dry.out, "dry run: import of s.xml into profile/cfg.dtb\n"
                     "  Pass: (scrambled value changes)\n"
                     "  AutoAwayInfo: \"Zaraz wracam\" -> \"Zaraz wrócę\"\n"
                     "settings: 2 values change\n"
                     "dry run: nothing was written\n");
}

// ---- Address books ---------------------------------------------------------------

TEST_F(WendaxProgram, CardsAndCsvOfAnExportImportBackChangingNothing) {
  const std::string before = File("profile/cnt.dtb");
  // Two cases leave the file name to the program and so check its default names too; the 4.0 cards
  // get a name of their own.
  const struct {
    std::vector<std::string> format;
    std::string file;
  } cases[] = {
      {{"--format", "vcard"}, "quelvin_profile_kontakty.vcf"},
      {{"--format", "vcard", "--vcard-version", "4.0"}, "cards4.vcf"},
      {{"--format", "csv"}, "quelvin_profile_kontakty.csv"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"export", "contacts", "--profile", "profile"};
    args.insert(args.end(), c.format.begin(), c.format.end());
    if (c.file == "cards4.vcf") args.insert(args.end(), {"-o", "cards4.vcf"});
    ExpectRun(Run(args), args, 0, "wrote " + c.file + ": 30 contacts of profile/cnt.dtb\n", "");
    // No --format is given, so the import has to tell by itself whether it has cards or CSV.
    const std::vector<std::string> import = {"import", c.file, "--profile", "profile", "--yes"};
    const ProgramResult result = Run(import);
    EXPECT_EQ(result.status, 0) << Joined(import) << result.err;
    EXPECT_NE(result.out.find("contacts: 0 updated, 30 unchanged, 0 added\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("nothing changes; profile/cnt.dtb is left as it was\n"), std::string::npos)
        << result.out;
    // Equal bytes, not just equal contacts: an import that changes nothing must not write the
    // table again. For the same reason no backup may exist after the loop.
    EXPECT_EQ(File("profile/cnt.dtb"), before) << Joined(import);
  }
  EXPECT_TRUE(tool_test::Backups(dir_.File("profile")).empty());
  // The CSV is what show --csv prints.
  EXPECT_EQ(File("quelvin_profile_kontakty.csv"), Run({"show", "profile/cnt.dtb", "--csv"}).out);
}

TEST_F(WendaxProgram, DryRunOfAnEditedCardShowsTheChangeAndWritesNothing) {
  ASSERT_EQ(Run({"export", "contacts", "--profile", "profile", "--select", "3", "--format", "vcard", "-o",
                 "gosia.vcf"}).status, 0);
  // One line becomes two: the cellphone gets a new number, and a home phone is added, for which
  // the contacts table has no place.
  WriteFile(dir_.File("gosia.vcf"), ReplaceOnce(File("gosia.vcf"), "TEL;TYPE=CELL:+48 512 908 331\r\n",
                                                "TEL;TYPE=CELL:+48 512 000 777\r\nTEL;TYPE=HOME:42 630 00 00\r\n"));
  const std::string before = File("profile/cnt.dtb");
  const std::vector<std::string> args = {"import", "gosia.vcf", "--profile", "profile", "--dry-run"};
  const ProgramResult result = Run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  // The phone that is not carried over is named ahead of the report, with the line at which its
  // card begins. The card is contact 1 of the document although it is row id 3 of the profile: the
  // first number counts within the file. The other 29 contacts are not in it.
  EXPECT_EQ(result.out,
            "card 1 \"Gosia Kowalczyk\" (line 1): left out TEL \"42 630 00 00\" (one phone is carried, the "
            "cellphone; never a fax or a pager)\n"
            "dry run: import of gosia.vcf into profile/cnt.dtb\n"
            "  \"Gosia Kowalczyk\" (contact 1 of the document): updates row id 3, matched on key level 1\n"
            "      Cellphone: \"+48 512 908 331\" -> \"+48 512 000 777\"\n"
            "contacts: 1 updated, 0 unchanged, 0 added\n"
            "29 contacts of the profile are not in the file; an import deletes nothing\n"
            "dry run: nothing was written\n");
  EXPECT_EQ(File("profile/cnt.dtb"), before);
}

// ---- JSON -------------------------------------------------------------------------

TEST_F(WendaxProgram, JsonOfShowAndOfTheDryRunReadsBack) {
  WriteChangedContacts("changed.xml");
  const ProgramResult shown = Run({"show", "profile/cnt.dtb", "--json"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const nlohmann::json table = nlohmann::json::parse(shown.out);
  // The header has 30 rows and a last id of 31 because the sample's ids begin at 2.
  EXPECT_EQ(table["file"], "profile/cnt.dtb");
  EXPECT_EQ(table["header"]["version"], "3");
  EXPECT_EQ(table["header"]["rowsRead"], 30);
  EXPECT_EQ(table["header"]["lastRowId"], 31);
  ASSERT_EQ(table["columns"].size(), 16u);
  // Columns are listed by position, stored or not: Status at 2 is marked as not stored, and so its
  // name must not appear among the cells of a row further down.
  EXPECT_EQ(table["columns"][15]["name"], "Sms/Gate");
  EXPECT_EQ(table["columns"][15]["flags"], nlohmann::json::array({"dynamic-id"}));
  EXPECT_EQ(table["columns"][2]["flags"], nlohmann::json::array({"not-stored"}));
  ASSERT_EQ(table["rows"].size(), 30u);
  const nlohmann::json& first = table["rows"][0];
  EXPECT_EQ(first["id"], 2);
  EXPECT_EQ(first["documentId"], 1073741826);
  EXPECT_EQ(first["cells"]["Display"], "Zbyszek Wójcik");
  EXPECT_EQ(first["cells"]["Info"], "Brat taty.\r\nImieniny 17 marca.");
  // The value does not fit into 32 bits, so it shows that the number is neither cut nor rounded on
  // its way through the JSON.
  EXPECT_EQ(first["cells"]["LastMessage"], 1765710000123LL);
  EXPECT_EQ(first["cells"]["Net"], 1);
  EXPECT_FALSE(first["cells"].contains("Status"));  // not stored
  EXPECT_EQ(table["rows"][2]["cells"]["Info"], "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\".");

  // Picked rows and columns; a scrambled cell without the key is null.
  ProgramRun keyless;
  // Filled by hand because Run always hands over the key. The variable is unset as well, so that
  // one set in the environment of the test itself does not reach the program.
  keyless.args = {Program(), "show", "profile/cfg.dtb", "--json", "--columns", "Pass,Name"};
  keyless.directory = dir_.Path();
  keyless.unset = {"WENDAX_SCRAMBLE_KEY"};
  const ProgramResult hidden = RunProgram(keyless);
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  const nlohmann::json settings = nlohmann::json::parse(hidden.out);
  // The scrambled cell is there and null, so a reader can tell a value withheld from a column not
  // asked for. The size of 2 shows that just the columns picked are given.
  EXPECT_TRUE(settings["rows"][0]["cells"]["Pass"].is_null());
  EXPECT_EQ(settings["rows"][0]["cells"]["Name"], "Zbigniew Wójcik");
  EXPECT_EQ(settings["rows"][0]["cells"].size(), 2u);

  // The dry run: a decision for every contact of the document.
  const ProgramResult dry = Run({"import", "changed.xml", "--profile", "profile", "--dry-run", "--json"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  const nlohmann::json report = nlohmann::json::parse(dry.out);
  EXPECT_EQ(report["document"], "changed.xml");
  EXPECT_EQ(report["table"], "contacts");
  EXPECT_EQ(report["dryRun"], true);
  EXPECT_EQ(report["saved"], false);
  // Compared as a whole object, so a counter that is added, renamed or dropped fails here. The
  // first three add up to the document's 31 contacts.
  EXPECT_EQ(report["totals"], nlohmann::json::parse(R"({"updated":1,"unchanged":29,"added":1,"notAdded":0,"notApplied":0,"notInFile":0})"));
  ASSERT_EQ(report["contacts"].size(), 31u);
  // The decisions stand in the order of the document, so index 1 is its second contact, row id 3,
  // and index 30 the new one at the end.
  const nlohmann::json& gosia = report["contacts"][1];
  EXPECT_EQ(gosia["name"], "Gosia Kowalczyk");
  EXPECT_EQ(gosia["decision"], "updated");
  EXPECT_EQ(gosia["rowId"], 3);
  EXPECT_EQ(gosia["documentRowId"], 1073741827);
  EXPECT_EQ(gosia["keyLevel"], 1);
  EXPECT_EQ(gosia["added"], false);
  // The phone and the note, in the order of the table's columns. The values are complete here,
  // without the shortening of the text report.
  ASSERT_EQ(gosia["changes"].size(), 2u);
  EXPECT_EQ(gosia["changes"][0],
            nlohmann::json::parse(R"({"column":"Cellphone","columnId":6,"old":"+48 512 908 331","new":"+48 512 000 777"})"));
  EXPECT_EQ(gosia["changes"][1]["new"],
            "Dział kadr, pokój 214.\r\nDzwonić po 10:00, a w piątki dopiero po 12:00, bo rano ma zebrania.");
  const nlohmann::json& unchanged = report["contacts"][0];
  EXPECT_EQ(unchanged["decision"], "unchanged");
  EXPECT_EQ(unchanged["changes"], nlohmann::json::array());
  const nlohmann::json& added = report["contacts"][30];
  EXPECT_EQ(added["decision"], "added");
  EXPECT_EQ(added["added"], true);
  EXPECT_EQ(added["rowId"], 32);
  // Level 0 goes with a contact that matched no row. Its keys are given instead, so a reader can
  // see why it was taken for a new one.
  EXPECT_EQ(added["keyLevel"], 0);
  EXPECT_EQ(added["keys"], nlohmann::json::parse(R"({"Net":1,"UID":"1400777","Display":"Jędrzej Łęcki"})"));
  // The phone-only entries without a user id match on key level 2.
  EXPECT_EQ(report["contacts"][27]["keyLevel"], 2);

  const ProgramResult summary = Run({"import", "changed.xml", "--profile", "profile", "--dry-run", "--json", "--summary"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  const nlohmann::json totals = nlohmann::json::parse(summary.out);
  // The list is left out as a whole and not given empty, since an empty list would claim that the
  // document has no contacts.
  EXPECT_FALSE(totals.contains("contacts"));
  EXPECT_EQ(totals["totals"]["added"], 1);

  // A real import tells what it saved.
  const ProgramResult real = Run({"import", "changed.xml", "--profile", "profile", "--json", "--yes"});
  ASSERT_EQ(real.status, 0) << real.err;
  const nlohmann::json saved = nlohmann::json::parse(real.out);
  EXPECT_EQ(saved["saved"], true);
  // The name comes with the profile's directory in front, relative to where the program ran.
  // Exists can take it as it is, because that place is the scratch directory.
  const std::string backup = saved["backup"];
  EXPECT_EQ(backup.rfind("profile/cnt.dtb.", 0), 0u) << backup;
  EXPECT_TRUE(Exists(backup));
}

// ---- CSV ----------------------------------------------------------------------

TEST_F(WendaxProgram, CsvOfShowReadsBackAsTheTable) {
  const ProgramResult csv = Run({"show", "profile/cnt.dtb", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  const auto records = ReadCsv(csv.out);
  // The header record and 30 contacts. Had a line break inside a note been taken for the end of a
  // record, there would be more.
  ASSERT_EQ(records.size(), 31u);
  // The table has 16 columns, but Status is not stored and has no field here. With the id in front
  // the number comes to 16 again.
  const std::vector<std::string> header = {"id",   "Net",   "UID",   "Name", "Surname",  "Nick",     "Cellphone", "Email",
                                           "Display", "Group", "Info", "City", "Birthday", "Flags", "LastMessage",
                                           "Sms/Gate"};
  EXPECT_EQ(records[0], header);
  for (const auto& record : records) EXPECT_EQ(record.size(), header.size());
  // Record 0 is the header, so record n holds the contact with the row id n + 1: record 3 is row
  // id 4, record 30 is row id 31.
  EXPECT_EQ(records[1][0], "2");
  EXPECT_EQ(records[1][8], "Zbyszek Wójcik");
  EXPECT_EQ(records[3][3], "Łukasz");
  // The hardest field for a CSV writer: a line break, quotes and a dash outside ASCII in one
  // value. It has to come back unchanged.
  EXPECT_EQ(records[3][10], "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\".");
  EXPECT_EQ(records[30][8], "Taxi Barbakan");
  EXPECT_EQ(records[30][15], "bramka-sms.example.pl");

  // The id column is put in front without being asked for, and the others follow in the order
  // given, not in that of the table. Blanks around a name do not count, and with a limit of 0 the
  // header line is still printed.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--columns", "Display,Cellphone", "--rows", "3"}, "id,Display,Cellphone\r\n3,Gosia Kowalczyk,'+48 512 908 331\r\n"},
      {{"--columns", " City ,Display", "--limit", "2"}, "id,City,Display\r\n2,Kraków,Zbyszek Wójcik\r\n3,Łódź,Gosia Kowalczyk\r\n"},
      {{"--columns", "Nick", "--limit", "0"}, "id,Nick\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"show", "profile/cnt.dtb", "--csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.status, 0) << Joined(args) << result.err;
    EXPECT_EQ(result.out, c.out) << Joined(args);
  }
}

// ---- show picks and profiles ------------------------------------------------------

TEST_F(WendaxProgram, ShowPicksRowsColumnsAndListsProfiles) {
  std::filesystem::create_directories(dir_.File("empty"));
  // Picks do not renumber: row id 3 stays "2 of 30". An unknown id or column ends in status 1,
  // since that depends on the file, while a word that is no id at all, or --rows for a directory,
  // is wrong usage with status 2.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // contained in stdout ("" for an empty stdout)
    std::string err;  // contained in stderr ("" for an empty stderr)
  } cases[] = {
      {{"show", "profile/cnt.dtb", "--rows", "3", "--columns", "Display,Cellphone"}, 0,
       "columns:      16 (2 shown)\n"
       "           8  text    0x1        \"Display\"\n"
       "           6  text    0x1        \"Cellphone\"\n"
       "row id 3 (2 of 30, document id 1073741827)\n"
       "    Display = \"Gosia Kowalczyk\"\n"
       "    Cellphone = \"+48 512 908 331\"\n",
       ""},
      {{"show", "profile/cnt.dtb", "--rows", "1073741855, 31", "--columns", "Display"}, 0,
       "row id 31 (30 of 30, document id 1073741855)\n    Display = \"Taxi Barbakan\"\n", ""},
      {{"show", "profile/cnt.dtb", "--rows", "99"}, 1, "", "wendax: show: --rows: profile/cnt.dtb has no row with the id 99\n"},
      {{"show", "profile/cnt.dtb", "--columns", "Display,Nope"}, 1, "",
       "wendax: show: --columns: profile/cnt.dtb has no column \"Nope\" (its columns: Net, UID, Status, Name, "},
      // Names as people type them: in any case, or with a slip.
      {{"show", "profile/cnt.dtb", "--rows", "3", "--columns", "display,CELLPHONE"}, 0,
       "    Display = \"Gosia Kowalczyk\"\n    Cellphone = \"+48 512 908 331\"\n", ""},
      {{"show", "profile/cnt.dtb", "--columns", "Dispaly"}, 1, "",
       "wendax: show: --columns: profile/cnt.dtb has no column \"Dispaly\"; did you mean Display? (its columns: "},
      {{"show", "profile/cnt.dtb", "--columns", "cellfone"}, 1, "", "; did you mean Cellphone? (its columns: "},
      {{"show", "profile/cnt.dtb", "--rows", "x"}, 2, "", "wendax: show: --rows: \"x\" is not a row id"},
      {{"show", "profile"}, 0,
       "profile:  profile\n"
       "  cfg.dtb  settings  1 row, 36 columns\n"
       "  cnt.dtb  contacts  30 rows, 16 columns\n"
       "backups:  0\n",
       ""},
      {{"show", "profile", "--csv"}, 0, "file,table,rows,columns\r\ncfg.dtb,settings,1,36\r\ncnt.dtb,contacts,30,16\r\n", ""},
      {{"show", "profile", "--rows", "2"}, 2, "", "wendax: show: --rows applies to a table file, not a profile directory"},
      {{"show", "empty"}, 1, "", "wendax: no profile in empty: it holds neither cfg.dtb nor cnt.dtb\n"},
  };
  for (const auto& c : cases) ExpectRun(Run(c.args), c.args, c.status, c.out, c.err);
  // --limit counts the rows shown.
  for (const char* limit : {"0", "2", "100"}) {
    const ProgramResult limited = Run({"show", "profile/cnt.dtb", "--limit", limit});
    ASSERT_EQ(limited.status, 0) << limited.err;
    // The limit is an upper bound: 0 and 2 give as many rows, 100 gives all 30. The line break in
    // the text counted keeps it to the start of a line.
    EXPECT_EQ(Count(limited.out, "\nrow id "), std::min<size_t>(std::stoul(limit), 30)) << limit;
  }
  const ProgramResult listed = Run({"show", "profile", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const nlohmann::json profile = nlohmann::json::parse(listed.out);
  // Settings come first and contacts second, as in the text listing.
  EXPECT_EQ(profile["tables"][1]["rows"], 30);
  EXPECT_EQ(profile["tables"][0]["columns"], 36);
  EXPECT_EQ(profile["backups"], 0);
}

// ---- restore ----------------------------------------------------------------------

TEST_F(WendaxProgram, RestoreListsBackupsNewestFirstAndPutsOneBackBackingUpTheCurrentFile) {
  const std::string original = File("profile/cnt.dtb");
  const ProgramResult none = Run({"restore", "--profile", "profile"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "no backups in profile\n");

  WriteChangedContacts("changed.xml");
  ASSERT_EQ(Run({"import", "changed.xml", "--profile", "profile", "--yes"}).status, 0);
  const std::string imported = File("profile/cnt.dtb");
  // If the import had left the table as it was, all the comparisons with original and imported
  // below would hold without proving anything, so the test ends here in that case.
  ASSERT_NE(imported, original);

  // The groups used later are 2 for the table, 3 for the number of rows and 4 for the file name.
  // The optional part at the end of the name is a counter after the time. A change of the groups
  // moves the indexes in the rest of the test.
  const std::regex line(R"(  (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  (contacts|settings)  +(\d+) rows?  (cnt\.dtb\.\d{8}-\d{6}(-\d+)?\.bak)\n)");
  const ProgramResult listed = Run({"restore", "--profile", "profile"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::smatch match;
  // The match refers to the text of listed.out, which has to live as long as match is read. The
  // backup's name is copied into a string of its own, because match is used again for the next
  // output.
  ASSERT_TRUE(std::regex_search(listed.out, match, line)) << listed.out;
  EXPECT_EQ(match[2], "contacts");
  // Thirty and not 31: the backup holds the table as it was before the import added a contact.
  EXPECT_EQ(match[3], "30");
  const std::string backup = match[4];
  EXPECT_EQ(File("profile/" + backup), original);
  EXPECT_EQ(listed.out.rfind("backups in profile, newest first:\n", 0), 0u);
  // What made it, as the import noted it.
  EXPECT_NE(listed.out.find(backup + "\n      made before: import of changed.xml: 1 updated, 29 unchanged, 1 added\n"),
            std::string::npos)
      << listed.out;

  // Each entry stops for another reason: no answer can be had, no such backup, a name that does
  // not tell the table, a file of another kind, a table of another kind, and no such profile. A
  // name outside the known pattern is accepted with --table, but its content is checked all the
  // same.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // contained in stderr
  } refused[] = {
      {{"restore", "--profile", "profile", backup}, 1, "the restore was not confirmed; nothing changed"},
      {{"restore", "--profile", "profile", "cnt.dtb.20000101-000000.bak", "--yes"}, 1,
       "restore: cnt.dtb.20000101-000000.bak is not a backup in profile (wendax restore --profile profile lists them)"},
      {{"restore", "--profile", "profile", "changed.xml", "--yes"}, 1,
       "restore: changed.xml is not a backup in profile, and its name does not tell which table it would replace: "
       "give --table settings or --table contacts"},
      {{"restore", "--profile", "profile", "changed.xml", "--table", "contacts", "--yes"}, 1,
       "wendax: changed.xml is not a table file; nothing changed\n"},
      // A copy of the settings is no contacts table.
      {{"restore", "--profile", "profile", "profile/cfg.dtb", "--table", "contacts", "--yes"}, 1,
       "restore: profile/cfg.dtb is no contacts table: it lacks the columns "},
      {{"restore", "--profile", "nowhere", "--yes"}, 1, "no profile directory nowhere"},
  };
  for (const auto& c : refused) {
    const ProgramResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Joined(c.args) << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << Joined(c.args) << result.err;
    // The table is compared after each refusal, so the case that went wrong is the one named.
    EXPECT_EQ(File("profile/cnt.dtb"), imported) << Joined(c.args);
  }
  // A damaged backup is refused before anything changes.
  WriteFile(dir_.File("profile/cnt.dtb.20000101-000000.bak"), "not a table file");
  // The name is the same that was refused as unknown above. Now the file exists, so the refusal
  // has to come from its content.
  const ProgramResult damaged = Run({"restore", "--profile", "profile", "cnt.dtb.20000101-000000.bak", "--yes"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "wendax: profile/cnt.dtb.20000101-000000.bak is not a table file; nothing changed\n");
  EXPECT_EQ(File("profile/cnt.dtb"), imported);
  // Taken away again, since the listing at the end expects exactly two backups.
  std::filesystem::remove(dir_.File("profile/cnt.dtb.20000101-000000.bak"));

  // Put back (answered on the terminal's behalf): the imported file is kept
  // as the newest backup.
  const ProgramResult yes = Run({"restore", "--profile", "profile", "profile/" + backup, "--yes"});
  ASSERT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(File("profile/cnt.dtb"), original);
  // The restore names the backup it made of the file it replaced. The name is taken from the
  // output, as a user would take it.
  ASSERT_TRUE(std::regex_search(yes.out, match, std::regex(R"(the file it replaced is kept as profile/(\S+)\n)")))
      << yes.out;
  const std::string kept = match[1];
  // The restore can itself be undone: the replaced table is kept whole under that name.
  EXPECT_EQ(File("profile/" + kept), imported);
  EXPECT_NE(yes.err.find("Put back profile/cnt.dtb from " + backup), std::string::npos) << yes.err;

  const ProgramResult again = Run({"restore", "--profile", "profile"});
  std::vector<std::string> names, rows;
  // The same pattern as above, now applied to each backup listed. The iterators point into
  // again.out, so the result is kept in a variable and not used as a temporary.
  for (std::sregex_iterator it(again.out.begin(), again.out.end(), line), end; it != end; ++it) {
    names.push_back((*it)[4]);
    rows.push_back((*it)[3]);
  }
  // Newest first: the file put aside by the restore, with the 31 contacts after the import, then
  // the one made by the import, with 30.
  EXPECT_EQ(names, (std::vector<std::string>{kept, backup}));
  EXPECT_EQ(rows, (std::vector<std::string>{"31", "30"}));
  const ProgramResult shown = Run({"show", "profile"});
  EXPECT_NE(shown.out.find("backups:  2 (wendax restore --profile profile lists them)\n"), std::string::npos);
}

// A copy of a table file that the user kept somewhere of their own is put
// back as a backup is: the current file backed up first, and the journal
// telling which copy replaced it.
TEST_F(WendaxProgram, RestorePutsBackACopyTheUserKept) {
  std::filesystem::create_directories(dir_.File("kopie zapasowe"));
  // The first copy's name begins with the table's file name, and that is enough to tell which
  // table it replaces. The second name tells nothing, so its run needs --table. Both have blanks
  // and Polish letters in their path.
  WriteFile(dir_.File("kopie zapasowe/cnt.dtb.grudzień"), File("profile/cnt.dtb"));
  WriteFile(dir_.File("kopie zapasowe/kontakty Łukasza.dtb"), File("profile/cnt.dtb"));
  const std::string kept = File("profile/cnt.dtb");
  WriteChangedContacts("changed.xml");
  ASSERT_EQ(Run({"import", "changed.xml", "--profile", "profile", "--yes"}).status, 0);
  const std::string imported = File("profile/cnt.dtb");

  // Told by its name, or by --table.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"restore", "--profile", "profile", "kopie zapasowe/cnt.dtb.grudzień", "--yes"},
        std::vector<std::string>{"restore", "--profile", "profile", "kopie zapasowe/kontakty Łukasza.dtb", "--table",
                                 "contacts", "--yes"}}) {
    // The first round has put the old contacts back. Writing the imported table again makes the
    // second round replace something as well.
    WriteFile(dir_.File("profile/cnt.dtb"), imported);
    const ProgramResult restored = Run(args);
    ASSERT_EQ(restored.status, 0) << Joined(args) << restored.err;
    EXPECT_EQ(File("profile/cnt.dtb"), kept) << Joined(args);
    // The path, fourth in the argument list, is repeated as the user typed it, in the message and
    // in the listing further down.
    EXPECT_NE(restored.out.find("restored profile/cnt.dtb from " + args[3] + " (30 rows); the file it replaced is "
                                "kept as profile/cnt.dtb."),
              std::string::npos)
        << restored.out;
    const ProgramResult listed = Run({"restore", "--profile", "profile"});
    EXPECT_NE(listed.out.find("      made before: restore from " + args[3] + " (30 rows)\n"), std::string::npos)
        << listed.out;
  }
  // Every backup the runs made, each noted once: the import's and the two
  // restores'.
  const ProgramResult listed = Run({"restore", "--profile", "profile"});
  // Counts the notes over all backups: one made by the import and one by each of the two restores.
  // A note attached to a wrong or a second backup would change the sum.
  size_t notes = 0;
  for (size_t at = listed.out.find("made before: "); at != std::string::npos;
       at = listed.out.find("made before: ", at + 1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 3u) << listed.out;
}

// ---- Progress -------------------------------------------------------------------------

TEST_F(WendaxProgram, ProgressNamesEveryPhaseOnATerminalOnlyAndLeavesNothingBehind) {
  WriteChangedContacts("changed.xml");
  // The terminal sequence that clears from the cursor to the end of the line. Together with a
  // carriage return it removes a progress line.
  const std::string erase = "\x1b[K";
  // Progress is switched off by --quiet alone; --verbose and --summary leave it on. The phases of
  // a real import show its order: the profile is locked before the table is read, and the backup
  // is made before the table is saved.
  const struct {
    std::vector<std::string> extra;
    bool progress;
    std::vector<std::string> phases;  // drawn, in this order
  } cases[] = {
      {{"--dry-run", "--summary"}, true,
       {"reading changed.xml", "checking changed.xml", "reading profile/cnt.dtb", "importing contacts: "}},
      {{"--dry-run", "--summary", "--quiet"}, false, {}},
      {{"--dry-run", "--summary", "--verbose"}, true, {"reading changed.xml", "importing contacts: "}},
      // A real import goes on to the save (answered by --yes, it locks the
      // profile before it reads the table).
      {{"--yes", "--summary"}, true,
       {"reading changed.xml", "checking changed.xml", "locking profile", "reading profile/cnt.dtb",
        "importing contacts: ", "backing up profile/cnt.dtb", "saving profile/cnt.dtb"}},
  };
  for (const auto& c : cases) {
    ProgramRun run;
    run.args = {Program(), "import", "changed.xml", "--profile", "profile"};
    run.args.insert(run.args.end(), c.extra.begin(), c.extra.end());
    run.directory = dir_.Path();
    run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
    // The kind of terminal is fixed, so the result does not depend on where the tests run.
    run.env["TERM"] = "xterm";
    const ProgramResult result = RunOnTerminal(run);
    ASSERT_EQ(result.status, 0) << Joined(run.args) << result.err;
    EXPECT_NE(result.out.find("contacts: 1 updated, 29 unchanged, 1 added\n"), std::string::npos) << result.out;
    if (!c.progress) {
      EXPECT_EQ(result.err.find('\r' + std::string("importing")), std::string::npos);
      EXPECT_EQ(result.err.find(erase), std::string::npos);
      continue;
    }
    // Each search begins where the phase before was found, which checks the order as well as the
    // presence. The carriage return in front means that the phase was drawn at the start of the
    // line.
    size_t at = 0;
    for (const std::string& phase : c.phases) {
      const size_t found = result.err.find("\r" + phase, at);
      EXPECT_NE(found, std::string::npos) << Joined(run.args) << ": " << phase << "\n" << result.err;
      if (found != std::string::npos) at = found;
    }
    const std::regex drawn("\rimporting contacts: (\\d+)/31 \\((\\d+)%\\)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.err, match, drawn)) << result.err;
    // The percentage is rounded down: 10 of 31 gives 1000 / 31 = 32.
    EXPECT_EQ(std::stoi(match[2]), std::stoi(match[1]) * 100 / 31);
    // Every line drawn erases what is left of the one before, the last is
    // erased at once; no blanks are left to stand for it.
    EXPECT_EQ(result.err.find("   "), std::string::npos) << result.err;
    // After the last phase there is one more erasing, and it has to follow a carriage return
    // directly. That is a line cleared and not drawn again, so the cursor is left on an empty
    // line.
    const size_t last = result.err.rfind(erase);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(result.err.compare(last - 1, 1 + erase.size(), "\r" + erase), 0) << result.err;
    // After it a carriage return may stand only before a line feed, where the terminal puts it. A
    // bare one would mean that something was drawn again later.
    EXPECT_TRUE(std::regex_search(result.err.substr(last + erase.size()), std::regex("^([^\r]|\r\n)*$")))
        << result.err;
  }
  // Not a terminal: no line drawn at all.
  const ProgramResult piped = Run({"import", "changed.xml", "--profile", "profile", "--dry-run", "--summary"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Without a terminal even a single carriage return would end up in log files, so none may be
  // there.
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

// ---- An import on a terminal --------------------------------------------------------

TEST_F(WendaxProgram, ImportShowsTheChangesThenAsksWithoutHoldingTheProfile) {
  WriteChangedContacts("changed.xml");
  const std::string before = File("profile/cnt.dtb");
  const std::string question = "Import? [t/y = yes, N = no] ";
  // One command for the three runs below. They differ in the answer and in what happens while the
  // question is open.
  ProgramRun run;
  run.args = {Program(), "import", "changed.xml", "--profile", "profile", "--summary"};
  run.directory = dir_.Path();
  run.env["WENDAX_SCRAMBLE_KEY"] = kKey;

  // Answered no: nothing changes. The changes were shown before the question.
  ProgramResult no = program_test::RunOnTerminalTalking(run, {{question, nullptr, "n\n"}});
  // Each exchange has the text to wait for, something to do before answering, here nothing, and
  // the answer.
  EXPECT_EQ(no.status, 1) << no.err;
  // Standard output is not on the terminal in these runs, so its lines end in LF and it holds the
  // report alone. Question, document details and the refusal are on the terminal, with CR LF.
  EXPECT_EQ(no.out, "import of changed.xml into profile/cnt.dtb\ncontacts: 1 updated, 29 unchanged, 1 added\n");
  EXPECT_NE(no.err.find("Import of contacts\r\n  Generated by: profile\r\n"), std::string::npos) << no.err;
  EXPECT_NE(no.err.find("wendax: the import was not confirmed; nothing changed\r\n"), std::string::npos) << no.err;
  EXPECT_EQ(File("profile/cnt.dtb"), before);
  EXPECT_TRUE(tool_test::Backups(dir_.File("profile")).empty());

  // Answered yes after a person's pause (long enough for a second to turn,
  // and with it anything that a load of the table makes of the clock):
  // saved, with a backup.
  const auto thinks = [] { std::this_thread::sleep_for(std::chrono::seconds(2)); };
  ProgramResult yes = program_test::RunOnTerminalTalking(run, {{question, thinks, "t\n"}});
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.out.find("contacts: 1 updated, 29 unchanged, 1 added\nsaved profile/cnt.dtb (the previous file is "
                         "kept as profile/cnt.dtb."),
            std::string::npos)
      << yes.out;
  // Two seconds between showing and saving must not be taken for a change of the table by someone
  // else. The one backup shows that the import did save.
  EXPECT_EQ(tool_test::Backups(dir_.File("profile")).size(), 1u);
  EXPECT_NE(File("profile/cnt.dtb"), before);

  // While the question is open another run changes the profile without
  // waiting for it; the answer then finds the table changed and saves
  // nothing.
  std::filesystem::remove(dir_.File("profile/cnt.dtb"));
  // The table is set back to its first state, but the backup of the run above stays in the profile
  // and is counted at the end.
  WriteFile(dir_.File("profile/cnt.dtb"), before);
  ProgramResult other;
  const auto meanwhile = [&] {
    // Started while the first run waits for its answer. It could not finish if that run held the
    // profile during the question, so its status of 0 is the proof that nothing is locked
    // meanwhile.
    other = Run({"import", "changed.xml", "--profile", "profile", "--yes", "-q"});
  };
  ProgramResult late = program_test::RunOnTerminalTalking(run, {{question, meanwhile, "t\n"}});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.err, "");
  const std::string changedByOther = File("profile/cnt.dtb");
  EXPECT_NE(changedByOther, before);
  // The changes shown to the person were worked out from a table that is no longer there. The yes
  // applies to that report, so the late run gives up and asks to be started again instead of
  // saving.
  EXPECT_EQ(late.status, 1) << late.err;
  EXPECT_NE(late.err.find("wendax: profile/cnt.dtb changed while the import was waiting for the answer (another "
                          "program saved it); nothing changed: run the import again\r\n"),
            std::string::npos)
      << late.err;
  EXPECT_EQ(File("profile/cnt.dtb"), changedByOther);
  // The run that gave up has made no backup either.
  EXPECT_EQ(tool_test::Backups(dir_.File("profile")).size(), 2u);  // the first answer's and the other run's
}

// A report longer than the screen is shown through the person's pager before
// the question, so that its start does not scroll away above it.
TEST_F(WendaxProgram, AReportLongerThanTheScreenGoesThroughThePagerBeforeTheQuestion) {
  WriteChangedContacts("changed.xml");
  const std::string question = "Import? [t/y = yes, N = no] ";
  ProgramRun run;
  run.args = {Program(), "import", "changed.xml", "--profile", "profile"};
  run.directory = dir_.Path();
  run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
  run.env["PAGER"] = "sed 's/^/stronami| /'";
  run.outputOnTerminal = true;
  // Six lines are fewer than the report has. The pager is of use only if standard output is on the
  // terminal too, hence the setting above.
  run.terminalRows = 6;
  const std::string paged = "stronami| import of changed.xml into profile/cnt.dtb\r\n";

  ProgramResult small = program_test::RunOnTerminalTalking(run, {{question, nullptr, "n\n"}});
  EXPECT_EQ(small.status, 1) << small.err;
  const size_t shown = small.err.find(paged);
  ASSERT_NE(shown, std::string::npos) << small.err;
  // The paged report has to come first, as its whole point is to be read before the answer is
  // given.
  EXPECT_LT(shown, small.err.find(question)) << small.err;
  EXPECT_NE(small.err.find("stronami| contacts: 1 updated, 29 unchanged, 1 added\r\n"), std::string::npos)
      << small.err;

  // A screen that holds the report, --no-pager, or --yes (no question):
  // the report as it is.
  run.terminalRows = 100;
  ProgramResult large = program_test::RunOnTerminalTalking(run, {{question, nullptr, "n\n"}});
  // The screen is made small again, so that in the next two runs the option is the reason for
  // doing without the pager and not the size.
  run.terminalRows = 6;
  run.args.push_back("--no-pager");
  ProgramResult unpaged = program_test::RunOnTerminalTalking(run, {{question, nullptr, "n\n"}});
  // Replaces --no-pager, the last argument, by --yes. No exchange is given to that run, since it
  // asks nothing.
  run.args.back() = "--yes";
  ProgramResult yes = program_test::RunOnTerminalTalking(run, {});
  for (const ProgramResult* result : {&large, &unpaged, &yes}) {
    EXPECT_EQ(result->err.find("stronami|"), std::string::npos) << result->err;
    EXPECT_NE(result->err.find("contacts: 1 updated, 29 unchanged, 1 added\r\n"), std::string::npos)
        << result->err;
  }
  EXPECT_EQ(yes.status, 0) << yes.err;
}

// ---- Standard input, one-table profiles, refusals foreseen ------------------------------

TEST_F(WendaxProgram, StandardInputOneTableProfilesAndForeseenRefusals) {
  WriteChangedContacts("changed.xml");
  const std::string document = File("changed.xml");
  const std::string table = File("profile/cnt.dtb");
  std::filesystem::create_directories(dir_.File("contactsonly"));
  // A profile with the contacts table alone. The empty directory beside it is no profile at all,
  // and the two must be told apart in the messages.
  WriteFile(dir_.File("contactsonly/cnt.dtb"), table);
  std::filesystem::create_directories(dir_.File("empty"));
  ASSERT_EQ(Run({"export", "settings", "--profile", "profile", "-o", "s.xml"}).status, 0);
  std::string settings = ReplaceOnce(File("s.xml"), ">k0t w butach!<", ">nowe<");
  // The changed settings differ in the password alone, so an import without the key has to refuse.
  // The plain s.xml serves for the profile that has no settings table.
  WriteFile(dir_.File("pass.xml"), settings);
  const std::string keyRefusal =
      "wendax: the document sets scrambled columns (Pass) and no scramble key was given (--scramble-key or "
      "WENDAX_SCRAMBLE_KEY), so the import refuses to save; nothing changed\n";
  // When the document comes from standard input, that input is used up and cannot give an answer,
  // so without --yes or --dry-run the answer is no. A dry run that foresees a refusal prints the
  // same report, message and status as the real import beside it.
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;  // contained in stdout ("" for an empty stdout)
    std::string err;  // contained in stderr ("" for an empty stderr)
  } cases[] = {
      {{"import", "-", "--profile", "profile", "--dry-run", "--summary"}, document, 0,
       "dry run: import of standard input into profile/cnt.dtb\ncontacts: 1 updated, 29 unchanged, 1 added\n",
       "Import? yes (--dry-run)\n"},
      // The input held the document: no answer can come from there.
      {{"import", "-", "--profile", "profile", "--summary"}, document, 1, "contacts: 1 updated",
       "wendax: standard input held the document, so no answer can be read there; the answer is no (--yes "
       "answers yes)\nwendax: the import was not confirmed; nothing changed\n"},
      {{"import", "-", "--profile", "profile"}, "", 1, "", "wendax: cannot import standard input: it is empty; nothing changed\n"},
      {{"show", "-", "--rows", "3", "--columns", "Display", "--csv"}, table, 0, "id,Display\r\n3,Gosia Kowalczyk\r\n", ""},
      {{"show", "-", "--limit", "0"}, table, 0, "file:         standard input\n", ""},
      {{"show", "-"}, "not a table", 1, "", "wendax: standard input is not a table file\n"},
      // A profile of contacts alone is exported, imported and shown.
      {{"import", "changed.xml", "--profile", "contactsonly", "--dry-run", "--summary"}, "", 0,
       "contacts: 1 updated, 29 unchanged, 1 added\n", "Import? yes (--dry-run)\n"},
      {{"export", "contacts", "--profile", "contactsonly", "-o", "only.xml"}, "", 0, "wrote only.xml: 30 contacts", ""},
      {{"show", "contactsonly"}, "", 0, "  cfg.dtb  settings  missing\n  cnt.dtb  contacts  30 rows, 16 columns\n", ""},
      {{"import", "s.xml", "--profile", "contactsonly", "--yes"}, "", 1, "",
       "wendax: no settings table in contactsonly: contactsonly/cfg.dtb does not exist\n"},
      {{"import", "changed.xml", "--profile", "empty", "--yes"}, "", 1, "",
       "wendax: no profile in empty: it holds neither cfg.dtb nor cnt.dtb\n"},
      {{"restore", "--profile", "empty"}, "", 1, "", "wendax: no profile in empty: it holds neither cfg.dtb nor cnt.dtb\n"},
      // A dry run that foresees a refusal ends as the import would.
      {{"import", "pass.xml", "--profile", "profile", "--dry-run", "--scramble-key", ""}, "", 1, "  Pass: (scrambled value changes)\n",
       keyRefusal},
      {{"import", "pass.xml", "--profile", "profile", "--yes", "--scramble-key", ""}, "", 1, "  Pass: (scrambled value changes)\n",
       keyRefusal},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.args, c.input);
    ExpectRun(result, c.args, c.status, c.out, c.err);
    if (c.status != 0) {
      // ExpectRun accepts further text around the expected one. Counting the program's own prefix
      // makes sure that a failed run gives no message beyond those in the table, where one case
      // has two.
      EXPECT_EQ(Count(result.err, "wendax: "), c.err.empty() ? 0u : Count(c.err, "wendax: "));
    }
  }
  // No case may have changed a table, the successful dry runs and exports included. The checks
  // after it also exclude things made in passing: a settings file, a lock in the empty directory,
  // a backup.
  EXPECT_EQ(File("profile/cnt.dtb"), table);
  EXPECT_EQ(File("contactsonly/cnt.dtb"), table);
  EXPECT_FALSE(Exists("contactsonly/cfg.dtb"));
  EXPECT_FALSE(Exists("empty/wendax.lock"));
  EXPECT_TRUE(tool_test::Backups(dir_.File("profile")).empty());
}

// Two profiles that share their contacts through a hard link: a save gives
// one name a new file, so it is refused unless --break-links says that only
// this name is to get it. A symbolic link is followed, and the file it
// leads to replaced.
TEST_F(WendaxProgram, TablesSharedThroughHardLinksAreNotSplitSilently) {
  namespace fs = std::filesystem;
  WriteChangedContacts("changed.xml");
  const std::string original = File("profile/cnt.dtb");
  const std::string other = "profil Łucji";
  fs::create_directories(dir_.File(other));
  // The second profile gets a settings table of its own and shares just the contacts, as one file
  // with two names.
  fs::copy_file(dir_.File("profile/cfg.dtb"), dir_.File(other + "/cfg.dtb"));
  fs::create_hard_link(dir_.File("profile/cnt.dtb"), dir_.File(other + "/cnt.dtb"));

  const std::string refusal =
      "wendax: cannot import changed.xml: profile/cnt.dtb has 2 names (hard links); replacing it would leave the "
      "others with the old table; nothing changed (--break-links replaces this name only)\n";
  // The refusal is the same with and without --yes: it comes before the question, so nobody is
  // asked to confirm what will not be done.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"import", "changed.xml", "--profile", "profile", "--yes"},
                                                std::vector<std::string>{"import", "changed.xml", "--profile", "profile"}}) {
    const ProgramResult refused = Run(args);
    EXPECT_EQ(refused.status, 1) << Joined(args);
    EXPECT_EQ(refused.err, refusal) << Joined(args);
  }
  const ProgramResult dry = Run({"import", "changed.xml", "--profile", "profile", "--dry-run", "--summary"});
  // A dry run replaces no file, so the links do not stop it. It ends with 0 and tells in a note
  // what the import would do.
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("note: profile/cnt.dtb has 2 names (hard links); the import refuses to replace it unless "
                         "--break-links is given (this name only)\n"),
            std::string::npos)
      << dry.out;
  EXPECT_EQ(File("profile/cnt.dtb"), original);
  EXPECT_EQ(File(other + "/cnt.dtb"), original);
  EXPECT_TRUE(tool_test::Backups(dir_.File("profile")).empty());

  // This name only: the other profile keeps the old table.
  const ProgramResult broken = Run({"import", "changed.xml", "--profile", "profile", "--yes", "--break-links"});
  ASSERT_EQ(broken.status, 0) << broken.err;
  const std::string imported = File("profile/cnt.dtb");
  EXPECT_NE(imported, original);
  // The import has given the first name a new file, and the second name still leads to the old one
  // with the old contacts.
  EXPECT_EQ(File(other + "/cnt.dtb"), original);
  const std::vector<std::string> backups = tool_test::Backups(dir_.File("profile"));
  ASSERT_EQ(backups.size(), 1u);

  // A restore likewise, with the profiles sharing the imported table again.
  fs::remove(dir_.File(other + "/cnt.dtb"));
  // The names were separated by the import above, so they are joined again; otherwise the restore
  // would meet a file with one name and have nothing to refuse.
  fs::create_hard_link(dir_.File("profile/cnt.dtb"), dir_.File(other + "/cnt.dtb"));
  const ProgramResult restoreRefused = Run({"restore", "--profile", "profile", backups.front(), "--yes"});
  EXPECT_EQ(restoreRefused.status, 1);
  EXPECT_EQ(restoreRefused.err, "wendax: cannot restore " + backups.front() +
                                    ": profile/cnt.dtb has 2 names (hard links); replacing it would leave the others "
                                    "with the old table; nothing changed (--break-links replaces this name only)\n");
  EXPECT_EQ(File("profile/cnt.dtb"), imported);
  EXPECT_EQ(File(other + "/cnt.dtb"), imported);
  // The backup is made as part of replacing, so after a refusal there is still just the one from
  // the import.
  EXPECT_EQ(tool_test::Backups(dir_.File("profile")).size(), 1u);
  const ProgramResult restored = Run({"restore", "--profile", "profile", backups.front(), "--yes", "--break-links"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(File("profile/cnt.dtb"), original);
  EXPECT_EQ(File(other + "/cnt.dtb"), imported);

  // A symbolic link to a table of one name: the file it leads to is
  // replaced, and the link stays.
  const std::string linked = "profil z łączem";
  fs::create_directories(dir_.File(linked));
  fs::copy_file(dir_.File("profile/cfg.dtb"), dir_.File(linked + "/cfg.dtb"));
  // The target of a symbolic link is read from the directory the link is in, not from where the
  // test runs, hence the step up.
  fs::create_symlink("../profile/cnt.dtb", dir_.File(linked + "/cnt.dtb"));
  const ProgramResult throughLink = Run({"import", "changed.xml", "--profile", linked, "--yes"});
  ASSERT_EQ(throughLink.status, 0) << throughLink.err;
  // Had the new table been put in the place of the link, the link would be gone and
  // profile/cnt.dtb still the old file. The other profile, which shares nothing now, keeps its
  // table.
  EXPECT_TRUE(fs::is_symlink(dir_.File(linked + "/cnt.dtb")));
  EXPECT_NE(File("profile/cnt.dtb"), original);
  EXPECT_EQ(File(other + "/cnt.dtb"), imported);
}

// The command line of the test's one running child (its arguments joined by
// blanks), as every user of the computer can read it.
std::string ChildCommandLine() {
  // Each running process has a directory under /proc named by its number. The search goes through
  // them for the one whose parent is this test, and takes the first it finds, so one child at a
  // time is assumed.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;  // not a process
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // The second field is the program's name in brackets, which may hold blanks and brackets
    // itself, so the end is looked for from the back. In "812 (wendax) S 640" the bracket is at
    // 11, and four characters on, at 15, the parent's number begins.
    const size_t end = stat.rfind(") ");
    if (stat.empty() || end == std::string::npos) continue;
    // After the name: the state, then the parent's id.
    if (std::atol(stat.c_str() + end + 4) != static_cast<long>(getpid())) continue;
    // The arguments are kept with a zero byte after each, the last included. As blanks they make
    // one readable line that can be searched for several arguments at once.
    std::string line = ReadFile(entry.path().string() + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
  }
  return "";
}

// A key given on the command line is gone from it while the run waits for
// its answer; a key asked for on the terminal is never shown there.
TEST_F(WendaxProgram, TheKeyIsNeitherLeftOnTheCommandLineNorShownOnTheTerminal) {
  WriteChangedContacts("changed.xml");
  const std::string question = "Import? [t/y = yes, N = no] ";
  // The key can be a word of its own or hang on the option after an equals sign. The two stand
  // differently on the command line, and both have to be blotted out.
  for (const std::vector<std::string>& given : {std::vector<std::string>{"--scramble-key", kKey},
                                                std::vector<std::string>{"--scramble-key=" + kKey}}) {
    ProgramRun run;
    run.args = {Program(), "import", "changed.xml", "--profile", "profile", "--summary"};
    run.args.insert(run.args.end(), given.begin(), given.end());
    run.directory = dir_.Path();
    // Without a key in the environment the one on the command line is the one used.
    run.unset = {"WENDAX_SCRAMBLE_KEY"};
    std::string commandLine;
    // The command line is read while the question is open, when the run has long taken its key and
    // would leave it visible for as long as the person thinks.
    const ProgramResult waited =
        program_test::RunOnTerminalTalking(run, {{question, [&] { commandLine = ChildCommandLine(); }, "n\n"}});
    EXPECT_EQ(waited.status, 1) << waited.err;
    // The option's name remains, with the arguments before it as they were. That also shows that
    // the line read is the one of the right process, so the absence of the key means something.
    EXPECT_NE(commandLine.find(" import changed.xml --profile profile --summary --scramble-key"), std::string::npos)
        << commandLine;
    EXPECT_EQ(commandLine.find(kKey), std::string::npos) << commandLine;
    EXPECT_EQ(Count(waited.err, "other users of this computer can read the scramble key"), 1u) << waited.err;
  }

  ProgramRun asked;
  asked.args = {Program(), "show", "profile/cfg.dtb", "--show-secrets", "--ask-scramble-key"};
  asked.directory = dir_.Path();
  asked.unset = {"WENDAX_SCRAMBLE_KEY"};
  // The key is typed at the prompt like an answer. That the password can then be shown proves that
  // it arrived, and the terminal's text must not hold it, as it would if typing were echoed.
  const ProgramResult typed =
      program_test::RunOnTerminalTalking(asked, {{"scramble key (not shown): ", nullptr, kKey + "\n"}});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_NE(typed.out.find("    Pass = \"k0t w butach!\"\n"), std::string::npos) << typed.out;
  EXPECT_EQ(typed.err.find(kKey), std::string::npos) << typed.err;
  // With no run going on there is no child left, which also means that the helper does not find
  // just anything.
  EXPECT_EQ(ChildCommandLine(), "");
}

TEST_F(WendaxProgram, ProfileListingNamesTemporaryFilesThatStoppedSavesLeft) {
  WriteFile(dir_.File("profile/cnt.dtb_.tmp"), "part of a table");
  WriteFile(dir_.File("profile/cfg.dtb.20261215-031500.bak_.tmp"), "part of a backup");
  const ProgramResult shown = Run({"show", "profile"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The names are sorted, so the settings' file comes first although it was written second.
  // Neither counts as a backup, even though one has .bak in its name.
  EXPECT_NE(shown.out.find("backups:  0\nleft over: cfg.dtb.20261215-031500.bak_.tmp, cnt.dtb_.tmp (temporary files "
                           "of saves that were stopped;"),
            std::string::npos)
      << shown.out;
  const ProgramResult json = Run({"show", "profile", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["temporaryFiles"],
            nlohmann::json::parse(R"(["cfg.dtb.20261215-031500.bak_.tmp", "cnt.dtb_.tmp"])"));
  std::filesystem::remove(dir_.File("profile/cnt.dtb_.tmp"));
  std::filesystem::remove(dir_.File("profile/cfg.dtb.20261215-031500.bak_.tmp"));
  // Once the files are gone the line is gone too; it is not printed with an empty list.
  EXPECT_EQ(Run({"show", "profile"}).out.find("left over"), std::string::npos);
}

TEST_F(WendaxProgram, LeftoversOfStoppedSavesOfATableAreListedAndTheNextSaveOfItRemovesThem) {
  // What killed saves leave: part of the table under either temporary name;
  // beside them a stopped save of the other table, and files of other
  // programs that only look alike.
  const std::string part = File("profile/cnt.dtb").substr(0, 300);
  // Two belong to the contacts table, with and without a random part in the name, and one to the
  // settings.
  for (const char* name : {"cnt.dtb_.tmp", "cnt.dtb_.QhQAGRHY.tmp", "cfg.dtb_.Xy12Ab34.tmp"}) {
    WriteFile(dir_.File(std::string("profile/") + name), part);
  }
  // Each misses the pattern in one place: a letter in front of the table's name, another ending,
  // and the name of another file.
  for (const char* name : {"xcnt.dtb_.AB.tmp", "cnt.dtb_.tmp.txt", "notatki Łucji.txt_.tmp"}) {
    WriteFile(dir_.File(std::string("profile/") + name), "cudze");
  }
  const ProgramResult before = Run({"show", "profile"});
  ASSERT_EQ(before.status, 0) << before.err;
  // Sorted by bytes, so the capital Q comes before the small t.
  EXPECT_NE(before.out.find("left over: cfg.dtb_.Xy12Ab34.tmp, cnt.dtb_.QhQAGRHY.tmp, cnt.dtb_.tmp (temporary files "
                            "of saves that were stopped;"),
            std::string::npos)
      << before.out;

  WriteChangedContacts("changed.xml");
  const ProgramResult imported = Run({"import", "changed.xml", "--profile", "profile", "--yes"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // A save of the contacts clears away both forms of leftover of that table. The settings'
  // leftover stays, because another run may be saving that table, and the files of other programs
  // stay as they were.
  EXPECT_FALSE(Exists("profile/cnt.dtb_.tmp"));
  EXPECT_FALSE(Exists("profile/cnt.dtb_.QhQAGRHY.tmp"));
  EXPECT_EQ(File("profile/cfg.dtb_.Xy12Ab34.tmp"), part);
  for (const char* name : {"xcnt.dtb_.AB.tmp", "cnt.dtb_.tmp.txt", "notatki Łucji.txt_.tmp"}) {
    EXPECT_EQ(File(std::string("profile/") + name), "cudze") << name;
  }
  const ProgramResult after = Run({"show", "profile", "--json"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(nlohmann::json::parse(after.out)["temporaryFiles"], nlohmann::json::parse(R"(["cfg.dtb_.Xy12Ab34.tmp"])"));
}

TEST_F(WendaxProgram, ShowGivesTheSystemsReasonWhenATableFileCannotBeRead) {
  if (ProgramWithFaults().empty()) GTEST_SKIP() << "this build has no fault switch (WENDAX_FAULT_INJECTION=OFF)";
  // The system refuses the first open of a file (a table file the user may
  // not read; a test run as root reads every file, so the refusal is the
  // fault switch's).
  const struct {
    // For a profile the first file opened is the settings table, so that is the name in the
    // message; for a single table it is the file asked for.
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"show", "profile/cnt.dtb"}, "wendax: cannot read profile/cnt.dtb: Permission denied\n"},
      {{"show", "profile/cnt.dtb", "--json"}, "wendax: cannot read profile/cnt.dtb: Permission denied\n"},
      {{"show", "profile"}, "wendax: cannot read profile/cfg.dtb: Permission denied\n"},
  };
  for (const auto& c : cases) {
    ProgramResult result;
    // A run that opens nothing would make the checks below meaningless, so it ends the test.
    ASSERT_TRUE(RunFaulted(c.args, "", "open", 1, "eacces", result)) << Joined(c.args) << ": no open to refuse";
    EXPECT_EQ(result.status, 1) << Joined(c.args);
    EXPECT_EQ(result.err, c.err) << Joined(c.args);
  }
}

TEST_F(WendaxProgram, AnInputOrAPathThatCannotBeReadFailsWithTheSystemsReasonAndChangesNothing) {
  if (ProgramWithFaults().empty()) GTEST_SKIP() << "this build has no fault switch (WENDAX_FAULT_INJECTION=OFF)";
  // Written to standard output, so that the bytes can be given back on standard input and also
  // saved under a name with Polish letters.
  const ProgramResult exported = Run({"export", "contacts", "--profile", "profile", "-o", "-"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string xml = exported.out;
  WriteFile(dir_.File("kontakty-Łódź.xml"), xml);
  const std::string csv = "id,Display,City\r\n3,Gosia Kowalczyk,Kraków\r\n4,Łukasz Żółkiewski,Gdańsk\r\n";
  const std::string before = File("profile/cnt.dtb");
  // A read of standard input that fails is no end of the document: the
  // second read of a CSV (its first block came well), the first of a
  // document; the failed call of each path is its first look at it.
  const struct {
    // The call and its number say where the fault strikes. When the document comes from standard
    // input, the first path looked at is the profile's directory, so a failing first stat blames
    // that; with a named document it blames the document.
    std::vector<std::string> args;
    std::string input;
    const char* call;
    int nth;
    std::string err;
  } cases[] = {
      {{"import", "-", "--profile", "profile", "--yes", "--format", "csv"}, csv, "read stdin", 2,
       "wendax: cannot read standard input: Input/output error; nothing changed\n"},
      {{"import", "-", "--profile", "profile", "--yes"}, xml, "read stdin", 1,
       "wendax: cannot read standard input: Input/output error; nothing changed\n"},
      {{"show", "-"}, "", "read stdin", 1, "wendax: cannot read standard input: Input/output error\n"},
      {{"import", "kontakty-Łódź.xml", "--profile", "profile", "--yes"}, "", "stat", 1,
       "wendax: cannot read kontakty-Łódź.xml: Input/output error\n"},
      {{"show", "kontakty-Łódź.xml"}, "", "stat", 1, "wendax: cannot read kontakty-Łódź.xml: Input/output error\n"},
      {{"import", "-", "--profile", "profile", "--yes"}, xml, "stat", 1,
       "wendax: cannot read the profile directory profile: Input/output error\n"},
      {{"export", "contacts", "--profile", "profile", "-o", "wynik.xml"}, "", "stat", 1,
       "wendax: cannot read the profile directory profile: Input/output error\n"},
      {{"restore", "--profile", "profile"}, "", "stat", 1,
       "wendax: cannot read the profile directory profile: Input/output error\n"},
  };
  for (const auto& c : cases) {
    ProgramResult result;
    // The kind eio is the system's input/output error, and the message must give that reason. To
    // treat the failed read as the end of the input would import half a document.
    ASSERT_TRUE(RunFaulted(c.args, c.input, c.call, c.nth, "eio", result)) << Joined(c.args) << ": no " << c.call;
    EXPECT_EQ(result.status, 1) << Joined(c.args);
    EXPECT_EQ(result.err, c.err) << Joined(c.args);
    // For the CSV the first block had already been read well, and still none of its rows may have
    // reached the table.
    EXPECT_EQ(File("profile/cnt.dtb"), before) << Joined(c.args);
  }
  EXPECT_FALSE(Exists("wynik.xml"));
}

TEST_F(WendaxProgram, ABackupThatCannotBeLookedAtIsNeverTakenForNone) {
  if (ProgramWithFaults().empty()) GTEST_SKIP() << "this build has no fault switch (WENDAX_FAULT_INJECTION=OFF)";
  WriteChangedContacts("zmienione.xml");
  ASSERT_EQ(Run({"import", "zmienione.xml", "--profile", "profile", "--yes"}).status, 0);
  std::string backup;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.File("profile"))) {
    const std::string name = entry.path().filename().string();
    // One import has been made, so the directory holds one backup, and the loop finds it whatever
    // its time stamp.
    if (name.find(".bak") != std::string::npos) backup = name;
  }
  ASSERT_FALSE(backup.empty());
  // Every look at a name of the profile fails in turn: the restore either
  // goes as without the fault or names the system's reason.
  const std::vector<std::string> args = {"restore", "--profile", "profile", backup, "--yes"};
  const std::string before = File("profile/cnt.dtb");
  // A copy of the whole profile with its backup, from which each round below starts.
  std::filesystem::copy(dir_.File("profile"), dir_.File("saved"), std::filesystem::copy_options::recursive);
  int looks = 0;
  for (int at = 1; at < 200; ++at) {
    std::string called;
    const ProgramResult result = RunWithFault(args, "", at, "eio", called);
    // The run has fewer calls than at, so each of its calls has had its turn.
    if (called.empty()) break;
    if (called == "stat") {
      ++looks;
      // Not each look is vital, and a run may well succeed without one. If it fails, it must give
      // the system's reason and must not say that there is no such backup, which would send the
      // user looking in the wrong place.
      if (result.status != 0) {
        EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << at << ": " << result.err;
        EXPECT_EQ(result.err.find("is not a backup"), std::string::npos) << at << ": " << result.err;
        EXPECT_EQ(File("profile/cnt.dtb"), before) << at;
      }
    }
    // The next run starts from the same profile (a restore adds a backup).
    std::filesystem::remove_all(dir_.File("profile"));
    // A restore that went through has changed the table and added a backup, so the profile is
    // thrown away and copied anew.
    std::filesystem::copy(dir_.File("saved"), dir_.File("profile"), std::filesystem::copy_options::recursive);
  }
  // Makes sure that the loop has tested something: the restore looks at two names at least.
  EXPECT_GE(looks, 2);
}

TEST_F(WendaxProgram, ADirectoryGivenAsStandardInputIsNoEmptyDocument) {
  const std::string before = File("profile/cnt.dtb");
  ProgramRun run;
  // The shell opens the profile's directory as standard input. Opening succeeds and the first read
  // fails, so the program has to tell an error from an input that is merely empty.
  run.args = {"/bin/sh", "-c", "exec \"$0\" import - --profile profile --yes < profile", Program()};
  run.directory = dir_.Path();
  run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "wendax: cannot read standard input: Is a directory; nothing changed\n");
  EXPECT_EQ(File("profile/cnt.dtb"), before);
}

// ---- No secret left behind --------------------------------------------------------

#ifndef _WIN32
// What is in directory (and below), by path relative to it.
std::vector<std::string> Entries(const std::string& directory) {
  // Sorted because the order in which a directory is listed is not fixed, and the tests compare
  // the complete list.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(std::filesystem::relative(entry.path(), directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The number of a process that has ended.
pid_t EndedProcess() {
  // The child ends at once with _exit, so that nothing of the test's own clean-up runs twice.
  // Waiting for it matters: until then its number still belongs to an entry in the process table
  // and would count as running.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Adds a temporary folder of the test's own, so that what the program leaves there can be listed
// completely. Most tests kill or disturb the program at its first file call, then at the second
// and so on, and look at the folder after each run.
class WendaxScratch : public WendaxProgram {
 protected:
  void SetUp() override {
    // Without the fault switch no run could be stopped at a chosen call. Skipping in SetUp skips
    // the test body too.
    if (ProgramWithFaults().empty()) GTEST_SKIP() << "this build has no fault switch (WENDAX_FAULT_INJECTION=OFF)";
    WendaxProgram::SetUp();
    std::filesystem::create_directories(temporary_);
  }

  // Runs the program with the fault switch, the sample's key and TMPDIR in
  // a folder of the test's own; fault "" for none.
  ProgramResult RunFaulted(const std::vector<std::string>& args, const std::string& fault,
                           const std::string& input = "") {
    // Takes the place of the base class's function of the same name within this class. It wants
    // the fault ready made, such as 5:kill, and leaves the log for the caller to read; an empty
    // log afterwards means that the run ended before that call.
    std::filesystem::remove(hit_);
    ProgramRun run;
    run.args = {ProgramWithFaults()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.directory = dir_.Path();
    run.env["WENDAX_SCRAMBLE_KEY"] = kKey;
    run.env["TMPDIR"] = temporary_;
    if (!fault.empty()) {
      run.env["WENDAX_FAULT"] = fault;
      run.env["WENDAX_FAULT_LOG"] = hit_;
    }
    run.input = input;
    return RunProgram(run);
  }

  // Whether some file of the test (the temporary folder included) holds
  // the sample's password in the clear.
  std::vector<std::string> FilesWithThePassword() const {
    // Returns the paths and not just yes or no, so that a failure names the file. The sample's own
    // tables are searched as well: they hold the password scrambled and so do not count.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
      if (entry.is_regular_file() && ReadFile(entry.path().string()).find("k0t w butach!") != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  // Can be built from dir_ here, since members of the base class exist before those of this one.
  // Blanks and a Polish letter in the name are part of the test.
  const std::string temporary_ = dir_.File("tymczasowe pliki Łucji");
  const std::string hit_ = dir_.File("hit");
  // What the names of the program's scratch directories begin with: its name and the user's
  // number. The number of the process follows.
  const std::string own_ = "wendax-" + std::to_string(geteuid()) + "-";
};

TEST_F(WendaxScratch, DocumentOnStandardOutputNeverTouchesTheDisk) {
  const std::vector<std::string> args = {"export", "settings", "--profile", "profile", "-o", "-", "-q"};
  // Killed before each of its file calls in turn, up to the run that ends
  // on its own: nothing is ever in the temporary folder, and no file holds
  // the password.
  bool finished = false;
  // Each round stops the run one call later. The first round in which no call is hit is the
  // complete run, and it ends the loop; the limit keeps a program that makes ever more calls from
  // running on.
  for (int call = 1; call < 1000 && !finished; ++call) {
    const ProgramResult result = RunFaulted(args, std::to_string(call) + ":kill");
    finished = ReadFile(hit_).empty();
    SCOPED_TRACE("killed at file call " + std::to_string(call) + ": " + ReadFile(hit_));
    EXPECT_EQ(Entries(temporary_), std::vector<std::string>{});
    EXPECT_EQ(FilesWithThePassword(), std::vector<std::string>{});
    if (finished) {
      // The last run is not disturbed, so it must deliver the document with the password.
      // Otherwise finding no trace on the disk would prove nothing.
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.out.find("<cell name=\"Pass\">k0t w butach!</cell>"), std::string::npos);
    }
  }
  EXPECT_TRUE(finished);
}

TEST_F(WendaxScratch, ScratchCopiesOfKilledRunsAreRemovedByTheNextRunAndNoOthers) {
  const std::string table = File("profile/cfg.dtb");
  const std::string ended = std::to_string(EndedProcess());
  // Makes a directory like one a killed run leaves, with a table in it. The mode is set at the end
  // with chmod, because the one given at creation would be narrowed by the umask.
  const auto made = [this](const std::string& name, mode_t mode) {
    const std::string path = temporary_ + "/" + name;
    std::filesystem::create_directory(path);
    WriteFile(path + "/table.dtb", "hasło: k0t w butach!");
    chmod(path.c_str(), mode);
    return path;
  };
  // What a killed run of this user left, and what is not that.
  made(own_ + ended, 0700);
  made(own_ + ended + ".1", 0700);
  // The parent of the test is certainly running, so its number stands for a run that is still at
  // work and needs its copy.
  made(own_ + std::to_string(getppid()), 0700);                    // a run that still runs
  made(own_ + ended + "0", 0755);                                  // others may enter it
  // From here on each differs from a leftover in one point: the user's number in the name, the
  // name itself, and then the owner.
  made("wendax-" + std::to_string(geteuid() + 1) + "-" + ended, 0700);  // another user's number
  made("notatki", 0700);
  if (geteuid() == 0) {  // a directory of another user under this user's name
    // Only root can give a directory away, so the case is tried just when the test runs as root.
    ASSERT_EQ(chown(made(own_ + ended + "1", 0700).c_str(), 65534, 65534), 0);
  }
  // Named like a leftover but leading to the profile. If it were followed, the clean-up would
  // delete the user's tables, which the last check of the test excludes.
  std::filesystem::create_directory_symlink(dir_.File("profile"), temporary_ + "/" + own_ + ended + "2");
  std::vector<std::string> kept = Entries(temporary_);
  const auto gone = [&](const std::string& name) {
    // Strikes a directory and what is below it from the list. The character after the name has to
    // be a slash or the end, or the number 812 would also strike 8120 and 812.1, which are other
    // directories.
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const std::string& entry) { return entry.rfind(name, 0) == 0 && (entry.size() == name.size() || entry[name.size()] == '/'); }),
               kept.end());
  };
  gone(own_ + ended);
  gone(own_ + ended + ".1");

  // Shows a table from standard input, the kind of run that makes a scratch copy and so comes to
  // clear up old ones. Afterwards its own copy has to be gone as well, since the list is compared
  // as a whole.
  const ProgramResult shown = RunFaulted({"show", "-", "--json"}, "", table);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(Entries(temporary_), kept);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("profile/cfg.dtb")));
}

TEST_F(WendaxScratch, ShowOfStandardInputKilledLeavesAPrivateCopyThatTheNextRunRemoves) {
  const std::string table = File("profile/cfg.dtb");
  bool finished = false;
  for (int call = 1; call < 1000 && !finished; ++call) {
    // The result is not looked at, because the run was killed on purpose. What counts is the state
    // it leaves.
    RunFaulted({"show", "-"}, std::to_string(call) + ":kill", table);
    finished = ReadFile(hit_).empty();
    SCOPED_TRACE("killed at file call " + std::to_string(call) + ": " + ReadFile(hit_));
    for (const auto& entry : std::filesystem::directory_iterator(temporary_)) {
      struct stat st;
      // With lstat a link would be seen as a link and not as what it leads to, so the check for a
      // directory is about the entry itself.
      ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      // Open to the owner alone at whichever call the run was stopped: the directory must be made
      // with this mode, not narrowed afterwards.
      EXPECT_EQ(st.st_mode & 0777, 0700u) << entry.path();
      EXPECT_EQ(entry.path().filename().string().rfind(own_, 0), 0u) << entry.path();
    }
    // A run without a fault removes what the killed one left and its own copy, and says nothing
    // about it.
    const ProgramResult again = RunFaulted({"show", "-"}, "", table);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(Entries(temporary_), std::vector<std::string>{});
  }
  EXPECT_TRUE(finished);
}

TEST_F(WendaxScratch, AScratchCopyThatCannotBeRemovedIsWarnedAboutByName) {
  const std::string table = File("profile/cfg.dtb");
  bool removing = false;
  // The faults go on until the call refused is a removal, which is recognised by its name in the
  // log. The rounds before it refuse other calls, and their results do not matter here.
  for (int call = 1; call < 1000 && !removing; ++call) {
    const ProgramResult result = RunFaulted({"show", "-"}, std::to_string(call) + ":eacces", table);
    const std::string called = ReadFile(hit_);
    // An empty log would mean that the run ended and never removed anything, so the test fails
    // instead of going round to the limit.
    ASSERT_FALSE(called.empty()) << "no file call " << call << " to refuse";
    if (called.find(" remove") == std::string::npos) continue;
    removing = true;
    // The table was shown as asked, so the run counts as a success; what is left behind is told as
    // a warning.
    EXPECT_EQ(result.status, 0) << result.err;
    // The name can go into the pattern as it is, being letters, digits and hyphens. The group
    // takes the path, so the test can see that the file named is really the one left.
    const std::regex warning("wendax: warning: could not remove the scratch copy (.*/" + own_ +
                             "[0-9]+/table\\.dtb): Permission denied; it holds the table file read from standard "
                             "input, passwords included: remove it\n");
    std::smatch left;
    ASSERT_TRUE(std::regex_search(result.err, left, warning)) << result.err;
    EXPECT_EQ(left[1].str().rfind(temporary_ + "/", 0), 0u) << left[1];
    EXPECT_TRUE(std::filesystem::exists(left[1].str())) << left[1];
  }
  EXPECT_TRUE(removing);
}
#endif

// ---- Manual page and completion ---------------------------------------------------

TEST(WendaxExtras, ManualPageIsMadeFromTheHelpAndTheVersion) {
  // The page is made by the build, and its path comes from the environment.
  const std::string page = ReadFile(Setting("WENDAX_MAN_PAGE"));
  ASSERT_FALSE(page.empty()) << Setting("WENDAX_MAN_PAGE");
  // Hyphens of options are written with a backslash in the page's source, and the options are set
  // in bold, hence the odd look of these parts. Each stands for a section or a piece of the help
  // that has to be carried over.
  for (const std::string& part :
       {std::string(".TH WENDAX \"1\""), std::string(".SH NAME"), std::string(".SH OPTIONS"),
        std::string("wendax export TABLE [OPTIONS]:"), std::string("wendax restore [BACKUP] [OPTIONS]:"),
        std::string("\\fB\\-\\-scramble\\-key\\fR KEY"), std::string(".SH ENVIRONMENT"), std::string("WENDAX_SCRAMBLE_KEY"),
        std::string(".SH \"SCRAMBLED COLUMNS\""), std::string("\\fB\\-\\-show\\-secrets\\fR"),
        std::string("wendax ") + WENDAX_EXPECTED_VERSION}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

TEST(WendaxExtras, BashCompletesCommandsOptionsTablesAndBackups) {
  const std::string bashCompletion = "/usr/share/bash-completion/bash_completion";
  if (!std::filesystem::exists(bashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
  tool_test::ScratchDir dir;
  // One directory, a backup of each table, a document and a text file. The text file must never be
  // offered, since it is nothing the program could import.
  std::filesystem::create_directories(dir.File("prof"));
  WriteFile(dir.File("prof/cnt.dtb.20261215-031500.bak"), "");
  WriteFile(dir.File("prof/cfg.dtb.20261215-031501.bak"), "");
  WriteFile(dir.File("doc.xml"), "");
  WriteFile(dir.File("notes.txt"), "");
  // The line is what the user has typed up to the cursor. A blank at its end means that a new word
  // begins, which is why "wendax export " offers the tables. Where a key is expected nothing is
  // offered, and the words say "".
  const struct {
    const char* line;
    const char* words;  // the completions, "|"-separated and sorted
  } cases[] = {
      {"wendax ex", "export"},
      {"wendax re", "restore"},
      {"wendax --verbose sh", "show"},
      {"wendax export ", "contacts|settings"},
      {"wendax export contacts --pro", "--profile"},
      {"wendax export contacts --profile ", "prof"},
      {"wendax export contacts -o d", "doc.xml"},
      {"wendax export contacts --without", "--without-secrets"},
      {"wendax show --c", "--columns|--csv"},
      {"wendax show --sh", "--show-secrets"},
      {"wendax show x.dtb --scramble-key ", ""},
      {"wendax import ", "doc.xml|prof"},
      {"wendax import doc.xml --d", "--dry-run"},
      {"wendax help i", "import"},
      {"wendax restore --profile prof ", "cfg.dtb.20261215-031501.bak|cnt.dtb.20261215-031500.bak"},
      {"wendax --scramble-key k show --l", "--limit"},
  };
  // The functions and variables the script leaves in the user's shell.
  std::string script = "source " + bashCompletion + "\nbefore=$(declare -F | sort)\nsource " +
                       Setting("WENDAX_COMPLETION") + "\n" +
                       R"(complete_line() {
  COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<< "$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
  COMPREPLY=()
  _wendax wendax "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}
)";
  // Each call prints exactly one line, an empty one if there is nothing to offer, so the lines can
  // be matched with the cases by number.
  for (const auto& c : cases) script += std::string("complete_line '") + c.line + "'\n";
  // Compares the shell's functions before and after loading the script and prints the new ones on
  // one line, without the helper of this test. Each variable still set would print a line of its
  // own before the closing "end".
  script += R"(comm -13 <(echo "$before") <(declare -F | sort) | sed 's/^declare -f //' | grep -vx complete_line | paste -sd '|'
for name in operands options command i j profile; do [[ -v $name ]] && echo "left: $name"; done
echo end
)";
  ProgramRun run;
  run.args = {"bash", "-c", script};
  run.directory = dir.Path();
  const ProgramResult result = RunProgram(run);
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> lines;
  size_t start = 0;
  // Keeps empty lines, which stand for cases without completions.
  for (size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(result.out.substr(start, end - start));
  }
  // One line for each case, one with the functions and the closing one. A variable left behind
  // makes it one more and fails here.
  ASSERT_EQ(lines.size(), std::size(cases) + 2) << result.out << result.err;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[i], cases[i].words) << cases[i].line;
  // Every function it defines is named _wendax...; no variable is left set.
  EXPECT_EQ(lines[std::size(cases)], "_wendax|_wendax_backups|_wendax_complete_operand");
  EXPECT_EQ(lines[std::size(cases) + 1], "end");
}

// ---- README ---------------------------------------------------------------------

struct ReadmeExample {
  int line;              // of the command in README.md
  std::string command;   // after "$ "
  std::string expected;  // the lines shown after it
  int status;            // 0, or N of a trailing "# exit status N"
};

// The examples of README.md: every "$ " line of a ```console block, with the
// lines up to the next one as what it shows.
std::vector<ReadmeExample> ReadmeExamples(const std::string& readme) {
  // Goes through the text line by line and keeps two things in mind: whether it is inside a
  // console block, and the last command found, to which the lines after it belong. A last line
  // without a line end would not be looked at.
  std::vector<ReadmeExample> examples;
  bool inBlock = false;
  int number = 0;
  size_t start = 0;
  for (size_t end; (end = readme.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = readme.substr(start, end - start);
    ++number;
    if (!inBlock) {
      inBlock = line == "```console";
      continue;
    }
    if (line == "```") {
      inBlock = false;
    } else if (line.rfind("$ ", 0) == 0) {
      // The command is taken with its comment about the exit status, which the shell ignores.
      ReadmeExample example{number, line.substr(2), "", 0};
      std::smatch status;
      if (std::regex_search(line, status, std::regex(R"(# exit status (\d+)$)"))) example.status = std::stoi(status[1]);
      examples.push_back(example);
    } else if (!examples.empty()) {
      // Lines before the very first command belong to none and are dropped.
      examples.back().expected += line + "\n";
    }
  }
  return examples;
}

// Output as the README shows it: times as in its examples, lines without
// trailing blanks or CR.
std::string AsShown(std::string text) {
  // Applied to what the README shows and to what the program printed, so both get the same times
  // and can be compared as text.
  text = std::regex_replace(text, std::regex(R"(\d{8}-\d{6})"), "20261215-031500");
  text = std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), "2026-12-15 03:15:00");
  // The short form with a two digit year. The word boundary keeps it from matching inside the long
  // form just written, where the 26 of 2026 follows a digit.
  text = std::regex_replace(text, std::regex(R"(\b\d\d-\d\d-\d\d \d\d:\d\d:\d\d)"), "15-12-26 03:15:00");
  text = std::regex_replace(text, std::regex(R"([ \t\r]+\n)"), "\n");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What each example of README.md shows when one shell runs them all in
// order, in a directory of their own, with the program on PATH, no key but
// the one the README sets, and the environment's variables of `env`; with
// each example's exit status.
struct ReadmeRun {
  // The three lists go together by index: entry i of each belongs to example i. RunReadmeExamples
  // fills in a value even for an example without output, to keep it so.
  std::vector<ReadmeExample> examples;
  std::vector<std::string> shown;
  std::vector<int> status;
};

ReadmeRun RunReadmeExamples(const std::map<std::string, std::string>& env) {
  ReadmeRun readme;
  const std::string text = ReadFile(Setting("WENDAX_README"));
  EXPECT_FALSE(text.empty()) << Setting("WENDAX_README");
  readme.examples = ReadmeExamples(text);
  EXPECT_GE(readme.examples.size(), 10u);
  tool_test::ScratchDir dir;
  // The directory of the program under test comes first in PATH, so that the plain word wendax in
  // the examples means this program and not an installed one.
  std::string script = "export PATH=\"" + std::filesystem::path(Program()).parent_path().string() + ":$PATH\"\n";
  for (size_t i = 0; i < readme.examples.size(); ++i) {
    // Each example runs in braces and not in a subshell, so a variable it sets is there for the
    // next one. The closing brace is on a line of its own, as a comment at the end of the command
    // would swallow it. Both streams are joined, as a reader sees them, and marker lines before
    // and after give number and status.
    script += "printf '\\n@@example " + std::to_string(i) + "\\n'\n{\n" + readme.examples[i].command +
              "\n} 2>&1\nprintf '\\n@@status %d\\n' $?\n";
  }
  ProgramRun run;
  run.args = {"bash", "-c", script};
  run.directory = dir.Path();
  run.unset = {"WENDAX_SCRAMBLE_KEY"};
  run.env = env;
  // Set after the caller's variables have been copied, which would otherwise replace it. A fixed
  // width keeps the line breaks of the help the same everywhere.
  run.env["COLUMNS"] = "100";
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.status, 0) << result.err;
  for (size_t i = 0; i < readme.examples.size(); ++i) {
    // The line end belongs to the marker, or the search for example 1 would find example 10.
    const std::string begin = "@@example " + std::to_string(i) + "\n";
    const size_t from = result.out.find(begin);
    const size_t to = from == std::string::npos ? from : result.out.find("\n@@status ", from);
    if (to == std::string::npos) {
      ADD_FAILURE() << "README.md:" << readme.examples[i].line << ": no output of " << readme.examples[i].command;
      // Placeholders keep the lists in step, and a status of -1 equals that of no example.
      readme.shown.push_back("");
      readme.status.push_back(-1);
      continue;
    }
    readme.shown.push_back(result.out.substr(from + begin.size(), to - from - begin.size()));
    // The marker with its line break and blank is ten characters long; the number begins after it.
    readme.status.push_back(std::stoi(result.out.substr(to + 10)));
  }
  return readme;
}

TEST(WendaxReadme, EveryExampleShowsWhatTheProgramDoes) {
  // One run for all examples, since later ones use what earlier ones have made. The loop then
  // reports each that differs with its line in the README.
  const ReadmeRun readme = RunReadmeExamples({});
  for (size_t i = 0; i < readme.shown.size(); ++i) {
    const ReadmeExample& example = readme.examples[i];
    EXPECT_EQ(readme.status[i], example.status) << "README.md:" << example.line << ": " << example.command << "\n"
                                                << readme.shown[i];
    EXPECT_EQ(AsShown(readme.shown[i]), AsShown(example.expected)) << "README.md:" << example.line << ": "
                                                                   << example.command;
  }
}

// The lines of a text, as AsShown leaves them.
std::vector<std::string> ShownLines(const std::string& text) {
  // Going through AsShown first leaves times and trailing blanks out of the comparison of words.
  std::vector<std::string> lines;
  std::istringstream in(AsShown(text));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of a line of the tool's: runs of lowercase English letters
// ("updated", "into"), three or more, outside the quotes around values, file
// names and paths, options and the names of the program and its commands,
// and outside the markup, JSON and cards that the examples show as data. A
// Polish word with its Polish letters is no such word.
std::vector<std::string> Words(const std::string& line) {
  // Lines of XML or JSON begin with a bracket or a quote, and those of a card with a word in
  // capitals and a colon or semicolon. They are data in any language, so they give no words.
  if (std::regex_search(line, std::regex(R"(^\s*[<{}\[\]"])"))) return {};
  if (std::regex_search(line, std::regex(R"(^[A-Z][A-Z0-9-]*[;:])"))) return {};
  // Quoted values go first, then whatever has a slash or a dot in it, and the options. Of "wrote
  // gosia.xml: 1 selected of 30 contacts" there remain wrote, selected and contacts; "of" is too
  // short.
  std::string text = std::regex_replace(line, std::regex(R"("[^"]*")"), " ");
  text = std::regex_replace(text, std::regex(R"(\S*[/.]\S*|--\S+)"), " ");
  static const std::set<std::string> kNames = {"wendax", "sample", "export", "import", "show", "restore", "help"};
  std::vector<std::string> words;
  std::string word;
  // The blank added at the end closes the last word, which would otherwise never be stored.
  for (const char c : text + " ") {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are parts of letters outside ASCII in UTF-8. They are kept in the word,
    // so that a Polish word stays whole and is then dropped for not being all a to z; split at
    // such a byte, it would leave pieces that look like words. The unsigned type is what isalpha
    // requires.
    if (std::isalpha(byte) || byte >= 0x80) {
      word += c;
      continue;
    }
    if (word.size() >= 3 && std::all_of(word.begin(), word.end(), [](char w) { return w >= 'a' && w <= 'z'; }) &&
        kNames.count(word) == 0) {
      words.push_back(word);
    }
    word.clear();
  }
  return words;
}

TEST(WendaxReadme, EveryExampleSpeaksPolishUnderAPolishLocale) {
  // Under a Polish locale the same examples do the same, in Polish: no line
  // says in English words what the English run says, and the lines
  // a person meets most are the Polish ones typed here.
  const ReadmeRun readme = RunReadmeExamples({{"LANG", "pl_PL.UTF-8"}});
  std::string all;
  for (size_t i = 0; i < readme.shown.size(); ++i) {
    const ReadmeExample& example = readme.examples[i];
    EXPECT_EQ(readme.status[i], example.status) << "README.md:" << example.line << ": " << example.command;
    // A line with two words of what the example shows in English is left
    // (or half left) in English.
    std::set<std::string> english;
    // The words to look for come from the same example in English, so no list of English words has
    // to be kept up to date.
    for (const std::string& line : ShownLines(example.expected)) {
      for (const std::string& word : Words(line)) english.insert(word);
    }
    for (const std::string& line : ShownLines(readme.shown[i])) {
      // Counts repeated words each time. One hit is allowed, because a single Polish word may be
      // spelt like an English one; two in a line mean that a sentence was not translated.
      size_t left = 0;
      for (const std::string& word : Words(line)) left += english.count(word);
      EXPECT_LT(left, 2u) << "README.md:" << example.line << ": " << example.command << "\nleft in English: " << line;
    }
    // AsShown takes off the last line end, so one is put back. Without it, a line expected with
    // its line end would not be found at the end of an example.
    all += AsShown(readme.shown[i]) + "\n";
  }
  // The check above can only tell that no English is left. These lines say what has to be there
  // instead, with the forms that Polish needs after numbers and with the time as the README writes
  // it.
  for (const char* polish :
       {"przykładowy profil zapisany w sample-profile: sample-profile/cfg.dtb (ustawienia), "
        "sample-profile/cnt.dtb (30 kontaktów)\n",
        "  cnt.dtb  kontakty  30 wierszy, 16 kolumn\n",
        "zapisano gosia.xml: wybrano 1 z 30 kontaktów w pliku sample-profile/cnt.dtb\n",
        "próba: import gosia.xml do sample-profile/cnt.dtb\n",
        "  \"Gosia Kowalczyk\" (kontakt 1 dokumentu): aktualizuje wiersz o id 3, dopasowany na poziomie klucza 1\n",
        "kontakty: zaktualizowano 1, bez zmian 0, dodano 0\n",
        "w pliku brakuje 29 kontaktów profilu; import niczego nie usuwa\n",
        "Import kontaktów\n  Wygenerowany przez: sample-profile\n  Dnia: 15-12-26 03:15:00\n",
        "Zaimportować? tak (--dry-run)\n",
        "próba: niczego nie zapisano\n",
        "wendax: nieznane polecenie \"exprot\"; czy chodziło o export? (wendax --help je wymienia)\n"}) {
    EXPECT_NE(all.find(polish), std::string::npos) << "not shown: " << polish;
  }
}

}  // namespace

}  // namespace wendax
